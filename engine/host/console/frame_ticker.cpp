// The frame ticker's thread and the watch over the program's reads.
#include "engine/host/console/frame_ticker.h"

#include <signal.h>

#include <chrono>

#include "engine/cells/screen.h"
#include "engine/dos/machine.h"
#include "engine/host/posix/signal_actions.h"

namespace vorn {
namespace {

// Large enough for a drawing and a look at the keyboard, small enough to be had under a tight
// address-space limit.
constexpr size_t kStackBytes = 128 * 1024;

posix::SavedAction g_previous_urgent;

void OnUrgent(int) {}

}  // namespace

FrameTicker::FrameTicker(Machine& machine, bool raise_draw_due)
    : machine_(machine), raise_draw_due_(raise_draw_due) {
  // No SA_RESTART: the read it reaches gives EINTR.
  posix::InstallAction(g_previous_urgent, SIGURG, OnUrgent, 0);

  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return;
  const size_t least = PTHREAD_STACK_MIN;
  pthread_attr_setstacksize(&attr, kStackBytes < least ? least : kStackBytes);
  // The thread takes no signals: the program's own thread handles them all.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  running_ = pthread_create(&thread_, &attr, Main, this) == 0;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  pthread_attr_destroy(&attr);
}

FrameTicker::~FrameTicker() {
  if (running_) {
    {
      std::lock_guard<std::mutex> lock(stop_mutex_);
      stopping_ = true;
    }
    stop_wake_.notify_one();
    pthread_join(thread_, nullptr);
  }
  posix::RestoreAction(g_previous_urgent);
}

void* FrameTicker::Main(void* self) {
  static_cast<FrameTicker*>(self)->Run();
  return nullptr;
}

void FrameTicker::Run() {
  auto next = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> lock(stop_mutex_);
  for (uint64_t tick = 1;; ++tick) {
    next += std::chrono::milliseconds(kFrameIntervalMs);
    if (stop_wake_.wait_until(lock, next, [this] { return stopping_; })) return;
    lock.unlock();
    Tick(tick);
    lock.lock();
  }
}

void FrameTicker::Tick(uint64_t tick) {
  ticks_.store(tick, std::memory_order_relaxed);
  if (raise_draw_due_) Screen::draw_due.store(true, std::memory_order_relaxed);
  // A read that began before the last tick has waited at least a frame interval.
  if (state_.load(std::memory_order_acquire) != kReading ||
      read_begun_.load(std::memory_order_relaxed) + 2 > tick) {
    return;
  }
  std::lock_guard<std::mutex> lock(watch_mutex_);
  int reading = kReading;
  if (!state_.compare_exchange_strong(reading, kWatched, std::memory_order_acquire)) return;
  machine_.display->DrawWaiting();
  if (read_keys_.load(std::memory_order_relaxed) &&
      (key_met_.load(std::memory_order_relaxed) || machine_.keyboard->KeyWaiting())) {
    key_met_.store(true, std::memory_order_relaxed);
    pthread_kill(reader_.load(std::memory_order_relaxed), SIGURG);
  }
  state_.store(kReading, std::memory_order_release);
}

void FrameTicker::BeginRead(bool keys) {
  reader_.store(pthread_self(), std::memory_order_relaxed);
  read_keys_.store(keys, std::memory_order_relaxed);
  key_met_.store(false, std::memory_order_relaxed);
  read_begun_.store(ticks_.load(std::memory_order_relaxed), std::memory_order_relaxed);
  state_.store(kReading, std::memory_order_release);
}

bool FrameTicker::EndRead() {
  int reading = kReading;
  while (!state_.compare_exchange_strong(reading, kIdle, std::memory_order_acquire)) {
    // The ticker is at work on this read: it lets go of the screen and keyboard first.
    std::lock_guard<std::mutex> lock(watch_mutex_);
    reading = kReading;
  }
  return key_met_.load(std::memory_order_relaxed);
}

}  // namespace vorn
