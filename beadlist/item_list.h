// ItemList: a Beadlist chain with a sentinel head and a cursor. Like its items it lives in a
// DOS heap block at any byte address, so its fields are bytes read and written with memcpy.
#pragma once

#include "beadlist/list_item.h"

namespace vorn {

class ItemList {
 public:
  // A new list on the heap, through Init; the program stops with 203 when the heap cannot
  // give it.
  static ItemList* New();

  // Head becomes a new plain item, the cursor stands on it.
  void Init();
  // Inserts `item` right after the cursor and moves the cursor onto it. Pre: the cursor is not
  // nil.
  void Add(ListItem* item);
  // The cursor goes to the first item (nil for an empty list).
  void First();
  // The cursor moves on and the new cursor is returned (nil after the last item); from nil it
  // wraps to the first item, as First does.
  ListItem* Next();
  ListItem* Current() const { return Load(cursor_); }
  ListItem* Head() const { return Load(head_); }

 private:
  static ListItem* Load(const unsigned char (&field)[sizeof(ListItem*)]) {
    ListItem* p;
    std::memcpy(&p, field, sizeof p);
    return p;
  }
  static void Store(unsigned char (&field)[sizeof(ListItem*)], ListItem* p) {
    std::memcpy(field, &p, sizeof p);
  }

  unsigned char head_[sizeof(ListItem*)];
  unsigned char cursor_[sizeof(ListItem*)];
};
static_assert(alignof(ItemList) == 1);

}  // namespace vorn
