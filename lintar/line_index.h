// The index beside the line list: a table of the list's texts (each line's key, the text as
// EqualStr compares it) by a hash of the key, with the places on the heap of the items that
// hold each text, so that a search finds the item the item-by-item walk would reach without
// walking: a look-up reads a slot and the item it leads to. Kept in host memory, so that the
// DOS heap holds exactly the list, with no host allocation per item: per text a slot of 8
// bytes in a table at most two thirds full, and for a text that more than one item holds the
// places of all of them. The list's items stand on the heap in list order (first fit, nothing
// released while the list is loaded), so the place orders them as the list does. A slot whose
// hash meets a line's is confirmed against its text, once per text. Where the host cannot give
// the index its memory, it gives up and holds nothing, and the walk serves instead.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "beadlist/line_item.h"
#include "engine/cells/short_str.h"
#include "lintar/growing_array.h"
#include "lintar/key_slots.h"
#include "lintar/line_key.h"

namespace vorn {

class LineIndex {
 public:
  // Starts an empty index whose texts compare with or without letter case, hashed by `hash`
  // (which must outlive the index).
  void Reset(bool case_sensitive, const LineHash& hash);
  // The list's next item, after all appended before it.
  void Append(LineItem* item);
  // Makes the appended items searchable.
  void Build();
  // Gives all host memory back.
  void Clear();

  uint32_t Size() const { return size_; }
  // Whether FindFrom can serve: every item stood on the heap after the one appended before it,
  // and the host gave the index the memory it asked for. Otherwise the index holds nothing.
  bool Serves() const { return serves_; }

  struct Match {
    LineItem* item;
    bool wrapped;  // it lies before `from`: the search passed the end of the list
  };
  // The first item at or after the item `from`, else the first from the start, whose text
  // equals `line` under the case rule; none when no item holds it. `hash` is the index's
  // hash of `line`. Pre: Serves, `from` appended.
  std::optional<Match> FindFrom(std::string_view line, uint64_t hash, const LineItem* from) const;
  // Ask for the memory that FindFrom will read for texts of these hashes (the lines soon to be
  // looked up), all of a group's at once so that their misses overlap: first the slots, later
  // (reading the slots then) the items with their texts.
  void PrefetchSlots(std::span<const uint64_t> hashes) const;
  void PrefetchItems(std::span<const uint64_t> hashes) const;

  // Texts that FindFrom has compared with a line so far.
  uint64_t TextComparisons() const { return comparisons_; }

 private:
  // An appended item's mark: its place, doubled, and 1 when its text is that of the item
  // before it in the list.
  static constexpr uint32_t kContinuesRun = 1;

  // Frees what the index holds; it no longer serves.
  void GiveUp();
  // Whether `item` has the text `key` (a key made by LineKey).
  bool SameKey(const LineItem* item, std::string_view key) const;
  uint32_t PlaceOf(const LineItem* item) const {
    return static_cast<uint32_t>(reinterpret_cast<const char*>(item) - first_item_);
  }
  LineItem* ItemAt(uint32_t place) const {
    return reinterpret_cast<LineItem*>(first_item_ + place);
  }

  bool case_sensitive_ = true;
  const LineHash* hash_ = nullptr;
  bool serves_ = true;
  uint32_t size_ = 0;
  char* first_item_ = nullptr;  // the address the places are counted from
  char* last_item_ = nullptr;   // the item appended last
  // While loading, per appended item in list order: its hash and its mark.
  GrowingArray<uint64_t> hashes_;
  GrowingArray<uint32_t> marks_;
  KeySlots texts_;  // once built: the texts, each with its items' places
  mutable uint64_t comparisons_ = 0;
};

}  // namespace vorn
