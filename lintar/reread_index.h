// The index of the second file's lines for the re-reading mode, in host memory: for every line
// its position in the file and a hash of its key (the text as EqualStr compares it), so that a
// search can go straight to the first line that may match instead of reading the file again
// from its start. It holds no text: a line that may match is confirmed by reading it at its
// position. Per line 8 bytes (the high half of its hash and the low half of its position), and
// a table of the lines' hashes, each with the lines that have it in file order, of 12 to 24
// bytes per distinct text; a line of the text of the line before it is never the first of its
// text and is left out of the table, so a run of one text is asked about once. Where the host
// cannot give it that memory, or the file has more lines than it can number, it holds nothing and
// the comparer reads the file again as without an index.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/dos/files.h"
#include "lintar/growing_array.h"
#include "lintar/key_slots.h"
#include "lintar/line_key.h"
#include "lintar/prefetch.h"

namespace vorn {

class RereadIndex {
 public:
  // Reads `file` from its current position to its end once and indexes every line read,
  // hashed by `hash`. A failure ends the reading and stays pending for the caller. False when
  // the index cannot be had: it holds nothing then, and the file stands anywhere up to its end.
  bool Build(TextFile& file, bool case_sensitive, const LineHash& hash);
  bool Built() const { return built_; }
  // Gives all host memory back; the index holds nothing.
  void Clear();

  uint32_t Lines() const { return static_cast<uint32_t>(records_.Size()); }
  uint64_t PositionOf(uint32_t line) const;
  // False when `line` cannot equal a text of this hash.
  bool MayEqual(uint32_t line, uint64_t hash) const {
    return records_[line].hash_high == static_cast<uint32_t>(hash >> 32);
  }
  // For asking for the memory that FirstEqual will read for a hash, each step a few look-ups
  // after the one before: the hash's slot in the table; the record of the line it most likely
  // leads to (reading the slot now); that line, if any (reading the slot).
  void PrefetchSlot(uint64_t hash) const { hashes_.PrefetchSlot(hash); }
  void PrefetchRecord(uint64_t hash) const {
    if (std::optional<uint32_t> line = hashes_.LikelyFirst(hash)) PrefetchAt(&records_[*line]);
  }
  std::optional<uint32_t> LikelyFirst(uint64_t hash) const { return hashes_.LikelyFirst(hash); }
  // `hash` is the hash of a first-file line under the case rule of Build.
  // The first line, in file order, among those that may equal a text of this hash for which
  // `equal` (given a line number) is true; none when there is no such line. A line of the
  // same text as the line before it is never asked about.
  template <typename Equal>
  std::optional<uint32_t> FirstEqual(uint64_t hash, Equal equal) const {
    const auto high = static_cast<uint32_t>(hash >> 32);
    for (uint32_t line :
         hashes_.Find(hash, [&](uint32_t first) { return records_[first].hash_high == high; })) {
      if (equal(line)) return line;
    }
    return std::nullopt;
  }

 private:
  // Reads and indexes the lines; may throw std::bad_alloc.
  bool Index(TextFile& file, bool case_sensitive, const LineHash& hash);

  // Per line what a search reads of it together: the high half of its hash and the low half of
  // its position.
  struct Record {
    uint32_t hash_high;
    uint32_t offset_low;
  };
  GrowingArray<Record> records_;
  std::vector<uint32_t> high_starts_;  // the first line at or past each further 4 GiB
  KeySlots hashes_;                    // the lines by hash
  bool built_ = false;
};

}  // namespace vorn
