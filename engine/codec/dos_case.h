// Upper case as DOS makes it: a-z only, every other byte (and so every byte of the code page's
// upper half) as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

constexpr uint8_t DosUpper(uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - ('a' - 'A')) : c;
}

constexpr char DosUpper(char c) {
  return static_cast<char>(DosUpper(static_cast<uint8_t>(c)));
}

inline std::string UpperDos(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = DosUpper(c);
  return u;
}

}  // namespace vorn
