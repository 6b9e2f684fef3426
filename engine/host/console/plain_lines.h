// Plain mode's record of the screen rows that show a line written to the console's text file, so
// that such a line reaches standard output as its own bytes, one output line, instead of as the
// rows that picture it (split at column 80, its bytes as code page 437 glyphs). A row stands for
// its line only while it still shows exactly what the line left there: a row written over since
// is handed on as the text it shows.
//
// The program's thread changes the record (Take, RowLeft); a signal handler that ends the program
// may read it (Classify, LineOut), which neither allocates nor locks. A row's record is marked
// unused before it is changed and used again only once it is complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/cells/screen.h"
#include "engine/dos/machine.h"

namespace vorn {

class TextLineRows {
 public:
  static constexpr int kLineBytes = ConsoleFileLine::kMaxBytes;
  // The most LineOut writes: a terminal gets up to 3 bytes of UTF-8 for each byte of a line.
  static constexpr size_t kOutBytes = 3 * kLineBytes;

  // `to_terminal`: the output is a terminal, so no control byte of a line may reach it.
  TextLineRows(int screen_rows, bool to_terminal);

  // Rows `first` to `last` of `screen` now show the line `bytes`.
  void Take(const Screen& screen, std::string_view bytes, int first, int last);

  enum class RowIs {
    kText,  // hand on the text the row shows
    kLine,  // hand on the line that starts here and fills *rows rows
    kSent,  // a later row of a line already handed on: nothing
  };
  RowIs Classify(const Screen& screen, int row, int* rows) const;
  // The line that starts at `row` (Classify gave kLine) as it is handed on, without its line end.
  size_t LineOut(int row, char* out) const;
  // The whole screen scrolled: its top row left after it was handed on; `line_rows` is the rows
  // of the line it began, when it was handed on as a line (0 otherwise).
  void RowLeft(int line_rows);

 private:
  struct Row {
    enum Kind : uint8_t { kNone, kFirst, kRest };
    volatile Kind kind = kNone;
    bool sent = false;   // kRest: the line has been handed on
    uint8_t rows = 0;    // kFirst: rows of the line
    uint16_t length = 0;  // kFirst: bytes of the line
    Cell cells[Screen::kColumns];  // what the line left on the row
    char bytes[kLineBytes];        // kFirst
  };
  Row& At(int row) { return rows_[(row - 1 + top_) % screen_rows_]; }
  const Row& At(int row) const { return rows_[(row - 1 + top_) % screen_rows_]; }
  bool Shows(const Screen& screen, int row) const;

  int screen_rows_;
  bool to_terminal_;
  std::unique_ptr<Row[]> rows_;  // a ring: screen row 1 is rows_[top_]
  int top_ = 0;
};

}  // namespace vorn
