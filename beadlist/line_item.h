// LineItem: a Beadlist item holding one text line in a heap block of exactly its length plus
// one byte (the length byte, then the characters).
#pragma once

#include <string_view>

#include "beadlist/list_item.h"
#include "engine/cells/short_str.h"

namespace vorn {

class LineItem : public ListItem {
 public:
  static const ItemOps kOps;

  // A new item holding `s`, or nullptr (and nothing kept) when the heap cannot give the item or
  // its text block: creating a line item never stops the program.
  static LineItem* New(const ShortStr& s);

  ShortStr GetText() const { return ShortStr(View()); }
  // The held line in place, without a copy.
  std::string_view View() const {
    const auto* block = TextBlock();
    return {reinterpret_cast<const char*>(block + 1), block[0]};
  }
  const unsigned char* TextBlock() const { return Load<unsigned char*>(text_); }

 private:
  // ListItem.Init, then the text block; false (no block kept) when the heap cannot give it.
  bool Init(const ShortStr& s);
  static void PrintLine(ListItem& self);
  static void DoneLine(ListItem& self);

  unsigned char text_[sizeof(unsigned char*)];
};
static_assert(alignof(LineItem) == 1);

}  // namespace vorn
