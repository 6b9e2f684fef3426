// The re-reading searches of a batch of first-file lines, worked out together through the index
// of the second file's lines. A search takes a line of the second file for a match when the
// hashes meet; every such line is then confirmed against its text, all of the batch's in file
// order, so that the file is read in one sweep instead of once per line. A line that turns out
// different is known as such and the searches from its line on are worked out again.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/dos/files.h"
#include "lintar/first_file_ahead.h"
#include "lintar/reread_index.h"

namespace vorn {

class RereadPlan {
 public:
  // What the search of one first-file line does: as reading the second file again would.
  struct Step {
    bool found;
    bool clears_same_order;
    bool clears_identical;
    uint32_t next_line2;  // the second-file line read next afterwards
    uint32_t match;       // the line found, when found
  };

  // The searches of all lines of `batch`, from where the second file stands (`next_line2`);
  // the lines of `file2` are read at their positions to confirm. Read failures are fatal.
  void Make(const RereadIndex& index, TextFile& file2, bool case_sensitive,
            const FirstFileAhead& batch, uint32_t next_line2);
  const Step& At(size_t place) const { return steps_[place]; }

 private:
  // The searches from batch line `from` on, from `next_line2`.
  void Work(const RereadIndex& index, const FirstFileAhead& batch, size_t from,
            uint32_t next_line2);
  // The first batch line from `from` on whose match is not the text it was taken for, or the
  // batch's size.
  size_t FirstWrongMatch(const RereadIndex& index, TextFile& file2, bool case_sensitive,
                         const FirstFileAhead& batch, size_t from);
  bool KnownDifferent(size_t place, uint32_t line) const;

  std::vector<Step> steps_;
  std::vector<std::pair<size_t, uint32_t>> different_;   // (batch line, second-file line)
  std::vector<std::pair<uint64_t, size_t>> to_confirm_;  // (position, batch line)
};

}  // namespace vorn
