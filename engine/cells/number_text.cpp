// Integers and fixed-notation reals as right-aligned DOS number text.
#include "engine/cells/number_text.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vorn {
namespace {

int PadLeft(const char* digits, int length, int width, char* out) {
  int pad = width > length ? width - length : 0;
  std::memset(out, ' ', pad);
  std::memcpy(out + pad, digits, length);
  return pad + length;
}

constexpr int kFastDecimals = 17;
// Every power of ten that a uint64_t holds.
constexpr uint64_t kPowersOfTen[20] = {
    1,
    10,
    100,
    1000,
    10000,
    100000,
    1000000,
    10000000,
    100000000,
    1000000000,
    10000000000,
    100000000000,
    1000000000000,
    10000000000000,
    100000000000000,
    1000000000000000,
    10000000000000000,
    100000000000000000,
    1000000000000000000,
    10000000000000000000u,
};

// "00" to "99": the figures of every file are written again after it, two digits a division.
constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The count of decimal digits of `n`, 1 for 0 (taken as 1, which every power of ten above 1
// compares with as 0 does): the bit width times log10(2), in 1233/4096, is that count or one
// less than it.
int DigitCount(uint64_t n) {
  n |= 1;
  const int below = std::bit_width(n) * 1233 >> 12;
  return below + (n >= kPowersOfTen[below] ? 1 : 0);
}

// `n` blanks from `out` on, in a few stores (the last ones overlapping) instead of a call: the
// fields of these figures are a few cells wide.
void Blanks(char* out, int n) {
  static constexpr char kEight[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  if (n >= 8) {
    for (int i = 0; i + 8 <= n; i += 8) std::memcpy(out + i, kEight, 8);
    std::memcpy(out + n - 8, kEight, 8);
  } else if (n >= 4) {
    std::memcpy(out, kEight, 4);
    std::memcpy(out + n - 4, kEight, 4);
  } else if (n >= 2) {
    std::memcpy(out, kEight, 2);
    std::memcpy(out + n - 2, kEight, 2);
  } else if (n == 1) {
    *out = ' ';
  }
}

// The decimal digits of `n`, at least `least` of them (zeros in front), ending just before
// `end`; returns where they begin.
char* DigitsBefore(uint64_t n, int least, char* end) {
  char* p = end;
  while (n >= 100) {
    const auto pair = static_cast<unsigned>(n % 100);
    n /= 100;
    p -= 2;
    std::memcpy(p, &kDigitPairs[2 * pair], 2);
  }
  if (n >= 10) {
    p -= 2;
    std::memcpy(p, &kDigitPairs[2 * n], 2);
  } else {
    *--p = static_cast<char>('0' + n);
  }
  while (end - p < least) *--p = '0';
  return p;
}

// The digits of `magnitude`, with a minus before them when `negative`, right-aligned in `width`,
// written where they stand.
int FormatDigits(uint64_t magnitude, bool negative, int width, char* out) {
  const int length = DigitCount(magnitude) + (negative ? 1 : 0);
  if (width > 255) width = 255;
  const int pad = width > length ? width - length : 0;
  Blanks(out, pad);
  char* digits = DigitsBefore(magnitude, 1, out + pad + length);
  if (negative) digits[-1] = '-';
  return pad + length;
}

// The exact binary value of `magnitude` (finite, not negative) rounded half away from zero to
// `decimals` decimals, as an integer count of units of the last decimal, when it and the digit
// after it fit in 64 bits; false for the rest, which take the long way. A double is m * 2^e with
// an integer m below 2^53, so that m * 10^(decimals + 1) * 2^e, cut to an integer, is exact in
// 128 bits: its last digit decides the rounding as the first digit cut off does.
bool RoundedUnits(double magnitude, int decimals, uint64_t* units) {
  if (decimals > kFastDecimals) return false;
  const uint64_t scale = kPowersOfTen[decimals + 1];
  if (!(magnitude < 1e18 / static_cast<double>(scale))) return false;
  // The double's own fields: a normal one is (2^52 + fraction) * 2^(field - 1075), a
  // subnormal one fraction * 2^-1074.
  const auto bits = std::bit_cast<uint64_t>(magnitude);
  const auto field = static_cast<int>(bits >> 52 & 0x7FF);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  const uint64_t mantissa = field ? fraction | uint64_t{1} << 52 : fraction;
  const int exponent = field ? field - 1075 : -1074;
  unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * scale;
  if (exponent >= 0) {
    scaled <<= exponent;
  } else {
    scaled = -exponent < 128 ? scaled >> -exponent : 0;
  }
  auto cut = static_cast<uint64_t>(scaled);
  *units = cut / 10 + (cut % 10 >= 5 ? 1 : 0);
  return true;
}

}  // namespace

int FormatInt(int64_t value, int width, char* out) {
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return FormatDigits(magnitude, value < 0, width, out);
}

int FormatUnsigned(uint64_t value, int width, char* out) {
  return FormatDigits(value, false, width, out);
}

int FormatReal(double value, int width, int decimals, char* out) {
  if (width > 255) width = 255;
  if (decimals < 0) decimals = 0;
  if (decimals > 30) decimals = 30;
  if (!std::isfinite(value)) {
    const char* word = std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF");
    return PadLeft(word, static_cast<int>(std::strlen(word)), width, out);
  }
  bool negative = std::signbit(value);
  // A program writes its figures again for every file it reads: they take the short way.
  if (uint64_t units; RoundedUnits(std::fabs(value), decimals, &units)) {
    const uint64_t whole = units / kPowersOfTen[decimals];
    const int length = (negative ? 1 : 0) + DigitCount(whole) + (decimals ? 1 + decimals : 0);
    const int pad = width > length ? width - length : 0;
    Blanks(out, pad);
    char* p = out + pad + length;
    if (decimals) {
      p = DigitsBefore(units % kPowersOfTen[decimals], decimals, p);
      *--p = '.';
    }
    p = DigitsBefore(whole, 1, p);
    if (negative) p[-1] = '-';
    return pad + length;
  }
  // glibc prints the exact decimal expansion of a double; with 45 digits beyond the ones kept,
  // the digit after the last kept one decides the rounding exactly for every value these
  // programs print (a tie is a 5 followed by zeros, rounded away from zero like the rest).
  char exact[kNumberTextMax];
  int n = std::snprintf(exact, sizeof exact, "%.*f", decimals + 45, std::fabs(value));
  if (n <= 0 || n >= static_cast<int>(sizeof exact)) {
    n = std::snprintf(exact, sizeof exact, "%.*f", decimals, value);
    return PadLeft(exact, n, width, out);
  }
  int point = static_cast<int>(std::strchr(exact, '.') - exact);
  int keep = decimals ? point + 1 + decimals : point;  // characters kept, point included
  bool round_up = exact[point + 1 + decimals] >= '5';
  // digits[0] is room for a carry into a new leading digit.
  char digits[kNumberTextMax];
  digits[0] = '0';
  std::memcpy(digits + 1, exact, keep);
  int length = keep + 1;
  if (round_up) {
    for (int i = length - 1; i >= 0; --i) {
      if (digits[i] == '.') continue;
      if (digits[i] == '9') {
        digits[i] = '0';
      } else {
        ++digits[i];
        break;
      }
    }
  }
  const char* start = digits[0] == '0' ? digits + 1 : digits;
  int start_length = digits[0] == '0' ? length - 1 : length;
  char text[kNumberTextMax];
  int t = 0;
  if (negative) text[t++] = '-';
  std::memcpy(text + t, start, start_length);
  t += start_length;
  return PadLeft(text, t, width, out);
}

}  // namespace vorn
