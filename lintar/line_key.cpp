// Keys of lines under the comparer's case rule, and their keyed hash.
#include "lintar/line_key.h"

#include <cstring>

namespace vorn {
namespace {

// The 128-bit product of a and b, its halves folded: the mixing step of the hash. It is 0
// when either factor is, so no factor may be one an input can choose: each holds a secret.
uint64_t Fold(uint64_t a, uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

uint64_t Word(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

// The next number of the sequence that `state` walks (SplitMix64), well mixed.
uint64_t NextSecret(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

LineHash::LineHash(uint64_t seed) {
  for (uint64_t& secret : secret_) secret = NextSecret(seed);
}

uint64_t LineHash::OfKey(std::string_view key) const {
  if (function_) return function_(key);
  const char* p = key.data();
  size_t n = key.size();
  uint64_t h = secret_[0] ^ n;
  // Sixteen bytes a step: one multiplication each; the last step takes the key's last sixteen
  // bytes, read whole even where they overlap the step before.
  for (; n > 16; p += 16, n -= 16) h = Fold(Word(p) ^ secret_[1], Word(p + 8) ^ h);
  uint64_t a = 0, b = 0;
  if (key.size() >= 16) {
    a = Word(p + n - 16);
    b = Word(p + n - 8);
  } else if (n > 8) {
    a = Word(p);
    std::memcpy(&b, p + 8, n - 8);
  } else {
    std::memcpy(&a, p, n);
  }
  return Fold(Fold(a ^ secret_[1], b ^ h) ^ secret_[2], key.size() ^ secret_[0]);
}

}  // namespace vorn
