// Keys from a byte stream; a terminal's keys as they are typed; Esc once the stream has ended.
#include "engine/host/console/stream_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "engine/codec/key_codes.h"
#include "engine/host/console/tty_session.h"

namespace vorn {

StreamKeyboard::StreamKeyboard(int fd) : fd_(fd), typed_(isatty(fd) == 1) {}

StreamKeyboard::~StreamKeyboard() {
  if (lent_) tty::ReturnKeys();
}

void StreamKeyboard::LendTerminal() {
  if (!typed_ || by_line_) return;
  // Asked again at later looks while it cannot be lent: the program may come into the
  // terminal's foreground, or a pager may give the terminal back.
  if (!lent_) {
    lent_ = tty::LendKeys(fd_);
  } else {
    tty::ResumeKeys();
  }
}

void StreamKeyboard::LineMode(bool by_line) {
  by_line_ = by_line;
  if (lent_) {
    tty::KeysByLine(by_line);
  } else if (!by_line) {
    LendTerminal();  // before a question that a key answers is shown
  }
}

void StreamKeyboard::Take(bool wait) {
  LendTerminal();
  // In the background (after bg) the terminal's input is the shell's: reading it would stop the
  // program (SIGTTIN) whenever the user types a command, so a look for keys sees none until fg.
  // A wait for a key still reads, and stops the program until fg, as a shell user expects. A
  // terminal that is not the program's own (no foreground group to ask) is read as it comes.
  if (typed_ && !wait) {
    const pid_t foreground = tcgetpgrp(fd_);
    if (foreground > 0 && foreground != getpgrp()) return;
  }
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
  if (!throttle_.Due()) return false;
  Take(false);
  return !bytes_.empty();
}

uint8_t StreamKeyboard::ReadKeyCode() {
  if (bytes_.empty()) Take(true);
  if (bytes_.empty()) return kKeyEsc;
  uint8_t key = bytes_.front();
  bytes_.pop_front();
  return typed_ && key == '\n' ? kKeyEnter : key;
}

}  // namespace vorn
