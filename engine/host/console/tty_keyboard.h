// Keys read raw from a terminal in terminal mode, escape sequences decoded into DOS key codes.
#pragma once

#include "engine/codec/key_decoder.h"
#include "engine/dos/devices.h"
#include "engine/host/console/poll_throttle.h"

namespace vorn {

class TerminalKeyboard : public Keyboard {
 public:
  // `display` is refreshed when a signal (a resize, a resume) interrupts a wait for a key.
  TerminalKeyboard(int fd, Display* display) : fd_(fd), display_(display) {}
  // Cheap enough to call after every block a program reads: the terminal itself is looked at
  // no more than about every 2 ms.
  bool KeyWaiting() override;
  uint8_t ReadKeyCode() override;
  bool EndOfInput() override { return at_end_ && !decoder_.HasKey(); }

 private:
  // Reads what the terminal has within `timeout_ms` (-1: waits) and decodes it; false when
  // the wait was cut short by a signal.
  bool Take(int timeout_ms);
  int fd_;
  Display* display_;
  KeyDecoder decoder_;
  bool at_end_ = false;
  PollThrottle throttle_;
};

}  // namespace vorn
