// The key table of the line indexes: laying out the keys of several lines, and prefetching.
#include "lintar/key_slots.h"

namespace vorn {

void KeySlots::Clear() {
  slots_.Clear();
  shift_ = 64;
  many_.Clear();
}

void KeySlots::GatherMany(GrowingArray<uint64_t>& later) {
  // By slot, and within a slot in the order given, as the lines were kept.
  std::stable_sort(later.begin(), later.end(),
                   [](uint64_t a, uint64_t b) { return a >> 32 < b >> 32; });
  for (const uint64_t* run = later.begin(); run < later.end();) {
    const auto j = static_cast<uint32_t>(*run >> 32);
    const uint64_t* run_end = run;
    while (run_end < later.end() && *run_end >> 32 == j) ++run_end;
    const auto at = static_cast<uint32_t>(many_.Size());
    many_.PushBack(static_cast<uint32_t>(run_end - run) + 1);
    many_.PushBack(slots_[j].ref);
    for (; run < run_end; ++run) many_.PushBack(static_cast<uint32_t>(*run));
    slots_[j].ref = kMany | at;
  }
}

}  // namespace vorn
