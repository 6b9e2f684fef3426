// LineItem, a Beadlist item holding one text line in a block of exactly its size.
#include "beadlist/line_item.h"

#include <new>

#include "engine/dos/console.h"
#include "engine/dos/files.h"
#include "engine/dos/system.h"

namespace vorn {

const ItemOps LineItem::kOps = {sizeof(LineItem), &LineItem::PrintLine, &LineItem::DoneLine};

LineItem* LineItem::New(const ShortStr& s) {
  void* storage = TryGetBlock(sizeof(LineItem));
  if (!storage) return nullptr;
  auto* item = new (storage) LineItem;
  // When Init fails it has kept no text block, so only the item's own storage goes back, without
  // Done, which would read a text_ that was never stored.
  if (!item->Init(s)) {
    FreeBlock(storage, sizeof(LineItem));
    return nullptr;
  }
  return item;
}

bool LineItem::Init(const ShortStr& s) {
  ListItem::Init();
  auto length = static_cast<uint32_t>(s.Length());
  auto* block = static_cast<unsigned char*>(TryGetBlock(length + 1));
  if (!block) return false;
  // A line of 3 characters takes 4 bytes: block[0] is 3 and the text starts at block + 1.
  block[0] = static_cast<unsigned char>(length);
  std::memcpy(block + 1, s.Data(), length);
  // Replaces the table that ListItem::Init set, so that Dispose frees sizeof(LineItem) bytes and
  // Done reaches the text block.
  SetOps(&kOps);
  Store(text_, block);
  return true;
}

void LineItem::PrintLine(ListItem& self) {
  WriteText(static_cast<LineItem&>(self).View());
  WriteLineEnd();
  IoCheck();
}

void LineItem::DoneLine(ListItem& self) {
  auto& line = static_cast<LineItem&>(self);
  unsigned char* block = Load<unsigned char*>(line.text_);
  // The size comes from the length byte, so that byte must stay as Init wrote it.
  FreeBlock(block, block[0] + 1u);
  line.DoneChain();
}

}  // namespace vorn
