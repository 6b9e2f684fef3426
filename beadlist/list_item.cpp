// ListItem, the base item of a Beadlist chain, as plain bytes in a DOS heap block.
#include "beadlist/list_item.h"

#include <new>

#include "engine/dos/system.h"

namespace vorn {
const ItemOps ListItem::kOps = {sizeof(ListItem), &ListItem::AbstractPrint,
                                &ListItem::DoneListItem};

void ListItem::AbstractPrint(ListItem&) {
  FatalError(211);
}

ListItem* ListItem::New() {
  auto* item = new (GetBlock(sizeof(ListItem))) ListItem;
  item->Init();
  return item;
}

void ListItem::Init() {
  SetOps(&kOps);
  SetNext(nullptr);
}

void ListItem::DoneChain() {
  ListItem* rest = GetNext();
  SetNext(nullptr);
  while (rest) {
    ListItem* after = rest->GetNext();
    rest->SetNext(nullptr);  // its own Done then has no chain left to dispose
    Dispose(rest);
    rest = after;
  }
}

void Dispose(ListItem* item) {
  uint32_t size = item->Ops()->size_bytes;
  item->Done();
  FreeBlock(item, size);
}

}  // namespace vorn
