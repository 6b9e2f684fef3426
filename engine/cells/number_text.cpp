// Integers and fixed-notation reals as right-aligned DOS number text.
#include "engine/cells/number_text.h"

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

// The digits of `magnitude`, with a minus before them when `negative`, right-aligned in `width`.
int FormatDigits(uint64_t magnitude, bool negative, int width, char* out) {
  char digits[24];
  int pos = sizeof digits;
  do {
    digits[--pos] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) digits[--pos] = '-';
  if (width > 255) width = 255;
  return PadLeft(digits + pos, static_cast<int>(sizeof digits) - pos, width, out);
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
  // glibc prints the exact decimal expansion of a double; with 45 digits beyond the ones kept,
  // the digit after the last kept one decides the rounding exactly for every value these
  // programs print (a tie is a 5 followed by zeros, rounded away from zero like the rest).
  char exact[kNumberTextMax];
  bool negative = std::signbit(value);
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
