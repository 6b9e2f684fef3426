// The index of the second file's lines for the re-reading mode, in host memory: for every line
// its position in the file and a hash of its key (the text as EqualStr compares it), so that a
// search can go straight to the first line that may match instead of reading the file again
// from its start. It holds no text: a line that may match is confirmed by reading it at its
// position. About 17 bytes per line: the low half of each line's hash and of its position, one
// sorted entry per line, and a bit that marks a line of the same text as the line before it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/dos/files.h"
#include "lintar/growing_array.h"
#include "lintar/hash_entries.h"
#include "lintar/line_key.h"

namespace vorn {

class RereadIndex {
 public:
  // Reads `file` from its current position to its end once and indexes every line read,
  // hashed by `hash`. A failure ends the reading and stays pending for the caller.
  void Build(TextFile& file, bool case_sensitive, const LineHash& hash);

  uint32_t Lines() const { return static_cast<uint32_t>(line_hash_.Size()); }
  uint64_t PositionOf(uint32_t line) const;
  // False when `line` cannot equal a text of this hash.
  bool MayEqual(uint32_t line, uint64_t hash) const {
    return line_hash_[line] == static_cast<uint32_t>(hash);
  }
  // Asks for the memory that FirstEqual will read for these hashes, soon (the directory) and
  // sooner (the entries, reading the directory now).
  void Prefetch(uint64_t soon, uint64_t sooner) const {
    entries_.PrefetchDirectory(soon);
    entries_.PrefetchBucket(sooner);
  }
  // Whether `line` has the text of the line before it.
  bool ContinuesRun(uint32_t line) const { return (continues_[line / 64] >> (line % 64)) & 1; }
  // `hash` is the hash of a first-file line under the case rule of Build.
  // The first line, in file order, among those that may equal a text of this hash for which
  // `equal` (given a line number) is true; none when there is no such line. A line of the
  // same text as the line before it is never the first of its text, so a run of one text is
  // asked about once.
  template <typename Equal>
  std::optional<uint32_t> FirstEqual(uint64_t hash, Equal equal) const {
    using Entries = HashEntries;
    const Entries::Entry* end = entries_.BucketEnd(hash);
    for (const Entries::Entry* e = entries_.First(hash); e < end && Entries::Of(*e, hash); ++e) {
      const uint32_t line = Entries::Number(*e);
      if (MayEqual(line, hash) && !ContinuesRun(line) && equal(line)) return line;
    }
    return std::nullopt;
  }

 private:
  GrowingArray<uint32_t> line_hash_;   // per line: the low half of its hash
  GrowingArray<uint32_t> low_offset_;  // per line: the low half of its position
  std::vector<uint32_t> high_starts_;  // the first line at or past each further 4 GiB
  GrowingArray<uint64_t> continues_;   // per line a bit: ContinuesRun
  HashEntries entries_;                // of the lines
};

}  // namespace vorn
