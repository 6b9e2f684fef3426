// Keys of lines under the comparer's case rule, and their hash.
#include "lintar/line_key.h"

#include <cstring>

#include "engine/cells/short_str.h"
#include "engine/dos/console.h"

namespace vorn {
namespace {

// The 128-bit product of a and b, its halves folded: the mixing step of the hash.
uint64_t Fold(uint64_t a, uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

uint64_t Word(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

constexpr uint64_t kSeed[] = {0xA0761D6478BD642Full, 0xE7037ED1A0B428DBull, 0x8EBC6AF09C88C6E3ull};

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
  uint64_t h = kSeed[0] ^ n;
  // Sixteen bytes a step: one multiplication each.
  for (; n >= 16; p += 16, n -= 16) h = Fold(Word(p) ^ kSeed[1], Word(p + 8) ^ h);
  uint64_t a = 0, b = 0;
  if (n > 8) {
    a = Word(p);
    std::memcpy(&b, p + 8, n - 8);
  } else {
    std::memcpy(&a, p, n);
  }
  return Fold(Fold(a ^ kSeed[1], b ^ h) ^ kSeed[2], key.size() ^ kSeed[0]);
}

uint64_t LineKeyHash(std::string_view text, bool case_sensitive) {
  char buffer[ShortStr::kMaxLength];
  return HashKey(LineKey(text, case_sensitive, buffer));
}

}  // namespace vorn
