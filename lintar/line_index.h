// The index beside the line list: for each distinct line text (upper-cased when case is
// ignored) the ascending list positions that hold it, so that a search finds the same item the
// item-by-item walk would reach without walking. Kept in host memory, so that the DOS heap holds
// exactly the list. Flat arrays grown geometrically and one open-addressing table: no host
// allocation per line.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "beadlist/line_item.h"
#include "engine/cells/short_str.h"

namespace vorn {

class LineIndex {
 public:
  // Starts an empty index whose texts compare with or without letter case.
  void Reset(bool case_sensitive);
  // The list's next item, at position Size().
  void Append(LineItem* item);
  // Makes the appended items searchable; Positions is valid from here on.
  void Build();
  // Gives all host memory back.
  void Clear();

  uint32_t Size() const { return static_cast<uint32_t>(items_.size()); }
  // The item at `pos`; nil for Size(), the position past the last item.
  LineItem* ItemAt(uint32_t pos) const { return pos < Size() ? items_[pos] : nullptr; }
  struct Hit {
    std::span<const uint32_t> positions;  // ascending; empty when no item holds the text
    LineItem* first;                      // the item at positions[0]
  };
  // The items whose text equals `line` under the case rule; `hash` is LineKeyHash of it.
  Hit Find(const ShortStr& line, uint64_t hash) const;
  // Asks for the memory that Find will read for texts of these hashes, soon (the slot) and
  // sooner (the slot, looked up now, and the item it names).
  void Prefetch(uint64_t soon, uint64_t sooner) const;

 private:
  // A text held by one item has its position in the slot itself, so that the common look-up
  // reads only the slot and that item. Positions stay below kGroupBit: the heap is at most 2^31
  // bytes and every item takes more than one of them.
  static constexpr uint32_t kGroupBit = 0x80000000u;
  struct Slot {
    uint32_t hash;    // low half of the text's hash
    uint32_t info;    // the position of a text held once, else kGroupBit | the group's number
    LineItem* first;  // the first item holding the text; nil marks an empty slot
  };
  // Whether `item` has the text `key` (a key made by LineKey).
  bool SameKey(const LineItem* item, std::string_view key) const;

  bool case_sensitive_ = true;
  std::vector<LineItem*> items_;
  std::vector<uint64_t> hashes_;       // per position, until Build
  std::vector<Slot> table_;            // size a power of two, at most half full
  std::vector<uint32_t> group_start_;  // group g: positions_[group_start_[g], group_start_[g+1])
  std::vector<uint32_t> positions_;    // of the texts held more than once
};

}  // namespace vorn
