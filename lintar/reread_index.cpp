// The re-reading mode's index of the second file's lines, built in one pass over the file.
#include "lintar/reread_index.h"

#include <algorithm>

#include "engine/cells/short_str.h"
#include "lintar/line_key.h"

namespace vorn {

void RereadIndex::Build(TextFile& file, bool case_sensitive) {
  ShortStr line;
  // A failure makes AtEnd true: the loop ends, and the failure stays pending.
  while (!AtEnd(file)) {
    const uint64_t position = TextPosition(file);
    ReadLine(file, line);
    const uint64_t hash = LineKeyHash(line, case_sensitive);
    const uint32_t number = Lines();
    while (position >> 32 > high_starts_.size()) high_starts_.push_back(number);
    line_hash_.PushBack(static_cast<uint32_t>(hash));
    low_offset_.PushBack(static_cast<uint32_t>(position));
    entries_.Add(hash, number);
  }
  entries_.Build();
}

uint64_t RereadIndex::PositionOf(uint32_t line) const {
  const auto high = static_cast<uint64_t>(
      std::upper_bound(high_starts_.begin(), high_starts_.end(), line) - high_starts_.begin());
  return high << 32 | low_offset_[line];
}

}  // namespace vorn
