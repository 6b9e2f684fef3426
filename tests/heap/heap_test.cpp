// The DOS heap: exact accounting, first-fit placement with fragmentation, the largest free
// block, the 65535-byte limit, the fatal errors 203 and 204 of the heap API, and a heap under
// the host's memory limits.
#include "engine/dos/heap.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/dos/program.h"
#include "engine/dos/system.h"
#include "engine/testing/test_machine.h"

namespace vorn {
namespace {

TEST(HeapTest, AFreshHeapIsOneFreeBlockOfTheWholeBudget) {
  Heap heap(573440);
  EXPECT_EQ(heap.FreeMemory(), 573440u);
  EXPECT_EQ(heap.LargestFreeBlock(), 573440u);
}

TEST(HeapTest, AccountsEveryByteAndTracksFragmentation) {
  Heap heap(10000);
  void* a = heap.TryGet(1000);
  void* b = heap.TryGet(2000);
  void* c = heap.TryGet(3000);
  void* d = heap.TryGet(1000);
  ASSERT_TRUE(a && b && c && d);
  EXPECT_EQ(heap.FreeMemory(), 3000u);
  EXPECT_EQ(heap.LargestFreeBlock(), 3000u);

  ASSERT_TRUE(heap.Release(b, 2000));  // a hole between a and c
  EXPECT_EQ(heap.FreeMemory(), 5000u);
  EXPECT_EQ(heap.LargestFreeBlock(), 3000u);
  ASSERT_TRUE(heap.Release(c, 3000));  // joins the hole: 5000 in one piece
  EXPECT_EQ(heap.LargestFreeBlock(), 5000u);
  ASSERT_TRUE(heap.Release(a, 1000));  // and the start: 6000
  EXPECT_EQ(heap.LargestFreeBlock(), 6000u);
  EXPECT_EQ(heap.FreeMemory(), 9000u);
  ASSERT_TRUE(heap.Release(d, 1000));  // all of it again
  EXPECT_EQ(heap.LargestFreeBlock(), 10000u);
  EXPECT_EQ(heap.FreeMemory(), 10000u);
}

TEST(HeapTest, PlacesFirstFitAndReusesHoles) {
  Heap heap(10000);
  auto* a = static_cast<uint8_t*>(heap.TryGet(100));
  auto* b = static_cast<uint8_t*>(heap.TryGet(100));
  auto* c = static_cast<uint8_t*>(heap.TryGet(100));
  EXPECT_EQ(b, a + 100);
  EXPECT_EQ(c, b + 100);
  ASSERT_TRUE(heap.Release(b, 100));
  EXPECT_EQ(heap.TryGet(150), c + 100);  // does not fit the hole
  EXPECT_EQ(heap.TryGet(60), b);         // fits it
  EXPECT_EQ(heap.TryGet(40), b + 60);    // fills it
  std::memset(a, 1, 100);                // the memory is usable
  std::memset(c, 2, 100);
  EXPECT_EQ(a[99], 1);
}

TEST(HeapTest, RefusesReleasesOfAnythingButALiveBlockOfItsSize) {
  Heap heap(10000);
  auto* a = static_cast<uint8_t*>(heap.TryGet(100));
  auto* b = static_cast<uint8_t*>(heap.TryGet(100));
  uint8_t outside = 0;
  struct Case {
    const char* what;
    void* block;
    uint32_t size;
  } cases[] = {
      {"smaller size", a, 99},
      {"larger size", a, 101},
      {"the last block, smaller", b, 99},
      {"the last block, into the free space", b, 101},
      {"two blocks as one", a, 200},
      {"inside a block", a + 10, 90},
      {"zero size", a, 0},
      {"null", nullptr, 100},
      {"outside the heap", &outside, 1},
      {"past the budget", a + 9990, 100},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(heap.Release(c.block, c.size)) << c.what;
    EXPECT_EQ(heap.FreeMemory(), 9800u) << c.what;
  }
  EXPECT_TRUE(heap.Release(b, 100));
  EXPECT_FALSE(heap.Release(b, 100));  // not live any more
  EXPECT_TRUE(heap.Release(a, 100));
  EXPECT_EQ(heap.FreeMemory(), 10000u);
}

TEST(HeapTest, ABlockEndsAtAHoleAndAtTheEndOfTheBudget) {
  Heap heap(300);
  auto* a = static_cast<uint8_t*>(heap.TryGet(100));
  auto* b = static_cast<uint8_t*>(heap.TryGet(100));
  auto* c = static_cast<uint8_t*>(heap.TryGet(100));
  ASSERT_TRUE(heap.Release(b, 100));
  EXPECT_FALSE(heap.Release(a, 150));  // into the hole
  EXPECT_FALSE(heap.Release(a, 99));
  EXPECT_FALSE(heap.Release(c, 99));  // short of the budget's end
  EXPECT_EQ(heap.FreeMemory(), 100u);
  EXPECT_TRUE(heap.Release(c, 100));
  EXPECT_TRUE(heap.Release(a, 100));
  EXPECT_EQ(heap.LargestFreeBlock(), 300u);
}

// Random requests and releases, right and wrong, against a plain record of the live blocks.
// A release that names a size reaching into the next block is refused wherever in a word, or
// in the run of words after its first, that block begins.
TEST(HeapTest, AReleaseTooLongFindsTheNextBlockWhereverItBegins) {
  for (uint32_t size = 1; size <= 1300; ++size) {
    Heap heap(4000);
    void* a = heap.TryGet(size);
    ASSERT_NE(heap.TryGet(10), nullptr);
    EXPECT_FALSE(heap.Release(a, size + 1)) << size;
    EXPECT_FALSE(heap.Release(a, size + 10)) << size;
    EXPECT_TRUE(heap.Release(a, size)) << size;
  }
}

// The same for large blocks, whose next block begins thousands of words of the map after their
// start: before, at and after each 4096 bytes (a word of the map's own map), from starts moved
// by a block before them; and a block freed and taken again inside the span looked through.
TEST(HeapTest, AReleaseTooLongFindsTheNextBlockPastLargeBlocks) {
  for (uint32_t before : {0u, 1u, 63u, 64u, 4000u, 4095u, 4096u, 4097u}) {
    for (uint32_t size : {4031u, 4032u, 4033u, 4095u, 4096u, 4097u, 8191u, 8193u, 65534u, 65535u}) {
      Heap heap(300000);
      if (before) {
        ASSERT_NE(heap.TryGet(before), nullptr);
      }
      void* a = heap.TryGet(size);
      void* next = heap.TryGet(10);
      ASSERT_NE(next, nullptr);
      EXPECT_FALSE(heap.Release(a, size + 1)) << before << " " << size;
      EXPECT_FALSE(heap.Release(a, size + 10)) << before << " " << size;
      ASSERT_TRUE(heap.Release(a, size)) << before << " " << size;
      // The block taken again where `a` was, its start cleared and set again.
      a = heap.TryGet(size);
      EXPECT_FALSE(heap.Release(a, size + 1)) << before << " " << size;
      ASSERT_TRUE(heap.Release(next, 10));
      EXPECT_TRUE(heap.Release(a, size)) << before << " " << size;
    }
  }
}

TEST(HeapTest, AgreesWithARecordOfLiveBlocksOnRandomUse) {
  constexpr uint32_t kBudget = 20000;
  Heap heap(kBudget);
  std::map<uint32_t, uint32_t> live;  // offset -> size
  uint8_t* base = nullptr;
  std::mt19937 random(15);
  auto size_of = [&](uint32_t limit) { return 1 + random() % limit; };
  for (int step = 0; step < 20000; ++step) {
    if (live.empty() || random() % 2) {
      const uint32_t size = size_of(random() % 4 ? 40 : 3000);
      auto* p = static_cast<uint8_t*>(heap.TryGet(size));
      if (!p) continue;
      if (!base) base = p;  // the first block stands at the heap's start
      const auto offset = static_cast<uint32_t>(p - base);
      ASSERT_TRUE(live.emplace(offset, size).second);
    } else {
      auto it = live.begin();
      std::advance(it, random() % live.size());
      // A live block, or one byte beside its start, with its size or one byte off.
      const uint32_t shift = random() % 4 ? 1 : random() % 3;
      if (it->first + shift < 1) continue;
      const uint32_t offset = it->first + shift - 1;
      const uint32_t size = it->second + random() % 3 - 1;
      auto found = live.find(offset);
      const bool right = found != live.end() && found->second == size;
      ASSERT_EQ(heap.Release(base + offset, size), right) << offset << " " << size;
      if (right) live.erase(found);
    }
    uint32_t used = 0, largest = 0, from = 0;
    for (auto [offset, size] : live) {
      used += size;
      largest = std::max(largest, offset - from);
      from = offset + size;
    }
    largest = std::max(largest, kBudget - from);
    ASSERT_EQ(heap.FreeMemory(), kBudget - used);
    ASSERT_EQ(heap.LargestFreeBlock(), largest);
  }
}

TEST(HeapTest, BlocksAreAtMost65535BytesAndNeverMoreThanIsFree) {
  Heap heap(100000);
  EXPECT_EQ(heap.TryGet(0), nullptr);
  EXPECT_EQ(heap.TryGet(65536), nullptr);
  EXPECT_NE(heap.TryGet(65535), nullptr);
  EXPECT_EQ(heap.TryGet(65535), nullptr);  // 34465 left
  EXPECT_EQ(heap.FreeMemory(), 34465u);
  EXPECT_NE(heap.TryGet(34465), nullptr);
  EXPECT_EQ(heap.FreeMemory(), 0u);
  EXPECT_EQ(heap.LargestFreeBlock(), 0u);
  EXPECT_EQ(heap.TryGet(1), nullptr);
}

TEST(HeapTest, TheProtectedModeBudgetHoldsManyBlocks) {
  Heap heap(kProtectedModeHeapBytes);
  std::vector<void*> blocks;
  while (void* b = heap.TryGet(65535)) blocks.push_back(b);
  EXPECT_EQ(blocks.size(), kProtectedModeHeapBytes / 65535);
  EXPECT_EQ(heap.FreeMemory(), kProtectedModeHeapBytes % 65535);
  for (void* b : blocks) ASSERT_TRUE(heap.Release(b, 65535));
  EXPECT_EQ(heap.LargestFreeBlock(), kProtectedModeHeapBytes);
}

// The kB that a field of /proc/self/status gives ("VmSize", "VmData").
uint64_t StatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, field.size() + 1, field + ":") == 0) {
      return std::stoull(line.substr(field.size() + 1)) * 1024;
    }
  }
  return 0;
}

// Runs `check` in a child process and gives its exit code; -1 when a signal ended it. The
// limits the checks lower stay in the child.
int InChild(int (*check)()) {
  const pid_t pid = fork();
  if (pid == 0) _exit(check());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void Lower(int resource, uint64_t bytes) {
  rlimit limit;
  getrlimit(resource, &limit);
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  setrlimit(resource, &limit);
}

// Every block the heap gives, filled: no page of it may fail when touched. The number of bytes
// given, which must then be all but less than a block of what the heap has.
uint64_t FillWholly(Heap& heap, std::vector<void*>& blocks) {
  uint64_t given = 0;
  while (void* b = heap.TryGet(65535)) {
    std::memset(b, 0x5A, 65535);
    blocks.push_back(b);
    given += 65535;
  }
  return given;
}

// Under an address-space limit that cannot hold the whole budget the heap has as much as
// leaves room beside it, and all of that is usable.
int HeapUnderAnAddressSpaceLimit() {
  std::vector<void*> blocks;
  blocks.reserve(kProtectedModeHeapBytes / 65535);
  Lower(RLIMIT_AS, StatusBytes("VmSize") + (160u << 20));
  Heap heap(kProtectedModeHeapBytes);
  if (heap.Budget() >= kProtectedModeHeapBytes || heap.Budget() < (64u << 20)) return 1;
  if (heap.FreeMemory() != heap.Budget() || heap.LargestFreeBlock() != heap.Budget()) return 2;
  const uint64_t given = FillWholly(heap, blocks);
  if (given + 65535 <= heap.Budget() || heap.FreeMemory() != heap.Budget() - given) return 3;
  return 0;
}

// Under a data-size limit lowered after the heap was made, the pages that blocks reach cannot
// all be committed: the heap stops growing where they end, its figures say so, and it still
// serves what it holds.
int HeapThatCannotGrow() {
  std::vector<void*> blocks;
  blocks.reserve(1024);
  Heap heap(64u << 20);
  if (heap.Budget() != (64u << 20)) return 1;
  Lower(RLIMIT_DATA, StatusBytes("VmData") + (8u << 20));
  const uint64_t given = FillWholly(heap, blocks);
  const uint32_t budget = heap.Budget();
  if (given < (2u << 20) || given > (8u << 20) || budget % (1u << 20) != 0) return 2;
  if (given + 65535 <= budget || heap.FreeMemory() != budget - given) return 3;
  if (heap.LargestFreeBlock() >= 65535) return 4;
  for (void* b : blocks) {
    if (!heap.Release(b, 65535)) return 5;
  }
  if (heap.FreeMemory() != budget || heap.LargestFreeBlock() != budget) return 6;
  if (FillWholly(heap, blocks) != given) return 7;
  return 0;
}

TEST(HeapTest, HasWhatTheHostsLimitsLeaveAndNeverFailsWhenTouched) {
  EXPECT_EQ(InChild(HeapUnderAnAddressSpaceLimit), 0);
  EXPECT_EQ(InChild(HeapThatCannotGrow), 0);
}

// The heap API of a running program: failures end the program with their runtime error.
void GetTooMuch() {
  for (;;) GetBlock(60000);
}
void ReleaseWithWrongSize() {
  FreeBlock(GetBlock(100), 50);
}
void ReleaseNonBlock() {
  static char not_a_block[8];
  FreeBlock(not_a_block, 8);
}
void AskTooLarge() {
  GetBlock(65536);
}
void TryWithoutStopping() {
  void* a = TryGetBlock(60000);
  void* b = TryGetBlock(60000);  // the 100000-byte heap cannot meet it
  if (!a || b || FreeMemory() != 40000 || LargestFreeBlock() != 40000) ExitProgram(9);
  FreeBlock(a, 60000);
  if (FreeMemory() != 100000) ExitProgram(8);
}

TEST(HeapProgramTest, FailuresStopTheProgramWithTheirCode) {
  struct Case {
    const char* what;
    void (*main)();
    int code;
  } cases[] = {
      {"exhausted", GetTooMuch, 203},
      {"too large", AskTooLarge, 203},
      {"wrong size", ReleaseWithWrongSize, 204},
      {"not a block", ReleaseNonBlock, 204},
      {"asked without stopping", TryWithoutStopping, 0},
  };
  for (const Case& c : cases) {
    TestMachine tm(25, 100000);
    EXPECT_EQ(tm.Run(Program{"HEAP", 100000, {}, c.main}), c.code) << c.what;
    std::string expected = c.code ? "Runtime error " + std::to_string(c.code) + "\n" : "";
    EXPECT_EQ(tm.PlainText(), expected) << c.what;
  }
}

}  // namespace
}  // namespace vorn
