// Keys from a byte stream (standard input in plain mode, or not a terminal): each byte is one key
// code, a 0 byte followed by a scan code byte an extended key. At the end of the stream no key
// is waiting and a wait for a key gives Esc (27) at once, so no dialog waits on closed input.
// A terminal (plain mode on a terminal) is taken out of its line mode and echo from the first
// look at the keys on, so that each key arrives as it is typed (Esc at once, Enter as 13), and
// is given back as it was when the keyboard goes, at a line read in the terminal's own line mode
// and wherever the program is ended or stopped (tty_session.h). A line typed in the terminal's
// line mode ends in a line feed: there it is the key Enter (13).
#pragma once

#include <cstdint>
#include <deque>

#include "engine/dos/devices.h"
#include "engine/host/console/poll_throttle.h"

namespace vorn {

class StreamKeyboard : public Keyboard {
 public:
  explicit StreamKeyboard(int fd);
  ~StreamKeyboard() override;
  StreamKeyboard(const StreamKeyboard&) = delete;
  StreamKeyboard& operator=(const StreamKeyboard&) = delete;
  bool KeyWaiting() override;
  uint8_t ReadKeyCode() override;
  bool EndOfInput() override { return at_end_ && bytes_.empty(); }
  bool Typed() const override { return typed_; }
  void LineMode(bool by_line) override;

 private:
  // Takes whatever can be read without waiting (or, when `wait`, at least one byte).
  void Take(bool wait);
  // A terminal not lent yet is lent its keys, unless a line is being read.
  void LendTerminal();
  int fd_;
  bool typed_;  // the stream is a terminal
  bool lent_ = false;  // the terminal's keys are lent (tty::LendKeys)
  bool by_line_ = false;
  bool at_end_ = false;
  PollThrottle throttle_;
  std::deque<uint8_t> bytes_;
};

}  // namespace vorn
