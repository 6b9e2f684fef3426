// Number text as DOS programs printed it: integers and fixed-notation reals right-aligned in a
// field of blanks. A number wider than its field is written in full; width 0 means no field.
#pragma once

#include <cstdint>

namespace vorn {

// Enough for any 64-bit integer or fixed-notation real in a field of up to 255 characters.
constexpr int kNumberTextMax = 400;

// Writes `value` right-aligned in `width` into `out` (no terminator); returns the length.
int FormatInt(int64_t value, int width, char* out);
int FormatUnsigned(uint64_t value, int width, char* out);

// Writes `value` in fixed notation with `decimals` decimals, rounded half away from zero on its
// exact binary value, right-aligned in `width`; returns the length.
int FormatReal(double value, int width, int decimals, char* out);

}  // namespace vorn
