// ItemList, a Beadlist chain with a sentinel head and a cursor, in a DOS heap block.
#include "beadlist/item_list.h"

#include <new>

#include "engine/dos/system.h"

namespace vorn {

ItemList* ItemList::New() {
  auto* list = new (GetBlock(sizeof(ItemList))) ItemList;
  list->Init();
  return list;
}

void ItemList::Init() {
  ListItem* head = ListItem::New();
  head->SetNext(nullptr);
  Store(head_, head);
  Store(cursor_, head);
}

void ItemList::Add(ListItem* item) {
  ListItem* cursor = Current();
  ListItem* after = cursor->GetNext();
  cursor->SetNext(item);
  item->SetNext(after);
  Next();
}

void ItemList::First() {
  Store(cursor_, Head()->GetNext());
}

ListItem* ItemList::Next() {
  ListItem* cursor = Current();
  if (!cursor) {
    First();
  } else {
    Store(cursor_, cursor->GetNext());
  }
  return Current();
}

}  // namespace vorn
