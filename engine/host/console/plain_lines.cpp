// The screen rows that stand for lines of the console's text file in plain mode.
#include "engine/host/console/plain_lines.h"

#include <cstring>

#include "engine/codec/cp437.h"

namespace vorn {

// Remembers, for each screen row, the cells a text-file line left there, so that the line can go
// out later as its own bytes. Take records a line, Classify compares the record with the screen to
// choose between line and row text, LineOut gives the bytes, and RowLeft turns the ring once the
// top row is handed on.
TextLineRows::TextLineRows(int screen_rows, bool to_terminal)
    : screen_rows_(screen_rows), to_terminal_(to_terminal), rows_(new Row[screen_rows]) {}

void TextLineRows::Take(const Screen& screen, std::string_view bytes, int first, int last) {
  if (first < 1 || last > screen_rows_ || first > last || bytes.size() > kLineBytes) return;
  for (int r = first; r <= last; ++r) {
    Row& row = At(r);
    row.kind = Row::kNone;
    std::memcpy(row.cells, screen.Row(r), sizeof row.cells);
    row.sent = false;
    if (r == first) {
      row.rows = static_cast<uint8_t>(last - first + 1);
      row.length = static_cast<uint16_t>(bytes.size());
      std::memcpy(row.bytes, bytes.data(), bytes.size());
    }
    // Set last, so that a signal handler that interrupts the copying finds kNone and takes the row
    // as text.
    row.kind = r == first ? Row::kFirst : Row::kRest;
  }
}

bool TextLineRows::Shows(const Screen& screen, int row) const {
  return std::memcmp(screen.Row(row), At(row).cells, sizeof At(row).cells) == 0;
}

TextLineRows::RowIs TextLineRows::Classify(const Screen& screen, int row, int* rows) const {
  const Row& here = At(row);
  if (here.kind == Row::kFirst) {
    // A line of 3 rows starting at row 24 of 25 would end at row 26, so it is not whole.
    bool whole = row + here.rows - 1 <= screen_rows_;
    for (int k = 0; whole && k < here.rows; ++k) {
      whole = (k == 0 || At(row + k).kind == Row::kRest) && Shows(screen, row + k);
    }
    if (whole) {
      *rows = here.rows;
      return RowIs::kLine;
    }
  } else if (here.kind == Row::kRest && here.sent && Shows(screen, row)) {
    return RowIs::kSent;
  }
  return RowIs::kText;
}

size_t TextLineRows::LineOut(int row, char* out) const {
  const Row& line = At(row);
  if (to_terminal_) return TerminalSafeUtf8(std::string_view(line.bytes, line.length), out);
  std::memcpy(out, line.bytes, line.length);
  return line.length;
}

void TextLineRows::RowLeft(int line_rows) {
  // Done before top_ moves: of a line of 3 rows, rows 2 and 3 are marked, then become rows 1 and
  // 2.
  for (int k = 1; k < line_rows; ++k) At(1 + k).sent = true;
  At(1).kind = Row::kNone;  // the ring's slot becomes the new bottom row, which is blank
  top_ = (top_ + 1) % screen_rows_;
}

}  // namespace vorn
