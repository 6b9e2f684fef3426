// The DOS heap: first-fit blocks in one reserved address range, with exact accounting.
#include "engine/dos/heap.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace vorn {
namespace {

void* Reserve(size_t length) {
  void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) std::abort();
  return p;
}

}  // namespace

Heap::Heap(uint32_t budget_bytes) : budget_(budget_bytes), free_total_(budget_bytes) {
  base_ = static_cast<uint8_t*>(Reserve(budget_ + 1));
  map_bytes_ = (budget_ / 64 + 1) * sizeof(uint64_t);
  starts_ = static_cast<uint64_t*>(Reserve(map_bytes_));
  if (budget_) free_.push_back({0, budget_});
}

Heap::~Heap() {
  munmap(base_, budget_ + 1);
  munmap(starts_, map_bytes_);
}

uint32_t Heap::LargestFreeBlock() const {
  uint32_t largest = 0;
  for (const Span& s : free_) largest = std::max(largest, s.size);
  return largest;
}

uint32_t Heap::NextBit(const uint64_t* map, uint32_t from, uint32_t to) const {
  uint32_t i = from;
  while (i < to) {
    uint64_t word = map[i >> 6] >> (i & 63);
    if (word) return std::min(to, i + static_cast<uint32_t>(std::countr_zero(word)));
    i = (i | 63) + 1;
  }
  return to;
}

void* Heap::TryGet(uint32_t size) {
  if (size == 0 || size > kMaxBlock) return nullptr;
  for (size_t i = 0; i < free_.size(); ++i) {
    Span& s = free_[i];
    if (s.size < size) continue;
    uint32_t offset = s.offset;
    s.offset += size;
    s.size -= size;
    if (s.size == 0) free_.erase(free_.begin() + static_cast<long>(i));
    free_total_ -= size;
    Flip(starts_, offset);
    return base_ + offset;
  }
  return nullptr;
}

bool Heap::Release(void* block, uint32_t size) {
  auto* p = static_cast<uint8_t*>(block);
  if (size == 0 || p < base_ || p >= base_ + budget_) return false;
  auto offset = static_cast<uint32_t>(p - base_);
  if (size > budget_ - offset || !Bit(starts_, offset)) return false;
  // The free span after the block, if any.
  auto next = std::lower_bound(free_.begin(), free_.end(), offset,
                               [](const Span& s, uint32_t o) { return s.offset < o; });
  // The block ends at `end` when nothing else begins before it and something begins there: the
  // next block, the next free span or the budget's end.
  const uint32_t end = offset + size;
  const uint32_t free_from = next == free_.end() ? budget_ : next->offset;
  if (free_from < end || NextBit(starts_, offset + 1, end) != end) return false;
  if (end != free_from && end != budget_ && !Bit(starts_, end)) return false;
  Flip(starts_, offset);
  free_total_ += size;
  bool joins_prev = next != free_.begin() && (next - 1)->offset + (next - 1)->size == offset;
  bool joins_next = next != free_.end() && offset + size == next->offset;
  if (joins_prev && joins_next) {
    (next - 1)->size += size + next->size;
    free_.erase(next);
  } else if (joins_prev) {
    (next - 1)->size += size;
  } else if (joins_next) {
    next->offset = offset;
    next->size += size;
  } else {
    free_.insert(next, Span{offset, size});
  }
  return true;
}

}  // namespace vorn
