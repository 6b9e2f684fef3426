// The thread that fills a reservation's pages ahead of the program (see page_filler.h).
#include "engine/host/posix/page_filler.h"

#include <signal.h>
#include <sys/resource.h>

#include <system_error>

#include "engine/host/posix/address_space.h"

namespace vorn::posix {
namespace {

bool Unlimited(int resource) {
  struct rlimit limit {};
  // A getrlimit that fails counts as a limit, so in doubt the thread is not started.
  return getrlimit(resource, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY;
}

}  // namespace

PageFiller::~PageFiller() {
  // Not joinable means that no thread was ever started; joining it would throw.
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, so that Run cannot test its condition, miss this change and then sleep
    // through the notification.
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void PageFiller::Ask(size_t from, size_t to) {
  if (!tried_) {
    // Set before the checks, which makes a limit or a failed start final: later calls go straight
    // to the joinable test below.
    tried_ = true;
    if (!Unlimited(RLIMIT_AS) || !Unlimited(RLIMIT_DATA)) return;
    // The thread takes no signals: they stay the program's thread's.
    sigset_t all, before;
    sigfillset(&all);
    // A new thread inherits the signal mask of its creator, so everything is blocked around the
    // construction and the old mask is put back afterwards, also when the constructor threw.
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  // An empty or reversed range stops here, because Run computes `to - from` in an unsigned type.
  if (!thread_.joinable() || from >= to) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    asked_ = true;
    ask_from_ = from;
    ask_to_ = to;
  }
  wake_.notify_one();
}

bool PageFiller::Filled(size_t from, size_t to) {
  if (!thread_.joinable()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the latest finished range is remembered: once [0, 4096) and then [4096, 8192) are done,
  // asking about [0, 4096) gives false.
  return done_from_ <= from && to <= done_to_;
}

void PageFiller::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || asked_; });
    if (stopping_) return;
    // Cleared before the lock is released, so an Ask that arrives during the fill sets it again
    // and the next wait returns at once.
    asked_ = false;
    const size_t from = ask_from_, to = ask_to_;
    // The fill can take long; without the lock held, Ask and Filled do not wait for it.
    lock.unlock();
    const bool done = MakeUsable(base_ + from, to - from, true);
    lock.lock();
    if (done) {
      done_from_ = from;
      done_to_ = to;
    }
  }
}

}  // namespace vorn::posix
