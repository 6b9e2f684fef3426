// The read-ahead pool's queues of listings in the order the walk meets them, the earliest (or
// with `latest_first` the latest) on top: a binary heap of items ordered by their `place`, in
// which each item keeps its own index (the member `at`), so that it can leave from anywhere in
// logarithmic time and without allocating. An item must leave it before it goes. Touched only
// with the pool's lock held.
#pragma once

#include <cstddef>
#include <vector>

namespace vorn {

constexpr size_t kNotHeld = ~size_t{0};  // an item's index in a heap that does not hold it

template <class Item>
class PlaceHeap {
 public:
  PlaceHeap(size_t Item::*at, bool latest_first) : at_(at), latest_first_(latest_first) {}
  bool Empty() const { return items_.empty(); }
  size_t Size() const { return items_.size(); }
  Item* Top() const { return items_.front(); }
  bool Holds(const Item& l) const { return l.*at_ != kNotHeld; }
  void Push(Item& l) {
    items_.push_back(&l);
    Up(items_.size() - 1);
  }
  void Erase(Item& l) {
    const size_t i = l.*at_;
    if (i == kNotHeld) return;
    l.*at_ = kNotHeld;
    Item* last = items_.back();
    items_.pop_back();
    if (i == items_.size()) return;
    Put(i, last);
    Up(i);
    Down(last->*at_);
  }
  void Clear() {
    for (Item* l : items_) l->*at_ = kNotHeld;
    items_.clear();
  }

 private:
  bool Before(const Item* a, const Item* b) const {
    return latest_first_ ? b->place < a->place : a->place < b->place;
  }
  void Put(size_t i, Item* l) {
    items_[i] = l;
    l->*at_ = i;
  }
  void Up(size_t i) {
    Item* l = items_[i];
    while (i > 0 && Before(l, items_[(i - 1) / 2])) {
      Put(i, items_[(i - 1) / 2]);
      i = (i - 1) / 2;
    }
    Put(i, l);
  }
  void Down(size_t i) {
    Item* l = items_[i];
    while (true) {
      size_t child = 2 * i + 1;
      if (child >= items_.size()) break;
      if (child + 1 < items_.size() && Before(items_[child + 1], items_[child])) ++child;
      if (!Before(items_[child], l)) break;
      Put(i, items_[child]);
      i = child;
    }
    Put(i, l);
  }
  size_t Item::*at_;
  bool latest_first_;
  std::vector<Item*> items_;
};

}  // namespace vorn
