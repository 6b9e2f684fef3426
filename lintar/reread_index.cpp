// The re-reading mode's index of the second file's lines, built in one pass over the file.
#include "lintar/reread_index.h"

#include <algorithm>
#include <new>

#include "engine/cells/short_str.h"
#include "engine/toolkit/text.h"

namespace vorn {

bool RereadIndex::Build(TextFile& file, bool case_sensitive, const LineHash& hash) {
  Clear();
  try {
    built_ = Index(file, case_sensitive, hash);
  } catch (const std::bad_alloc&) {
    built_ = false;
  }
  if (!built_) Clear();
  return built_;
}

void RereadIndex::Clear() {
  built_ = false;
  records_.Clear();
  high_starts_.clear();
  high_starts_.shrink_to_fit();
  hashes_.Clear();
}

bool RereadIndex::Index(TextFile& file, bool case_sensitive, const LineHash& hash) {
  // Per line while reading: the low half of its hash, and a bit for a line of the text of the
  // line before it.
  GrowingArray<uint32_t> hash_low;
  GrowingArray<uint64_t> continues;
  ShortStr previous;  // the line before this one
  uint64_t previous_hash = 0;
  // A failure makes AtEnd true: the loop ends, and the failure stays pending.
  while (!AtEnd(file)) {
    const uint32_t number = Lines();
    if (number >> 31) return false;  // the table's numbers leave their high bit to it
    const uint64_t position = TextPosition(file);
    const std::string_view line = ReadLineView(file);
    const uint64_t line_hash = hash.Of(line, case_sensitive);
    while (position >> 32 > high_starts_.size()) high_starts_.push_back(number);
    records_.PushBack({static_cast<uint32_t>(line_hash >> 32), static_cast<uint32_t>(position)});
    hash_low.PushBack(static_cast<uint32_t>(line_hash));
    if (number % 64 == 0) continues.PushBack(0);
    if (number > 0 && line_hash == previous_hash && EqualStr(line, previous, case_sensitive)) {
      continues[number / 64] |= uint64_t{1} << (number % 64);
    }
    previous_hash = line_hash;
    previous = line;
  }
  hashes_.Build(
      Lines(), [&](size_t i) { return uint64_t{records_[i].hash_high} << 32 | hash_low[i]; },
      [](size_t i) { return static_cast<uint32_t>(i); },
      [&](size_t i) { return ((continues[i / 64] >> (i % 64)) & 1) != 0; },
      [&](uint32_t first, size_t i) { return records_[first].hash_high == records_[i].hash_high; },
      false);
  return true;
}

uint64_t RereadIndex::PositionOf(uint32_t line) const {
  const auto high = static_cast<uint64_t>(
      std::upper_bound(high_starts_.begin(), high_starts_.end(), line) - high_starts_.begin());
  return high << 32 | records_[line].offset_low;
}

}  // namespace vorn
