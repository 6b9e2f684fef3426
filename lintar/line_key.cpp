// Keys of lines under the comparer's case rule, and their hash.
#include "lintar/line_key.h"

#include <cstring>

#include "engine/cells/short_str.h"
#include "engine/dos/console.h"

namespace vorn {
namespace {

uint64_t Mix(uint64_t h) {
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ull;
  h ^= h >> 32;
  return h;
}

}  // namespace

std::string_view LineKey(std::string_view text, bool case_sensitive, char* buffer) {
  if (case_sensitive) return text;
  for (size_t i = 0; i < text.size(); ++i) {
    buffer[i] = static_cast<char>(UpCaseChar(static_cast<uint8_t>(text[i])));
  }
  return {buffer, text.size()};
}

uint64_t HashKey(std::string_view key) {
  const char* p = key.data();
  size_t n = key.size();
  uint64_t h = 0x9E3779B97F4A7C15ull ^ (n * 0xBF58476D1CE4E5B9ull);
  while (n >= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    h = Mix(h ^ word) * 0x94D049BB133111EBull;
    p += 8;
    n -= 8;
  }
  uint64_t tail = 0;
  std::memcpy(&tail, p, n);
  return Mix(h ^ tail ^ (uint64_t{n} << 56));
}

uint64_t LineKeyHash(std::string_view text, bool case_sensitive) {
  char buffer[ShortStr::kMaxLength];
  return HashKey(LineKey(text, case_sensitive, buffer));
}

}  // namespace vorn
