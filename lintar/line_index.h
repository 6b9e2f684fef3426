// The index beside the line list: for every item its position and a hash of its key (the text
// as EqualStr compares it), sorted, so that a search finds the item the item-by-item walk would
// reach without walking. Kept in host memory, so that the DOS heap holds exactly the list, and
// small: per item one sorted entry with its place on the heap (from the first item's: the heap
// is far smaller than 2 GiB), and a directory of about one word per four items, 13 bytes an
// item in all, with no host allocation per item. An item whose hash meets a line's is
// confirmed against its text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "beadlist/line_item.h"
#include "engine/cells/short_str.h"
#include "lintar/hash_entries.h"

namespace vorn {

class LineIndex {
 public:
  // Starts an empty index whose texts compare with or without letter case.
  void Reset(bool case_sensitive);
  // The list's next item, at position Size().
  void Append(LineItem* item);
  // Makes the appended items searchable.
  void Build();
  // Gives all host memory back.
  void Clear();

  uint32_t Size() const { return size_; }

  struct Match {
    uint32_t position;
    LineItem* item;
    bool wrapped;  // it lies before `from`: the search passed the end of the list
  };
  // The first item at or after position `from`, else the first from the start, whose text
  // equals `line` under the case rule; none when no item holds it. `hash` is LineKeyHash of
  // `line`.
  std::optional<Match> FindFrom(const ShortStr& line, uint64_t hash, uint32_t from) const;
  // Asks for the memory that FindFrom will read for texts of these hashes, in the order
  // FindFrom reads it: the directory for the first, the entries for the second (its directory
  // word read now) and the item with its text for the third.
  void Prefetch(uint64_t hash1, uint64_t hash2, uint64_t hash3) const;

 private:
  // Whether `item` has the text `key` (a key made by LineKey).
  bool SameKey(const LineItem* item, std::string_view key) const;
  LineItem* ItemAt(int32_t place) const { return reinterpret_cast<LineItem*>(first_item_ + place); }

  bool case_sensitive_ = true;
  uint32_t size_ = 0;
  char* first_item_ = nullptr;    // the address the places are counted from
  HashEntries<int32_t> entries_;  // by the items' positions, with their places
};

}  // namespace vorn
