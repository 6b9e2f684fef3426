// Plain mode, for standard output that is not a terminal: every line that scrolls off the top of
// the whole screen is written as it leaves, and at the end the screen's rows down to the last
// one that is not blank; each line as UTF-8 text without its trailing blanks. A signal that ends
// the program still writes the lines that have left the screen and then the screen. Output that
// cannot be written (a full disk, an I/O error) ends the program with a message on standard error;
// a reader that closed its pipe just gets nothing more. Nobody sees this screen while the program
// runs: questions and messages for the user go to standard error instead. Lines of the console's
// text file (lintar's result lines) go out as their own bytes, one output line each, in place of
// the rows that show them (see plain_lines.h); on a terminal without their control bytes.
#pragma once

#include <string>
#include <vector>

#include "engine/dos/devices.h"
#include "engine/host/ending/exit_lines.h"
#include "engine/host/console/plain_lines.h"

namespace vorn {

class PlainDisplay : public Display {
 public:
  // `program` names the program in the message on a failed write; `to_terminal` tells that `fd`
  // is a terminal (one that cannot address the cursor).
  PlainDisplay(const Screen& screen, int fd, std::string program, bool to_terminal = false);
  void RowScrolledOff(const Cell* row) override;
  void Refresh() override;
  void Finish() override;
  bool ScreenSeenLive() const override { return false; }
  // On standard error, as UTF-8 glyphs (no byte of the text can act on a terminal there).
  void Aside(std::string_view text, bool question) override;
  void Answered(bool echoed) override;
  void TextLine(std::string_view bytes, int first_row, int last_row) override;

  // The DOS code of the write that failed (101 for a full disk), or 0.
  int Failure() const { return failure_; }

  // One screen row as UTF-8 text without trailing blanks.
  static std::string RowText(const Cell* row);
  // The same into `out` (at least kRowUtf8Bytes), without allocating; gives its length.
  static constexpr size_t kRowUtf8Bytes = Screen::kColumns * 4;
  static size_t RowUtf8(const Cell* row, char* out);

 private:
  friend void WriteScreenAtEnd();
  // Calls put(text, length) with each line the screen's rows from the top down to the last one
  // that shows something stand for, without its line end; allocates nothing.
  template <class Put>
  void EachScreenLine(Put put) const;
  // False once a write failed.
  bool Flush();
  void Add(std::string_view line);
  void EndOnFailure();
  const Screen& screen_;
  int fd_;
  TextLineRows lines_;
  std::string program_;
  // Invariant: never reallocated (a signal handler reads it through exit_lines_).
  std::vector<char> pending_;
  size_t held_ = 0;
  ExitLines exit_lines_;
  int failure_ = 0;
  bool reader_gone_ = false;
  bool question_open_ = false;  // a question stands on standard error without its line end
  bool ending_ = false;
};

}  // namespace vorn
