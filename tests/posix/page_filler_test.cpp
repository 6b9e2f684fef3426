// The page filler: ranges asked for become usable and filled, the program making the same pages
// usable and writing them while the thread fills them loses nothing, a filler ended while it
// fills lets its reservation go, and under a memory limit nothing is filled ahead.
#include "engine/host/posix/page_filler.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstring>
#include <thread>

#include "engine/host/posix/address_space.h"

namespace vorn::posix {
namespace {

constexpr size_t kGrain = 1 << 20;

// A reservation of `grains` grains, given back at the end.
struct Reservation {
  explicit Reservation(size_t grains) : bytes(grains * kGrain) {
    base = static_cast<uint8_t*>(Reserve(bytes));
  }
  ~Reservation() { Release(base, bytes); }
  size_t bytes;
  uint8_t* base;
};

// Waits until the filler has done [from, to): a state, not a time.
void WaitFilled(PageFiller& filler, size_t from, size_t to) {
  while (!filler.Filled(from, to)) std::this_thread::yield();
}

bool Unlimited() {
  struct rlimit as {}, data {};
  return getrlimit(RLIMIT_AS, &as) == 0 && getrlimit(RLIMIT_DATA, &data) == 0 &&
         as.rlim_cur == RLIM_INFINITY && data.rlim_cur == RLIM_INFINITY;
}

TEST(PageFiller, ARangeAskedForBecomesUsableAndZero) {
  if (!Unlimited()) GTEST_SKIP() << "the process has a memory limit: nothing is filled ahead";
  Reservation r(4);
  ASSERT_NE(r.base, nullptr);
  PageFiller filler(r.base);
  EXPECT_FALSE(filler.Filled(kGrain, 2 * kGrain));
  filler.Ask(kGrain, 3 * kGrain);
  WaitFilled(filler, kGrain, 3 * kGrain);
  EXPECT_TRUE(filler.Filled(2 * kGrain, 3 * kGrain));
  EXPECT_FALSE(filler.Filled(0, kGrain));
  for (size_t i = kGrain; i < 3 * kGrain; i += 4096) {
    ASSERT_EQ(r.base[i], 0) << i;
    r.base[i] = 1;
  }
}

// The program makes each grain usable and writes it while the thread may still be filling it,
// and asks for the next one, as the heap does: every byte written stays as written.
TEST(PageFiller, PagesTheProgramWritesWhileTheyAreFilledKeepWhatItWrote) {
  if (!Unlimited()) GTEST_SKIP() << "the process has a memory limit: nothing is filled ahead";
  constexpr size_t kGrains = 64;
  Reservation r(kGrains);
  ASSERT_NE(r.base, nullptr);
  {
    PageFiller filler(r.base);
    for (size_t g = 0; g < kGrains; ++g) {
      uint8_t* grain = r.base + g * kGrain;
      if (!filler.Filled(g * kGrain, (g + 1) * kGrain)) {
        ASSERT_TRUE(MakeUsable(grain, kGrain, g % 2 == 0));
      }
      if (g + 1 < kGrains) filler.Ask((g + 1) * kGrain, (g + 2) * kGrain);
      std::memset(grain, static_cast<int>(g + 1), kGrain);
    }
  }
  for (size_t g = 0; g < kGrains; ++g) {
    for (size_t i = 0; i < kGrain; i += 512) {
      ASSERT_EQ(r.base[g * kGrain + i], static_cast<uint8_t>(g + 1)) << g << " " << i;
    }
  }
}

TEST(PageFiller, AFillerEndedWhileItFillsLetsItsReservationGo) {
  for (int round = 0; round < 20; ++round) {
    Reservation r(8);
    ASSERT_NE(r.base, nullptr);
    PageFiller filler(r.base);
    filler.Ask(0, r.bytes);
  }
}

TEST(PageFiller, UnderAMemoryLimitNothingIsFilledAhead) {
  struct rlimit before {};
  ASSERT_EQ(getrlimit(RLIMIT_DATA, &before), 0);
  if (before.rlim_max != RLIM_INFINITY || !Unlimited()) GTEST_SKIP() << "a limit is set already";
  struct rlimit limited = before;
  limited.rlim_cur = rlim_t{1} << 40;
  ASSERT_EQ(setrlimit(RLIMIT_DATA, &limited), 0);
  Reservation r(2);
  {
    PageFiller filler(r.base);
    filler.Ask(0, kGrain);
    EXPECT_FALSE(filler.Filled(0, kGrain));
  }
  ASSERT_EQ(setrlimit(RLIMIT_DATA, &before), 0);
}

}  // namespace
}  // namespace vorn::posix
