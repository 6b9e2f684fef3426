// Keys read raw from a terminal, escape sequences decoded into DOS key codes.
#include "engine/host/console/tty_keyboard.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "engine/codec/key_codes.h"

namespace vorn {
namespace {

// Turns terminal bytes into key codes: Take polls, reads and feeds the decoder, KeyWaiting looks
// without waiting, and ReadKeyCode repeats Take until a key is decoded. After the input ends, keys
// already decoded still come out before Esc.
uint64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}
}  // namespace

bool TerminalKeyboard::Take(int timeout_ms) {
  pollfd p{fd_, POLLIN, 0};
  int ready = poll(&p, 1, timeout_ms);
  if (ready < 0) return errno != EINTR;
  if (ready == 0) {
    // No byte came in time: the decoder gets the clock instead, as its own timeout may have set
    // this wait.
    decoder_.Tick(NowMs());
    return true;
  }
  char buf[256];
  ssize_t n = read(fd_, buf, sizeof buf);
  if (n < 0 && errno == EINTR) return false;
  if (n < 0 && errno == EAGAIN) return true;
  if (n <= 0) {
    at_end_ = true;  // the terminal is gone (hung up)
    return true;
  }
  decoder_.Feed(buf, static_cast<size_t>(n), NowMs());
  return true;
}

bool TerminalKeyboard::KeyWaiting() {
  if (decoder_.HasKey()) return true;
  if (at_end_) return false;
  if (!throttle_.Due()) return false;
  Take(0);
  return decoder_.HasKey();
}

uint8_t TerminalKeyboard::ReadKeyCode() {
  while (!decoder_.HasKey()) {
    if (at_end_) return kKeyEsc;
    // False means a signal cut the wait short; redrawing here lets a resize show before the next
    // key.
    if (!Take(decoder_.MsUntilTimeout(NowMs()))) display_->Refresh();
  }
  return decoder_.NextKey();
}

}  // namespace vorn
