// Working out a batch of re-reading searches through the index, with the matches confirmed in
// the second file mapped into memory as they are met, or else in one sweep over the file.
#include "lintar/reread_plan.h"

#include <algorithm>
#include <new>

#include "engine/cells/short_str.h"
#include "engine/toolkit/text.h"

namespace vorn {

// The search compares the next line (at the end: the line read last, none when no line was
// ever read), then on a mismatch the lines from the first on until the first match, which it
// reads on from; without a match it stays at the end.
template <typename Equal, typename PrefetchText>
void RereadPlan::Work(const RereadIndex& index, const FirstFileAhead& batch, size_t from,
                      uint32_t next_line2, Equal equal, PrefetchText prefetch_text) {
  const uint32_t lines = index.Lines();
  const size_t count = batch.BatchLines();
  for (size_t place = from; place < count; ++place) {
    // The look-ups of a group of lines ask for their memory all at once, so that their misses
    // overlap, a step at a time: a group's slots three groups ahead of it, the records they
    // lead to two groups ahead (when the slots have come), the texts one group ahead.
    if ((place - from) % kGroup == 0) {
      auto ask = [&](size_t group, auto step) {
        for (size_t i = group; i < std::min(count, group + kGroup); ++i) step(batch.HashAt(i));
      };
      auto slots = [&](uint64_t hash) { index.PrefetchSlot(hash); };
      auto records = [&](uint64_t hash) { index.PrefetchRecord(hash); };
      auto texts = [&](uint64_t hash) {
        if (std::optional<uint32_t> line = index.LikelyFirst(hash)) prefetch_text(*line);
      };
      if (place == from) {
        for (size_t g = 0; g < 3; ++g) ask(place + g * kGroup, slots);
        for (size_t g = 0; g < 2; ++g) ask(place + g * kGroup, records);
        ask(place, texts);
      }
      ask(place + 3 * kGroup, slots);
      ask(place + 2 * kGroup, records);
      ask(place + kGroup, texts);
    }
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
  for (Confirm& c : to_confirm_) {
    const std::string_view line = LineAt(file2, c.position);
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
    const std::string_view text = LineAt(file2, index.PositionOf(line));
    IoCheck();
    ++comparisons_;
    it->second = EqualStr(batch.TextAt(place), text, case_sensitive);
  }
  return it->second;
}

bool RereadPlan::EqualInMemory(const RereadIndex& index, TextFile& file2, bool case_sensitive,
                               const FirstFileAhead& batch, size_t place, uint32_t line) {
  const std::string_view text = LineAt(file2, index.PositionOf(line));
  IoCheck();
  ++comparisons_;
  return EqualStr(batch.TextAt(place), text, case_sensitive);
}

bool RereadPlan::Reserve(size_t batch_lines) {
  try {
    steps_.reserve(batch_lines);
    to_confirm_.reserve(batch_lines);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void RereadPlan::Make(const RereadIndex& index, TextFile& file2, bool case_sensitive,
                      const FirstFileAhead& batch, uint32_t next_line2, bool in_memory) {
  steps_.resize(batch.BatchLines());
  if (in_memory && MapForPositions(file2)) {
    ++rounds_;
    Work(
        index, batch, 0, next_line2,
        [&](size_t place, uint32_t line) {
          return EqualInMemory(index, file2, case_sensitive, batch, place, line);
        },
        [&](uint32_t line) { PrefetchLineAt(file2, index.PositionOf(line)); });
    return;
  }
  known_.clear();
  auto no_text = [](uint32_t) {};
  Work(
      index, batch, 0, next_line2, [](size_t, uint32_t) { return true; }, no_text);
  ++rounds_;
  const size_t wrong = FirstWrongMatch(index, file2, case_sensitive, batch, 0);
  if (wrong == steps_.size()) return;
  ++rounds_;
  Work(
      index, batch, wrong, wrong ? steps_[wrong - 1].next_line2 : next_line2,
      [&](size_t place, uint32_t line) {
        return Confirmed(index, file2, case_sensitive, batch, place, line);
      },
      no_text);
}

}  // namespace vorn
