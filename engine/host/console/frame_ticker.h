// The frame ticker: a thread of the program's own that ticks about 30 times a second. It raises
// Screen::draw_due for a display that draws between the waits for keys, and it watches the
// program's thread while that is in a read which may wait: once such a read has not returned
// for a frame interval, every tick draws the screen and, for a read that a key may cut short,
// looks at the keyboard and, while a key waits, interrupts the read with SIGURG sent to the
// program's thread (a signal whose default is to be ignored, so that no signal a user may send
// changes its meaning; its handler does nothing and restarts no call). Sent again at every tick
// while the read has not returned, so that a signal that came just before the read began is
// never the last one.
//
// Who touches what: the ticker uses the machine's display and keyboard only while a watched read
// is under way, when the program's thread is blocked in the kernel and touches neither; it holds
// the watch lock all that time, and the program's thread leaves the read only through that lock,
// so it never meets the ticker at work. Outside a read the ticker only raises the flag.
//
// The thread takes no signals, starts with a small stack, and allocates nothing itself. When it
// cannot start (a tight address-space or process limit) the program runs without it: drawn at
// its waits for keys, its delays and its end, and a read that waits is not watched.
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vorn {

struct Machine;

class FrameTicker {
 public:
  static constexpr int kFrameIntervalMs = 33;

  // Starts the thread for `machine` (its display and keyboard, as they stand at each watched
  // tick). With `raise_draw_due`, each tick raises Screen::draw_due.
  FrameTicker(Machine& machine, bool raise_draw_due);
  ~FrameTicker();
  FrameTicker(const FrameTicker&) = delete;
  FrameTicker& operator=(const FrameTicker&) = delete;

  bool Running() const { return running_; }

  // Around one read on the program's thread; they cost a few atomic operations and no system
  // call. With `keys`, a key that waits while the read has not returned interrupts it.
  void BeginRead(bool keys);
  // True when the read was interrupted for a key that waits (the read then gave EINTR, or a
  // short count).
  bool EndRead();

 private:
  enum : int { kIdle, kReading, kWatched };
  static void* Main(void* self);
  void Run();
  void Tick(uint64_t tick);

  Machine& machine_;
  const bool raise_draw_due_;
  bool running_ = false;
  pthread_t thread_{};
  std::mutex stop_mutex_;
  std::condition_variable stop_wake_;
  bool stopping_ = false;

  std::atomic<uint64_t> ticks_{0};
  std::atomic<int> state_{kIdle};
  std::atomic<uint64_t> read_begun_{0};  // the tick count when the read began
  std::atomic<bool> read_keys_{false};
  std::atomic<bool> key_met_{false};
  std::atomic<pthread_t> reader_{};
  std::mutex watch_mutex_;  // held by the ticker while it is at work on a read
};

}  // namespace vorn
