// Keys from a byte stream (standard input in plain mode, or not a terminal): each byte is one key
// code, a 0 byte followed by a scan code byte an extended key. At the end of the stream no key
// is waiting and a wait for a key gives Esc (27) at once, so no dialog waits on closed input.
// A terminal in its own line mode (plain mode on a terminal) sends Enter as a line feed: there
// it is the key Enter (13).
#pragma once

#include <cstdint>
#include <deque>

#include "engine/dos/devices.h"
#include "engine/host/poll_throttle.h"

namespace vorn {

class StreamKeyboard : public Keyboard {
 public:
  explicit StreamKeyboard(int fd);
  bool KeyWaiting() override;
  uint8_t ReadKeyCode() override;
  bool EndOfInput() override { return at_end_ && bytes_.empty(); }
  bool Typed() const override { return typed_; }

 private:
  // Takes whatever can be read without waiting (or, when `wait`, at least one byte).
  void Take(bool wait);
  int fd_;
  bool typed_;  // the stream is a terminal
  bool at_end_ = false;
  PollThrottle throttle_;
  std::deque<uint8_t> bytes_;
};

}  // namespace vorn
