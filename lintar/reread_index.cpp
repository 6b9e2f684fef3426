// The re-reading mode's index of the second file's lines, built in one pass over the file.
#include "lintar/reread_index.h"

#include <algorithm>

#include "engine/cells/short_str.h"
#include "engine/toolkit/text.h"

namespace vorn {

void RereadIndex::Build(TextFile& file, bool case_sensitive, const LineHash& hash) {
  ShortStr lines[2];  // this line and the one before it, by turns
  uint64_t previous_hash = 0;
  // A failure makes AtEnd true: the loop ends, and the failure stays pending.
  while (!AtEnd(file)) {
    const uint32_t number = Lines();
    ShortStr& line = lines[number % 2];
    const ShortStr& previous = lines[1 - number % 2];
    const uint64_t position = TextPosition(file);
    ReadLine(file, line);
    const uint64_t line_hash = hash.Of(line, case_sensitive);
    while (position >> 32 > high_starts_.size()) high_starts_.push_back(number);
    line_hash_.PushBack(static_cast<uint32_t>(line_hash));
    low_offset_.PushBack(static_cast<uint32_t>(position));
    entries_.Add(line_hash, number);
    if (number % 64 == 0) continues_.PushBack(0);
    if (number > 0 && line_hash == previous_hash && EqualStr(line, previous, case_sensitive)) {
      continues_[number / 64] |= uint64_t{1} << (number % 64);
    }
    previous_hash = line_hash;
  }
  entries_.Build();
}

uint64_t RereadIndex::PositionOf(uint32_t line) const {
  const auto high = static_cast<uint64_t>(
      std::upper_bound(high_starts_.begin(), high_starts_.end(), line) - high_starts_.begin());
  return high << 32 | low_offset_[line];
}

}  // namespace vorn
