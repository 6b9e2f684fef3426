// The re-reading searches of a batch of first-file lines, worked out together through the index
// of the second file's lines. Where the second file is mapped into memory, each line whose
// hash meets is confirmed against its text as the search meets it. Otherwise a search first
// takes a line of the second file for a match when the hashes meet; every such line is then
// confirmed against its text, all of the batch's in file order, so that the file is read in one
// sweep instead of once per line. Where a line turns out different (texts whose hashes meet),
// the searches from there on are worked out again in a second round that confirms each line
// when it is met, so that a batch takes at most two rounds and a line wrongly taken costs one
// text comparison.
#pragma once

#include <cstdint>
#include <unordered_map>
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
  // the lines of `file2` are read at their positions to confirm. With `in_memory`, where
  // `file2` can be mapped into memory, each line is confirmed as it is met, in one round.
  // Read failures are fatal.
  void Make(const RereadIndex& index, TextFile& file2, bool case_sensitive,
            const FirstFileAhead& batch, uint32_t next_line2, bool in_memory);
  const Step& At(size_t place) const { return steps_[place]; }

  // Asks the host for the memory of the plans of batches of up to `batch_lines` lines, before the
  // pass; false when it cannot be had.
  bool Reserve(size_t batch_lines);

  // Over all batches so far: second-file texts compared with first-file lines, and rounds.
  uint64_t TextComparisons() const { return comparisons_; }
  uint64_t Rounds() const { return rounds_; }

 private:
  // The searches from batch line `from` on, from `next_line2`; `equal(place, line)` says
  // whether a second-file line whose hash meets the batch line's has its text, and
  // `prefetch_text(line)` asks for the text of a line that a look-up soon will compare.
  template <typename Equal, typename PrefetchText>
  void Work(const RereadIndex& index, const FirstFileAhead& batch, size_t from, uint32_t next_line2,
            Equal equal, PrefetchText prefetch_text);
  // Confirms the matches of the steps from `from` on: the first batch line whose match is not
  // the text it was taken for, or the batch's size. When there is one, every text compared is
  // known afterwards.
  size_t FirstWrongMatch(const RereadIndex& index, TextFile& file2, bool case_sensitive,
                         const FirstFileAhead& batch, size_t from);
  // Whether second-file line `line` has the text of batch line `place`, read where the file is
  // mapped and compared now.
  bool EqualInMemory(const RereadIndex& index, TextFile& file2, bool case_sensitive,
                     const FirstFileAhead& batch, size_t place, uint32_t line);
  // Whether second-file line `line` has the text of batch line `place`: known, or read and
  // compared now.
  bool Confirmed(const RereadIndex& index, TextFile& file2, bool case_sensitive,
                 const FirstFileAhead& batch, size_t place, uint32_t line);
  static uint64_t PairKey(size_t place, uint32_t line) { return uint64_t{place} << 32 | line; }

  static constexpr size_t kGroup = 64;  // lines whose look-ups ask for their memory together
  std::vector<Step> steps_;
  struct Confirm {
    uint64_t position;  // of the second-file line taken for a match
    uint32_t place;     // the batch line it was taken for
    bool equal;         // what the sweep found
  };
  std::vector<Confirm> to_confirm_;
  std::unordered_map<uint64_t, bool> known_;  // PairKey -> the texts are equal
  uint64_t comparisons_ = 0;
  uint64_t rounds_ = 0;
};

}  // namespace vorn
