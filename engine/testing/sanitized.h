// Whether this build runs under the address sanitizer (the suite's sanitizer build, with the
// undefined-behaviour sanitizer beside it). Their runtime reserves terabytes of address space
// and needs file handles of its own at any moment (a pipe for its memory checks), so a test
// that runs a program under tight resource limits cannot run that build's programs.
#pragma once

namespace vorn {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
#else
inline constexpr bool kSanitizedBuild = false;
#endif

}  // namespace vorn
