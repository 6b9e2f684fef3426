// The table both line indexes are made of: the distinct keys of a sequence of lines (items of
// the list, lines of the file), open-addressed by each key's 64-bit hash, with for each key the
// numbers of its lines (an item's place, a line's number) in the order they were given. A slot
// is 8 bytes, the table at most two thirds full, and a key of one line (most keys) keeps its
// number in its slot; a key of several lines keeps them in one list beside the table. So a
// look-up reads a slot or two of one cache line, and the line it leads to.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "lintar/growing_array.h"
#include "lintar/prefetch.h"

namespace vorn {

class KeySlots {
 public:
  // Makes the table of lines 0 to n - 1, given in order: their hashes and numbers, and which of
  // them continue a run (have the key of the line before them). `same_key(first, i)` says
  // whether line i has the key of the slot whose first line has the number `first`; it is asked
  // only for slots whose hash meets line i's in its low half. A line that continues a run is
  // kept with the line before it when `keep_runs` holds, else left out.
  template <typename HashOf, typename NumberOf, typename Continues, typename SameKey>
  void Build(size_t n, HashOf hash_of, NumberOf number_of, Continues continues, SameKey same_key,
             bool keep_runs);
  void Clear();
  bool Built() const { return !slots_.Empty(); }

  // The numbers of the key of `hash` that `accept(first)` (given the number of a candidate
  // slot's first line) takes for its own, among the slots whose hash meets it in the low half,
  // in the order the table holds them; empty when none is taken.
  template <typename Accept>
  std::span<const uint32_t> Find(uint64_t hash, Accept accept) const;

  // For asking for the memory of look-ups ahead: the slot of `hash`, and (reading the slot now)
  // the first number of the slot that most likely is its key's, if any.
  void PrefetchSlot(uint64_t hash) const {
    if (Built()) PrefetchAt(&slots_[Home(hash)]);
  }
  std::optional<uint32_t> LikelyFirst(uint64_t hash) const;

 private:
  // A key: the low half of its hash, and the number of its one line, or (kMany set) where in
  // `many_` its count and its lines' numbers are.
  struct Slot {
    uint32_t tag;
    uint32_t ref;
  };
  static constexpr uint32_t kEmpty = 0xFFFFFFFF;
  static constexpr uint32_t kMany = 0x80000000;

  uint32_t Home(uint64_t hash) const { return static_cast<uint32_t>(hash >> shift_); }
  uint32_t Mask() const { return static_cast<uint32_t>(slots_.Size() - 1); }
  std::span<const uint32_t> Numbers(const Slot& slot) const {
    if (!(slot.ref & kMany)) return {&slot.ref, 1};
    const uint32_t at = slot.ref & ~kMany;
    return {&many_[at + 1], many_[at]};
  }
  // Lays out the lists of the keys of several lines: `later` holds each line after the first of
  // its key as its slot above its number, in the order given.
  void GatherMany(GrowingArray<uint64_t>& later);

  GrowingArray<Slot> slots_;  // a power of two; a key's home slot is its hash's high bits
  int shift_ = 64;
  GrowingArray<uint32_t> many_;
};

template <typename HashOf, typename NumberOf, typename Continues, typename SameKey>
void KeySlots::Build(size_t n, HashOf hash_of, NumberOf number_of, Continues continues,
                     SameKey same_key, bool keep_runs) {
  Clear();
  size_t keys = 0;  // at most this many: the lines that do not continue a run
  for (size_t i = 0; i < n; ++i) keys += !continues(i);
  int bits = 4;
  while ((size_t{1} << bits) < keys + keys / 2) ++bits;
  shift_ = 64 - bits;
  slots_.Assign(size_t{1} << bits, Slot{0, kEmpty});
  // Each line goes to the slot of its key, the first of its key taking an empty one; the slots
  // of the lines a few places on are asked for ahead. The lines after the first of their key
  // are kept aside with their slots: few, in most files.
  constexpr size_t kAhead = 32;
  GrowingArray<uint64_t> later;
  uint32_t j = 0;  // the slot of the line before
  for (size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) PrefetchSlot(hash_of(i + kAhead));
    const uint32_t number = number_of(i);
    if (continues(i)) {
      if (keep_runs) later.PushBack(uint64_t{j} << 32 | number);
      continue;
    }
    const uint64_t hash = hash_of(i);
    const auto tag = static_cast<uint32_t>(hash);
    for (j = Home(hash);; j = (j + 1) & Mask()) {
      Slot& slot = slots_[j];
      if (slot.ref == kEmpty) {
        slot = {tag, number};
        break;
      }
      // While the table is filled, a slot's ref is the number of the first line of its key.
      if (slot.tag == tag && same_key(slot.ref, i)) {
        later.PushBack(uint64_t{j} << 32 | number);
        break;
      }
    }
  }
  GatherMany(later);
}

inline std::optional<uint32_t> KeySlots::LikelyFirst(uint64_t hash) const {
  if (!Built()) return std::nullopt;
  // The slot of the hash's key is most often its home slot, else one of the next.
  constexpr uint32_t kNear = 4;
  const auto tag = static_cast<uint32_t>(hash);
  for (uint32_t k = 0, j = Home(hash); k < kNear; ++k, j = (j + 1) & Mask()) {
    const Slot& slot = slots_[j];
    if (slot.ref == kEmpty) return std::nullopt;
    if (slot.tag == tag) return Numbers(slot)[0];
  }
  return std::nullopt;
}

template <typename Accept>
std::span<const uint32_t> KeySlots::Find(uint64_t hash, Accept accept) const {
  if (!Built()) return {};
  const auto tag = static_cast<uint32_t>(hash);
  for (uint32_t j = Home(hash);; j = (j + 1) & Mask()) {
    const Slot& slot = slots_[j];
    if (slot.ref == kEmpty) return {};
    if (slot.tag != tag) continue;
    const std::span<const uint32_t> numbers = Numbers(slot);
    if (accept(numbers[0])) return numbers;
  }
}

}  // namespace vorn
