#include "engine/host/stream_keyboard.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace vorn {
namespace {
// Programs poll the keyboard after every block they read; looking at the stream more often than
// this buys nothing a user could notice and would cost a system call per poll.
constexpr uint64_t kPollIntervalNs = 2000000;

uint64_t CoarseNowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}
}  // namespace

void StreamKeyboard::Take(bool wait) {
  while (!at_end_) {
    pollfd p{fd_, POLLIN, 0};
    int ready = poll(&p, 1, wait ? -1 : 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    uint8_t buf[4096];
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      at_end_ = true;
      return;
    }
    bytes_.insert(bytes_.end(), buf, buf + n);
    return;
  }
}

bool StreamKeyboard::KeyWaiting() {
  if (!bytes_.empty()) return true;
  if (at_end_) return false;
  uint64_t now = CoarseNowNs();
  if (last_poll_ns_ != 0 && now - last_poll_ns_ < kPollIntervalNs) return false;
  last_poll_ns_ = now;
  Take(false);
  return !bytes_.empty();
}

uint8_t StreamKeyboard::ReadKeyCode() {
  if (bytes_.empty()) Take(true);
  if (bytes_.empty()) return 27;
  uint8_t key = bytes_.front();
  bytes_.pop_front();
  return key;
}

}  // namespace vorn
