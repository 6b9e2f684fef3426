// The DOS heap: first-fit blocks in one reserved address range, with exact accounting.
#include "engine/dos/heap.h"

#include <algorithm>
#include <bit>

#include "engine/host/posix/address_space.h"
#include "engine/host/posix/page_filler.h"

namespace vorn {
namespace {

// Pages become usable a grain at a time: few calls, and never more than a grain unused.
constexpr uint32_t kCommitGrain = 1 << 20;
// A heap that has grown this far is being loaded with many blocks: from here on the grain after
// the one committed is filled ahead. A smaller one is done before a thread would pay for itself.
constexpr uint32_t kFillAheadFrom = 8 * kCommitGrain;
// Budgets that do not fit whole are sized to this grain.
constexpr uint64_t kBudgetGrain = 1 << 16;

size_t RoundUp(size_t n, size_t to) {
  return (n + to - 1) / to * to;
}

// The map of block starts: a bit per byte, and one word more for the bit at the budget's end.
size_t MapBytes(uint64_t budget) {
  return (budget / 64 + 1) * sizeof(uint64_t);
}

// The map of the map's words that hold a start: a bit per word of it.
size_t WordsBytes(uint64_t budget) {
  return MapBytes(MapBytes(budget) / sizeof(uint64_t));
}

// The program's own memory beside the heap that does not grow with it (file buffers, a batch of
// lines read ahead, a thread's stack, the C library's own), for a program that asks for a large
// heap: a thirty-second of what it asks for, at most 2 MiB. A real-mode program's is a few KB.
uint64_t OwnMemoryBytes(uint32_t wanted) {
  return std::min<uint64_t>(wanted / 32, 2 << 20);
}

// The budget a heap that wants `wanted` bytes gets: all of them when the heap, its map, as much
// again and the program's fixed share can be had, the second part being for the program's
// memory that grows with the heap's (the indexes of the lines it holds, which for short lines
// take about as much as the lines); otherwise the most that leaves those shares, to a grain. Where not even the fixed share is left, it is halved until a heap fits
// beside it: a program in so little memory needs less than that share.
uint32_t GrantedBudget(uint32_t wanted) {
  auto largest = [wanted](uint64_t own) {
    auto fits = [own](uint64_t budget) {
      return posix::CanMap(budget + 1 + MapBytes(budget) + budget + own);
    };
    if (fits(wanted)) return uint64_t{wanted};
    uint64_t low = 0, high = wanted / kBudgetGrain + 1;  // in grains: low fits, high does not
    while (high - low > 1) {
      const uint64_t middle = low + (high - low) / 2;
      (fits(middle * kBudgetGrain) ? low : high) = middle;
    }
    return low * kBudgetGrain;
  };
  uint64_t own = OwnMemoryBytes(wanted);
  uint64_t budget = largest(own);
  while (budget == 0 && own > kBudgetGrain) budget = largest(own /= 2);
  return static_cast<uint32_t>(budget);
}

}  // namespace

Heap::Heap(uint32_t budget_bytes) : budget_(GrantedBudget(budget_bytes)) {
  reserved_ = budget_ + size_t{1};
  map_bytes_ = MapBytes(budget_);
  base_ = static_cast<uint8_t*>(posix::Reserve(reserved_));
  starts_ = static_cast<uint64_t*>(posix::Reserve(map_bytes_));
  words_bytes_ = WordsBytes(budget_);
  start_words_ = static_cast<uint64_t*>(posix::Reserve(words_bytes_));
  // The address space went between sizing and reserving: no heap.
  if (!base_ || !starts_ || !start_words_) {
    budget_ = 0;
  }
  if (budget_ > kFillAheadFrom) filler_ = std::make_unique<posix::PageFiller>(base_);
  free_total_ = budget_;
  if (budget_) free_.push_back({0, budget_});
}

Heap::~Heap() {
  filler_.reset();
  if (base_) posix::Release(base_, reserved_);
  if (starts_) posix::Release(starts_, map_bytes_);
  if (start_words_) posix::Release(start_words_, words_bytes_);
}

bool Heap::Commit(uint32_t end) {
  const auto to = static_cast<uint32_t>(std::min<size_t>(RoundUp(end, kCommitGrain), budget_));
  // Past the first grain (which a small program never leaves, and where it takes only the
  // pages it touches) a grain's pages are filled at once, in one call instead of a fault per
  // page as the blocks placed in it are first written; and in a heap grown past a few grains the
  // next grain is filled ahead, so that the blocks placed in it find its pages ready. The maps'
  // pages are filled with the grain: a bit is flipped by reading its word and writing it back,
  // and a page first read holds no memory of its own yet, so its first write would fault again
  // and copy it, stopping every processor the program runs on to forget the old mapping.
  const bool fill = committed_ >= kCommitGrain;
  // Makes a map's pages usable from `*committed` to `to` bytes (its size at most).
  auto grow_map = [fill](uint64_t* map, size_t* committed, size_t to, size_t size) {
    to = std::min(RoundUp(to, posix::PageBytes()), size);
    if (to <= *committed) return true;
    if (!posix::MakeUsable(reinterpret_cast<uint8_t*>(map) + *committed, to - *committed, fill)) {
      return false;
    }
    *committed = to;
    return true;
  };
  if (!grow_map(starts_, &map_committed_, MapBytes(to), map_bytes_) ||
      !grow_map(start_words_, &words_committed_, WordsBytes(to), words_bytes_)) {
    return false;
  }
  const bool ahead = filler_ && committed_ >= kFillAheadFrom;
  if (!(ahead && filler_->Filled(committed_, to)) &&
      !posix::MakeUsable(base_ + committed_, to - committed_, fill)) {
    return false;
  }
  committed_ = to;
  if (filler_ && to >= kFillAheadFrom) {
    filler_->Ask(to, std::min<size_t>(size_t{to} + kCommitGrain, budget_));
  }
  return true;
}

void Heap::StopGrowing() {
  budget_ = committed_;
  while (!free_.empty() && free_.back().offset >= budget_) {
    free_total_ -= free_.back().size;
    free_.pop_back();
  }
  if (!free_.empty() && free_.back().offset + free_.back().size > budget_) {
    const uint32_t cut = free_.back().offset + free_.back().size - budget_;
    free_.back().size -= cut;
    free_total_ -= cut;
  }
}

uint32_t Heap::LargestFreeBlock() const {
  uint32_t largest = 0;
  for (const Span& s : free_) largest = std::max(largest, s.size);
  return largest;
}

void Heap::FlipStart(uint32_t offset) {
  const uint32_t w = offset >> 6;
  starts_[w] ^= uint64_t{1} << (offset & 63);
  const uint64_t word_bit = uint64_t{1} << (w & 63);
  if (starts_[w]) {
    start_words_[w >> 6] |= word_bit;
  } else {
    start_words_[w >> 6] &= ~word_bit;
  }
}

uint32_t Heap::NextStart(uint32_t from, uint32_t to) const {
  if (from >= to) return to;
  const uint32_t w = from >> 6;
  if (uint64_t word = starts_[w] >> (from & 63)) {
    return std::min(to, from + static_cast<uint32_t>(std::countr_zero(word)));
  }
  // The words after the first that hold a start, up to the one holding `to - 1`; a start past
  // `to` in that last word counts as `to`.
  const uint32_t first = w + 1, end = ((to - 1) >> 6) + 1;
  for (uint32_t s = first >> 6; first < end && s <= (end - 1) >> 6; ++s) {
    uint64_t busy = start_words_[s];
    if (s == first >> 6) busy &= ~uint64_t{0} << (first & 63);
    if (!busy) continue;
    const uint32_t word = s * 64 + static_cast<uint32_t>(std::countr_zero(busy));
    if (word >= end) return to;
    return std::min(to, word * 64 + static_cast<uint32_t>(std::countr_zero(starts_[word])));
  }
  return to;
}

void* Heap::TryGet(uint32_t size) {
  if (size == 0 || size > kMaxBlock) return nullptr;
  for (size_t i = 0; i < free_.size(); ++i) {
    Span& s = free_[i];
    if (s.size < size) continue;
    uint32_t offset = s.offset;
    if (offset + size > committed_ && !Commit(offset + size)) {
      StopGrowing();
      return TryGet(size);  // from the spans that are left, all of them usable
    }
    s.offset += size;
    s.size -= size;
    if (s.size == 0) free_.erase(free_.begin() + static_cast<long>(i));
    free_total_ -= size;
    FlipStart(offset);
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
  if (free_from < end || NextStart(offset + 1, end) != end) return false;
  if (end != free_from && end != budget_ && !Bit(starts_, end)) return false;
  FlipStart(offset);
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
