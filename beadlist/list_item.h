// ListItem: the base item of a Beadlist chain. Items live in DOS heap blocks, which start at any
// byte address, so an item is plain bytes (alignment 1) whose fields are read and written with
// memcpy. Its "virtual" operations go through a per-type operation table that the item refers
// to, as an object refers to its method table.
#pragma once

#include <cstdint>
#include <cstring>

namespace vorn {

class ListItem;

// The operations each item type provides, in slot order Print, Done, and the bytes an item of
// the type occupies on the heap.
struct ItemOps {
  uint32_t size_bytes;
  void (*Print)(ListItem& self);
  void (*Done)(ListItem& self);
};

class ListItem {
 public:
  static const ItemOps kOps;

  // A new plain item on the heap (its storage at the size of the type, then Init); the program
  // stops with 203 when the heap cannot give it.
  static ListItem* New();

  void Init();  // Next = nil
  void SetNext(ListItem* p) { Store(next_, p); }
  ListItem* GetNext() const { return Load<ListItem*>(next_); }

  // Virtual: writes the item; a plain item has no behaviour and stops the program with 211.
  void Print() { Ops()->Print(*this); }
  // Virtual destructor: disposes the rest of the chain (and whatever the item owns).
  void Done() { Ops()->Done(*this); }

  const ItemOps* Ops() const { return Load<const ItemOps*>(ops_); }

 protected:
  void SetOps(const ItemOps* ops) { Store(ops_, ops); }
  // ListItem.Done itself: every item after this one is disposed, one after another, so that a
  // chain of any length needs no nesting per item.
  void DoneChain();
  static void AbstractPrint(ListItem& self);
  static void DoneListItem(ListItem& self) { self.DoneChain(); }

  template <typename T>
  static T Load(const unsigned char (&field)[sizeof(T)]) {
    T value;
    std::memcpy(&value, field, sizeof(T));
    return value;
  }
  template <typename T>
  static void Store(unsigned char (&field)[sizeof(T)], T value) {
    std::memcpy(field, &value, sizeof(T));
  }

 private:
  unsigned char ops_[sizeof(const ItemOps*)];
  unsigned char next_[sizeof(ListItem*)];
};
static_assert(alignof(ListItem) == 1);

// Disposes an item: its Done runs, then its storage goes back to the heap at its type's size.
void Dispose(ListItem* item);

}  // namespace vorn
