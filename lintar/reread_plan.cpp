// Working out a batch of re-reading searches through the index, with the matches confirmed in
// one sweep over the second file.
#include "lintar/reread_plan.h"

#include <algorithm>

#include "engine/cells/short_str.h"
#include "engine/toolkit/text.h"

namespace vorn {

// The search compares the next line (at the end: the line read last, none when no line was
// ever read), then on a mismatch the lines from the first on until the first match, which it
// reads on from; without a match it stays at the end.
template <typename Equal>
void RereadPlan::Work(const RereadIndex& index, const FirstFileAhead& batch, size_t from,
                      uint32_t next_line2, Equal equal) {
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
      if (index.MayEqual(compared, hash) && equal(place, compared)) {
        step = {true, false, step.clears_identical, has_next ? next_line2 + 1 : next_line2,
                compared};
      }
    }
    if (!step.found) {
      step.clears_same_order = true;
      std::optional<uint32_t> match =
          index.FirstEqual(hash, [&equal, place](uint32_t line) { return equal(place, line); });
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
    if (steps_[place].found) {
      to_confirm_.push_back(
          {index.PositionOf(steps_[place].match), static_cast<uint32_t>(place), false});
    }
  }
  std::sort(to_confirm_.begin(), to_confirm_.end(), [](const Confirm& a, const Confirm& b) {
    return a.position < b.position || (a.position == b.position && a.place < b.place);
  });
  size_t first_wrong = steps_.size();
  ShortStr line;
  for (Confirm& c : to_confirm_) {
    ReadLineAt(file2, c.position, line);
    IoCheck();
    ++comparisons_;
    c.equal = EqualStr(batch.TextAt(c.place), line, case_sensitive);
    if (!c.equal) first_wrong = std::min<size_t>(first_wrong, c.place);
  }
  // Rare (hashes that meet for texts that differ): then what the sweep compared is kept, so
  // that the second round compares none of it again.
  if (first_wrong < steps_.size()) {
    for (const Confirm& c : to_confirm_) known_[PairKey(c.place, steps_[c.place].match)] = c.equal;
  }
  return first_wrong;
}

bool RereadPlan::Confirmed(const RereadIndex& index, TextFile& file2, bool case_sensitive,
                           const FirstFileAhead& batch, size_t place, uint32_t line) {
  auto [it, fresh] = known_.try_emplace(PairKey(place, line), false);
  if (fresh) {
    ShortStr text;
    ReadLineAt(file2, index.PositionOf(line), text);
    IoCheck();
    ++comparisons_;
    it->second = EqualStr(batch.TextAt(place), text, case_sensitive);
  }
  return it->second;
}

void RereadPlan::Make(const RereadIndex& index, TextFile& file2, bool case_sensitive,
                      const FirstFileAhead& batch, uint32_t next_line2) {
  steps_.resize(batch.BatchLines());
  known_.clear();
  Work(index, batch, 0, next_line2, [](size_t, uint32_t) { return true; });
  ++rounds_;
  const size_t wrong = FirstWrongMatch(index, file2, case_sensitive, batch, 0);
  if (wrong == steps_.size()) return;
  ++rounds_;
  Work(index, batch, wrong, wrong ? steps_[wrong - 1].next_line2 : next_line2,
       [&](size_t place, uint32_t line) {
         return Confirmed(index, file2, case_sensitive, batch, place, line);
       });
}

}  // namespace vorn
