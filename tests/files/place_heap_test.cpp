// The read-ahead pool's queues: whatever items join and leave (from anywhere), the top is the
// earliest place (or the latest), and each item knows whether it is held.
#include "engine/host/search/place_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace vorn {
namespace {

struct Item {
  std::vector<uint32_t> place;
  size_t at = kNotHeld;
};

TEST(PlaceHeap, TopIsTheEarliestOrLatestPlaceWhateverJoinsAndLeaves) {
  for (bool latest_first : {false, true}) {
    std::mt19937 random(latest_first ? 7 : 11);
    std::vector<Item> items(300);
    for (size_t i = 0; i < items.size(); ++i) {
      items[i].place = {static_cast<uint32_t>(random() % 5), static_cast<uint32_t>(i)};
    }
    PlaceHeap<Item> heap(&Item::at, latest_first);
    std::set<std::vector<uint32_t>> held;
    for (int step = 0; step < 5000; ++step) {
      Item& item = items[random() % items.size()];
      if (heap.Holds(item)) {
        heap.Erase(item);
        held.erase(item.place);
      } else {
        heap.Push(item);
        held.insert(item.place);
      }
      ASSERT_EQ(heap.Size(), held.size());
      if (!held.empty()) {
        ASSERT_EQ(heap.Top()->place, latest_first ? *held.rbegin() : *held.begin()) << step;
      }
    }
    heap.Clear();
    EXPECT_TRUE(heap.Empty());
    EXPECT_TRUE(
        std::none_of(items.begin(), items.end(), [&](const Item& i) { return heap.Holds(i); }));
  }
}

}  // namespace
}  // namespace vorn
