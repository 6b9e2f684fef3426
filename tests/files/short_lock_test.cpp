// The read-ahead pool's lock under stress: threads that take it with lock() and one that takes
// it with LockFirst() (as the walk does) never hold it together and lose no update, whether they
// win it while watching it or after sleeping on it.
#include "engine/host/search/short_lock.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace vorn {
namespace {

struct Shared {
  ShortLock lock;
  std::atomic<int> holders{0};
  std::atomic<bool> overlapped{false};
  uint64_t count = 0;  // changed only with the lock held, not atomic on purpose
};

// Holds the lock `rounds` times, now and then for long enough that the others go to sleep.
void Work(Shared& s, int rounds, bool first) {
  for (int i = 0; i < rounds; ++i) {
    if (first) {
      s.lock.LockFirst();
    } else {
      s.lock.lock();
    }
    if (s.holders.fetch_add(1, std::memory_order_relaxed) != 0) s.overlapped = true;
    const uint64_t seen = s.count;
    if (i % 97 == 0) sched_yield();
    s.count = seen + 1;
    s.holders.fetch_sub(1, std::memory_order_relaxed);
    s.lock.unlock();
  }
}

TEST(ShortLock, ThreadsAndTheWalkNeverHoldItTogetherAndLoseNoUpdate) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  Shared s;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(Work, std::ref(s), kRounds, t == 0);
  for (std::thread& t : threads) t.join();
  EXPECT_FALSE(s.overlapped);
  EXPECT_EQ(s.count, uint64_t{kThreads} * kRounds);
}

TEST(ShortLock, AWaiterAsleepOnTheLockIsWokenWhenItIsLetGo) {
  Shared s;
  s.lock.lock();
  std::atomic<bool> got{false};
  std::thread waiter([&] {
    s.lock.lock();
    got = true;
    s.lock.unlock();
  });
  // However long the waiter watches before it sleeps, only the unlock lets it in.
  for (int i = 0; i < 100 && !got; ++i) sched_yield();
  EXPECT_FALSE(got);
  s.lock.unlock();
  waiter.join();
  EXPECT_TRUE(got);
}

TEST(FutexWord, AWaitEndsWhenTheWordChangesAndIsWoken) {
  std::atomic<uint32_t> word{0};
  std::thread sleeper([&] {
    while (word.load() == 0) FutexWait(word, 0);
  });
  word.store(1);
  FutexWake(word, 1);
  sleeper.join();
  EXPECT_EQ(word.load(), 1u);
  // A wait on a word that no longer holds what was seen returns at once.
  FutexWait(word, 0);
}

}  // namespace
}  // namespace vorn
