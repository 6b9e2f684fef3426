// ShortStr, the length-prefixed text of at most 255 bytes.
#include "engine/cells/short_str.h"

namespace vorn {

ShortStr ShortStr::Sub(int from, int count) const {
  if (from < 0) from = 0;
  if (from >= length_ || count <= 0) return {};
  int n = length_ - from;
  if (count < n) n = count;
  return ShortStr(std::string_view(text_ + from, n));
}

}  // namespace vorn
