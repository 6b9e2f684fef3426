// The DOS heap: a fixed budget of bytes with exact accounting. Blocks are at most 65535 bytes,
// placed first-fit in one address space, so that fragmentation and the largest free block
// behave as on a real-mode heap. A request that cannot be met stops the program (203), a
// release of something that is not a live block of that size too (204). As a DOS program
// under a DPMI host gets the memory the host can give, the heap has its whole budget only
// where the host's limits leave room for it, and it stops growing where the host cannot
// commit the pages that blocks reach.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {
namespace posix {
class PageFiller;
}

class Heap {
 public:
  static constexpr uint32_t kMaxBlock = 65535;

  // A heap of `budget_bytes`, or of less when the address space or the memory limits of the
  // process cannot hold that many together with the program's own memory beside the heap.
  explicit Heap(uint32_t budget_bytes);
  ~Heap();
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;

  // The bytes the heap has: its budget as reserved, cut to the pages it holds once the host
  // could not commit more.
  uint32_t Budget() const { return budget_; }
  uint32_t FreeMemory() const { return free_total_; }
  uint32_t LargestFreeBlock() const;

  // nullptr when the request cannot be met (or is 0 or over kMaxBlock).
  void* TryGet(uint32_t size);
  // false when `block` is not a live block of exactly `size` bytes.
  bool Release(void* block, uint32_t size);

 private:
  struct Span {
    uint32_t offset;
    uint32_t size;
  };
  // Makes the pages of blocks up to `end` usable (and of their bits in the map), a grain at a
  // time; false when the host cannot commit them. Once the heap has grown past a few grains, the
  // grain after them is filled ahead meanwhile.
  bool Commit(uint32_t end);
  // The heap ends where its usable pages end: the free space past them is given up.
  void StopGrowing();

  uint32_t budget_;
  uint32_t free_total_;
  uint8_t* base_;
  size_t reserved_;         // bytes of the range at base_
  uint32_t committed_ = 0;  // [base_, base_ + committed_) is usable
  size_t map_committed_ = 0;
  size_t words_committed_ = 0;
  std::unique_ptr<posix::PageFiller> filler_;  // ends before the range is given back
  bool Bit(const uint64_t* map, uint32_t i) const { return (map[i >> 6] >> (i & 63)) & 1; }
  // Flips the start bit of the block at `offset`, and keeps `start_words_` in step.
  void FlipStart(uint32_t offset);
  // The first block start in [from, to), or `to`.
  uint32_t NextStart(uint32_t from, uint32_t to) const;

  std::vector<Span> free_;  // sorted by offset, never adjacent
  // Live blocks, without a host allocation per block: a bit at each block's first byte. The
  // heap is all live blocks and free spans, so a live block ends where the next block, the
  // next free span or the budget begins. Reserved and committed like the heap itself, so only
  // the pages in use cost memory: one bit per byte in use.
  uint64_t* starts_;
  size_t map_bytes_;
  // A bit for each word of `starts_`, set while that word has a block start in it: a release
  // looks for starts inside its block through a sixty-fourth of the words (16 for the largest
  // block instead of 1024). Reserved and committed like `starts_`.
  uint64_t* start_words_;
  size_t words_bytes_;
};

}  // namespace vorn
