// The read-ahead pool's lock and the futex words its threads sleep on. Any thread may take the
// lock; the walk takes it with LockFirst and then goes before the pool's threads. A futex word
// is waited on and woken by any thread; its meaning is its owner's.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

namespace vorn {

// One step of a busy wait, easy on the processor's other thread.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Sleeps while `word` holds `seen`, at most `timeout` when one is given (or until woken, or a
// signal, or for no reason: the caller looks at the word again).
void FutexWait(std::atomic<uint32_t>& word, uint32_t seen, const timespec* timeout = nullptr);
// Wakes up to `threads` threads asleep on `word`.
void FutexWake(std::atomic<uint32_t>& word, int threads);

// The pool's lock is held for a few hundred instructions at a time, and a thread that sleeps
// can wait milliseconds for a processor on a busy machine: a thread that finds the lock taken
// watches it for a while before it sleeps. Watching only reads the lock's word, so that the
// threads waiting do not take its cache line from the one holding it. The word is 0 when the
// lock is free, 1 when it is held and 2 when it is held and a thread may sleep on it. The walk,
// which all the pool's threads work for, goes first: while it waits, the others watch.
class ShortLock {
 public:
  ShortLock() = default;
  ShortLock(const ShortLock&) = delete;
  ShortLock& operator=(const ShortLock&) = delete;
  void lock() { Acquire(false); }
  void unlock() {
    if (word_.exchange(0, std::memory_order_release) == 2) Wake();
  }
  // lock(), for the walk.
  void LockFirst() {
    first_waits_.store(true, std::memory_order_relaxed);
    Acquire(true);
    first_waits_.store(false, std::memory_order_relaxed);
  }

 private:
  void Acquire(bool first) {
    for (int i = 0; i < kSpins; ++i) {
      uint32_t expected = 0;
      if (word_.load(std::memory_order_relaxed) == 0 &&
          (first || !first_waits_.load(std::memory_order_relaxed)) &&
          word_.compare_exchange_weak(expected, 1, std::memory_order_acquire,
                                      std::memory_order_relaxed)) {
        return;
      }
      CpuRelax();
    }
    while (word_.exchange(2, std::memory_order_acquire) != 0) FutexWait(word_, 2);
  }
  void Wake() { FutexWake(word_, 1); }
  static constexpr int kSpins = 4000;
  std::atomic<uint32_t> word_{0};
  std::atomic<bool> first_waits_{false};
};

}  // namespace vorn
