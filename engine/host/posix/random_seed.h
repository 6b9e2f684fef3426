// Seeds that no input of a program can foresee, from the host's random source.
#pragma once

#include <cstdint>

namespace vorn {

// 64 random bits: from the kernel's random source, or, where it cannot give them yet (early
// at boot), from the clock, the process and where the host placed its memory.
uint64_t HostRandomSeed();

}  // namespace vorn
