// Working out a batch of re-reading searches through the index, with the matches confirmed in
// one sweep over the second file.
#include "lintar/reread_plan.h"

#include <algorithm>

#include "engine/cells/short_str.h"
#include "engine/toolkit/text.h"

namespace vorn {

bool RereadPlan::KnownDifferent(size_t place, uint32_t line) const {
  return std::find(different_.begin(), different_.end(), std::make_pair(place, line)) !=
         different_.end();
}

// The search compares the next line (at the end: the line read last, none when no line was
// ever read), then on a mismatch the lines from the first on until the first match, which it
// reads on from; without a match it stays at the end.
void RereadPlan::Work(const RereadIndex& index, const FirstFileAhead& batch, size_t from,
                      uint32_t next_line2) {
  constexpr size_t kSoon = 8, kSooner = 4;  // look-ups ask for their memory ahead
  const uint32_t lines = index.Lines();
  const size_t count = batch.BatchLines();
  for (size_t place = from; place < count; ++place) {
    index.Prefetch(place + kSoon < count ? batch.HashAt(place + kSoon) : 0,
                   place + kSooner < count ? batch.HashAt(place + kSooner) : 0);
    const uint64_t hash = batch.HashAt(place);
    Step step{false, false, false, lines, 0};
    const bool has_next = next_line2 < lines;
    step.clears_identical = !has_next;
    if (next_line2 > 0 || has_next) {
      const uint32_t compared = has_next ? next_line2 : lines - 1;
      if (index.MayEqual(compared, hash) && !KnownDifferent(place, compared)) {
        step = {true, false, step.clears_identical, has_next ? next_line2 + 1 : next_line2,
                compared};
      }
    }
    if (!step.found) {
      step.clears_same_order = true;
      std::optional<uint32_t> match = index.FirstEqual(
          hash, [this, place](uint32_t line) { return !KnownDifferent(place, line); });
      if (match) {
        step.found = true;
        step.match = *match;
        step.next_line2 = *match + 1;
      }
    }
    steps_[place] = step;
    next_line2 = step.next_line2;
  }
}

size_t RereadPlan::FirstWrongMatch(const RereadIndex& index, TextFile& file2, bool case_sensitive,
                                   const FirstFileAhead& batch, size_t from) {
  to_confirm_.clear();
  for (size_t place = from; place < steps_.size(); ++place) {
    if (steps_[place].found) to_confirm_.emplace_back(index.PositionOf(steps_[place].match), place);
  }
  std::sort(to_confirm_.begin(), to_confirm_.end());
  size_t first_wrong = steps_.size();
  ShortStr line;
  for (const auto& [position, place] : to_confirm_) {
    ReadLineAt(file2, position, line);
    IoCheck();
    if (!EqualStr(batch.TextAt(place), line, case_sensitive)) {
      first_wrong = std::min(first_wrong, place);
    }
  }
  return first_wrong;
}

void RereadPlan::Make(const RereadIndex& index, TextFile& file2, bool case_sensitive,
                      const FirstFileAhead& batch, uint32_t next_line2) {
  steps_.resize(batch.BatchLines());
  different_.clear();
  size_t from = 0;
  Work(index, batch, from, next_line2);
  while ((from = FirstWrongMatch(index, file2, case_sensitive, batch, from)) < steps_.size()) {
    different_.emplace_back(from, steps_[from].match);
    Work(index, batch, from, from ? steps_[from - 1].next_line2 : next_line2);
  }
}

}  // namespace vorn
