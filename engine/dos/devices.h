// The interfaces behind which the DOS machine's screen backend, keyboard and clock differ
// between the host (terminal or plain mode) and the in-process test machine.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/cells/screen.h"

namespace vorn {

// Shows the screen. Created before the program's first output, finished after its last.
class Display : public ScreenObserver {
 public:
  // Brings what is shown up to date: before every wait for a key and at every delay.
  virtual void Refresh() {}
  // Brings what is shown up to date from the frame ticker's thread, while the program's thread
  // waits in a read and touches nothing (see frame_ticker.h). Never ends the program.
  virtual void DrawWaiting() {}
  // The program has ended: draw the final screen and give the host back what it lent.
  virtual void Finish() {}
  // Whether the user sees the screen while the program runs. A display that hands the screen on
  // only as text, once rows have left it or the program has ended (plain mode), is not seen: a
  // wait that only closes a panel is pointless there, and what a panel asks or tells goes
  // beside the screen instead (Aside).
  virtual bool ScreenSeenLive() const { return true; }
  // Text (code page 437) for a user who does not see the screen, where they will see it: a
  // question, with no line end (its answer follows), or a message, as a line of its own that
  // names the program. Only called when the screen is not seen.
  virtual void Aside(std::string_view, bool /*question*/) {}
  // The question that Aside asked last has its answer: `echoed` when the terminal showed the
  // answer and its line end itself (a line typed in its line mode); otherwise (a key, which
  // nothing echoes) the question's line ends here.
  virtual void Answered(bool /*echoed*/) {}
  // Rows first_row to last_row of the screen now show, and only show, a line that the text file
  // bound to the console (DOS's standard output) wrote: `bytes`, without its line end. A display
  // that hands the screen on as lines of text hands those rows on as that line itself.
  virtual void TextLine(std::string_view /*bytes*/, int /*first_row*/, int /*last_row*/) {}
  void RowScrolledOff(const Cell*) override {}
  void Bell() override {}
  void DrawDue() override { Screen::draw_due = false; }
};

// DOS key codes: a character code, or 0 and then a scan code for a key without one.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual bool KeyWaiting() = 0;
  // Waits for a key; at the end of the input it gives 27 (Esc) at once.
  virtual uint8_t ReadKeyCode() = 0;
  // True once the input has ended (standard input closed, a test's script used up).
  virtual bool EndOfInput() { return false; }
  // Whether the keys are typed by a person as the program asks for them (a terminal), rather
  // than read from what was prepared beforehand (a file, a pipe, a test's script).
  virtual bool Typed() const { return false; }
  // While `by_line`, what is typed is read as lines in the terminal's own line mode, with its
  // echo and editing (an answer read by ReadLine, the keyboard's terminal read as a text file);
  // otherwise keys reach the program as they are typed, where the keyboard can have them so.
  virtual void LineMode(bool /*by_line*/) {}
};

// The time of day in hundredths of a second since midnight, and the delay.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint32_t Hundredths() = 0;
  virtual void Delay(uint32_t ms) = 0;
  // Milliseconds since the machine started, for the speaker's record.
  virtual uint64_t ElapsedMs() = 0;
  // The fine timer: microseconds from a monotonic clock (its zero is arbitrary).
  virtual uint64_t Microseconds() = 0;
};

}  // namespace vorn
