// Keys from a byte stream that is not a terminal; Esc once the stream has ended.
#include "engine/host/stream_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace vorn {

// Turns the bytes of a descriptor into key codes through a queue. Take fills the queue, KeyWaiting
// polls without blocking and only when the throttle allows it, and ReadKeyCode blocks only while
// the queue is empty.
StreamKeyboard::StreamKeyboard(int fd) : fd_(fd), typed_(isatty(fd) == 1) {}

void StreamKeyboard::Take(bool wait) {
  while (!at_end_) {
    pollfd p{fd_, POLLIN, 0};
    int ready = poll(&p, 1, wait ? -1 : 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    uint8_t buf[4096];
    ssize_t n = read(fd_, buf, sizeof buf);
    // A readable poll can still be followed by a read that finds nothing, so both cases poll
    // again.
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
  if (!throttle_.Due()) return false;
  Take(false);
  return !bytes_.empty();
}

uint8_t StreamKeyboard::ReadKeyCode() {
  if (bytes_.empty()) Take(true);
  // Still empty after a blocking Take: the stream ended or poll failed.
  if (bytes_.empty()) return 27;
  uint8_t key = bytes_.front();
  bytes_.pop_front();
  return typed_ && key == '\n' ? 13 : key;
}

}  // namespace vorn
