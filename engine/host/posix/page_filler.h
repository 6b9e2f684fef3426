// Pages of a reservation (the DOS heap's) made usable and filled ahead of the program by a thread
// of its own, so that the program finds the pages it is about to use ready instead of waiting
// while the host provides and clears them, one grain after another as a large heap is loaded.
// It runs only where the process has no limit of its address space or data size: a range filled
// ahead and then never used takes nothing from what such a limit leaves the program.
//
// Who touches what: only the program's thread calls the members; the thread makes usable and
// fills only the range last asked for, and tells under the lock which range it has done. A range
// the program needs before the thread has done it the program makes usable itself: making the
// same pages usable and filling them twice, at once or one after the other, does no harm.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace vorn::posix {

class PageFiller {
 public:
  // For the reservation at `base`; the thread starts at the first request.
  explicit PageFiller(uint8_t* base) : base_(base) {}
  // Waits for a fill under way and ends the thread, so that the reservation can then be given
  // back.
  ~PageFiller();
  PageFiller(const PageFiller&) = delete;
  PageFiller& operator=(const PageFiller&) = delete;

  // Asks for [from, to) of the reservation to be made usable and filled, in place of a request
  // not yet begun. Nothing is done where the process has memory limits or no thread can start.
  void Ask(size_t from, size_t to);
  // Whether [from, to) has been made usable and filled by the thread.
  bool Filled(size_t from, size_t to);

 private:
  void Run();

  uint8_t* const base_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
  bool tried_ = false;  // whether the thread was started or found unable to run
  bool stopping_ = false;
  bool asked_ = false;  // a request waits: [ask_from_, ask_to_)
  size_t ask_from_ = 0, ask_to_ = 0;
  size_t done_from_ = 0, done_to_ = 0;  // the range done last
};

}  // namespace vorn::posix
