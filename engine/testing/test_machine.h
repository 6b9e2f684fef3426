// The in-process test machine: the DOS machine with its screen in memory, keys from a script,
// the simulated clock, drives mapped to test directories and fault rules, so that a test can
// run a whole program and then look at cells, attributes, cursor, tones and the exit code.
// A run whose fault rules hold reads has the frame ticker watch them, as on the host; the
// ticker then looks at the keyboard and draws from its own thread, only while the program's
// thread waits in such a read.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/dos/devices.h"
#include "engine/dos/machine.h"
#include "engine/dos/program.h"
#include "engine/host/clock/clocks.h"

namespace vorn {

class ScriptKeyboard : public Keyboard {
 public:
  struct Key {
    uint8_t code;
    uint32_t polls_before;  // KeyWaiting answers false this many times before the key is there
    bool during_hold = false;  // there only once a read is held (fault rule hold)
  };
  bool KeyWaiting() override;
  uint8_t ReadKeyCode() override;
  bool EndOfInput() override { return keys.empty(); }
  bool Typed() const override { return typed; }

  std::deque<Key> keys;
  bool typed = false;  // keys as a person types them at a terminal
  const Machine* machine = nullptr;  // whose held reads the keys typed during a hold wait for
  uint64_t polls = 0;       // KeyWaiting calls so far
  uint64_t waits_at_end = 0;  // ReadKeyCode calls with no key left (each gave Esc)
};

class TestMachine {
 public:
  explicit TestMachine(int rows = 25, uint32_t heap_bytes = kRealModeHeapBytes,
                       uint32_t tick_hundredths = 0);

  // Keys in order, each there at once.
  void Keys(const std::string& codes);
  // One key that arrives only after `polls` KeyWaiting calls have answered false.
  void KeyAfterPolls(uint8_t code, uint32_t polls);
  // One key typed while a block read is held: there once the next held read has begun.
  void KeyDuringHold(uint8_t code);

  // Runs a program with these parameters (ParamStr 1 and on) and returns its exit code.
  int Run(const Program& program, const std::vector<std::string>& args = {});

  // The visible text of a screen row (CP437 bytes, trailing blanks kept), and one cell.
  std::string RowText(int row) const;
  uint8_t Char(int col, int row) const { return machine->screen.At(col, row).ch; }
  uint8_t Attr(int col, int row) const { return machine->screen.At(col, row).attr; }
  // The screen as plain mode would print it at the end (UTF-8, trailing blanks removed).
  std::string PlainText() const;
  // What scrolled off the top of the whole screen, one UTF-8 line each.
  const std::vector<std::string>& ScrolledOff() const { return display_->lines; }
  // Whether the user sees the screen while the program runs (as in terminal mode, the default),
  // or not (as in plain mode).
  void SetScreenSeen(bool seen) { display_->seen = seen; }
  // What the program showed beside an unseen screen: "? " and a question, or "! " and a message.
  const std::vector<std::string>& Asides() const { return display_->asides; }

  Screen& screen() { return machine->screen; }
  const std::vector<Tone>& Tones() const { return machine->speaker.played; }
  // How often the screen was drawn while the program's thread waited in a read.
  uint64_t DrawsWhileWaiting() const { return display_->draws_waiting; }

  std::unique_ptr<Machine> machine;
  ScriptKeyboard keyboard;
  SimulatedClock clock;

 private:
  struct RecordingDisplay : Display {
    void RowScrolledOff(const Cell* row) override;
    void DrawWaiting() override { ++draws_waiting; }
    bool ScreenSeenLive() const override { return seen; }
    void Aside(std::string_view text, bool question) override;
    std::vector<std::string> lines;
    bool seen = true;
    std::vector<std::string> asides;
    std::atomic<uint64_t> draws_waiting{0};
  };
  uint32_t holds_typed_ = 0;  // keys typed during holds so far
  std::unique_ptr<RecordingDisplay> display_;
};

}  // namespace vorn
