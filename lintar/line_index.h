// The index beside the line list: for every item a hash of its key (the text as EqualStr
// compares it) above its place on the heap, sorted, so that a search finds the item the
// item-by-item walk would reach without walking. Kept in host memory, so that the DOS heap holds
// exactly the list, and small: per item one 8-byte entry and a directory of about one word per
// four items, 9 bytes an item in all, with no host allocation per item. The list's items stand
// on the heap in list order (first fit, nothing released while the list is loaded), so the
// place orders them as the list does; an item whose hash meets a line's is confirmed against
// its text, once for a run of items of one text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "beadlist/line_item.h"
#include "engine/cells/short_str.h"
#include "lintar/hash_entries.h"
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
  // Whether every item stood on the heap after the one appended before it, so that FindFrom
  // can serve; otherwise the index holds nothing.
  bool InListOrder() const { return in_list_order_; }

  struct Match {
    LineItem* item;
    bool wrapped;  // it lies before `from`: the search passed the end of the list
  };
  // The first item at or after the item `from`, else the first from the start, whose text
  // equals `line` under the case rule; none when no item holds it. `hash` is the index's
  // hash of `line`. Pre: InListOrder, `from` appended.
  std::optional<Match> FindFrom(const ShortStr& line, uint64_t hash, const LineItem* from) const;
  // Asks for the memory that FindFrom will read for texts of these hashes, in the order
  // FindFrom reads it: the directory for the first, the entries for the second (its directory
  // word read now) and the item with its text for the third.
  void Prefetch(uint64_t hash1, uint64_t hash2, uint64_t hash3) const;

  // Texts that FindFrom has compared with a line so far.
  uint64_t TextComparisons() const { return comparisons_; }

 private:
  using Entries = HashEntries;
  // An entry's number: the item's place, doubled, and 1 when the item's text is that of the
  // item before it in the list (whose entry is then the one before it: same hash, next place).
  static constexpr uint32_t kContinuesRun = 1;
  static bool ContinuesRun(const Entries::Entry& e) { return Entries::Number(e) & kContinuesRun; }
  // Whether `item` has the text `key` (a key made by LineKey).
  bool SameKey(const LineItem* item, std::string_view key) const;
  uint32_t PlaceOf(const LineItem* item) const {
    return static_cast<uint32_t>(reinterpret_cast<const char*>(item) - first_item_);
  }
  LineItem* ItemAt(const Entries::Entry& e) const {
    return reinterpret_cast<LineItem*>(first_item_ + (Entries::Number(e) >> 1));
  }

  bool case_sensitive_ = true;
  const LineHash* hash_ = nullptr;
  bool in_list_order_ = true;
  uint32_t size_ = 0;
  char* first_item_ = nullptr;  // the address the places are counted from
  char* last_item_ = nullptr;   // the item appended last
  uint64_t last_hash_ = 0;      // and its hash
  Entries entries_;             // by the items' places
  mutable uint64_t comparisons_ = 0;
};

}  // namespace vorn
