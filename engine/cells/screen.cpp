// The DOS text screen in memory and the console output rules that write to it.
#include "engine/cells/screen.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

namespace vorn {

static_assert(sizeof(Cell) == 2 && offsetof(Cell, attr) == 1, "a cell is its character, then its attribute");

std::atomic<bool> Screen::draw_due{false};

namespace {

// The length of the run of glyphs that `text` begins with, at most `limit`: up to its first
// control byte. Eight bytes at a time while none of them is below 14 (every control byte is).
int GlyphRun(const char* text, int limit) {
  int n = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; n + 8 <= limit; n += 8) {
      uint64_t eight;
      std::memcpy(&eight, text + n, sizeof eight);
      if ((eight - 0x0E0E0E0E0E0E0E0E) & ~eight & 0x8080808080808080) break;
    }
  }
  while (n < limit && !Screen::IsControl(static_cast<uint8_t>(text[n]))) ++n;
  return n;
}

// The `n` glyphs of `text` into the cells from `out` on, in `attr`.
void PutGlyphs(Cell* out, const char* text, int n, uint8_t attr) {
  int i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Four glyphs at a time: each byte of `text` spread to the low byte of a cell, the
    // attribute in every high byte.
    const uint64_t attrs = attr * uint64_t{0x0100010001000100};
    for (; i + 4 <= n; i += 4) {
      uint32_t glyphs;
      std::memcpy(&glyphs, text + i, sizeof glyphs);
      uint64_t g = glyphs;
      g = (g | g << 16) & 0x0000FFFF0000FFFF;
      g = (g | g << 8) & 0x00FF00FF00FF00FF;
      g |= attrs;
      std::memcpy(out + i, &g, sizeof g);
    }
  }
  for (; i < n; ++i) out[i] = Cell{static_cast<uint8_t>(text[i]), attr};
}

}  // namespace

Screen::Screen(int rows) : rows_(rows), win_y2_(rows) {
  for (Cell& c : cells_) c = Cell{' ', kStartAttr};
}

void Screen::SetWindow(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kColumns || y2 > rows_ || x1 > x2 || y1 > y2) return;
  win_x1_ = x1;
  win_y1_ = y1;
  win_x2_ = x2;
  win_y2_ = y2;
  cur_x_ = x1;
  cur_y_ = y1;
}

void Screen::MoveCursor(int col, int row) {
  int x = win_x1_ + col - 1;
  int y = win_y1_ + row - 1;
  if (col < 1 || row < 1 || x > win_x2_ || y > win_y2_) return;
  cur_x_ = x;
  cur_y_ = y;
}

void Screen::ScrollWindowUp() {
  bool whole_screen = WindowIsWholeScreen();
  if (whole_screen) {
    if (observer_) observer_->RowScrolledOff(Row(1));
    ++whole_screen_scrolls_;
  }
  const int width = win_x2_ - win_x1_ + 1;
  const int beside = kColumns - width;  // the cells between one row of the window and the next
  const int moved = win_y2_ - win_y1_;  // rows moving up
  if (beside <= kMostBeside) {
    // The rows in one move, the few cells beside the window between them put back after it: a
    // table scrolled in a window of nearly the screen's width moves one block instead of row
    // after row.
    Cell kept[kMaxRows * kMostBeside];
    for (int y = win_y1_; y < win_y2_ - 1; ++y) {
      CopyCells(kept + (y - win_y1_) * beside, &At(win_x2_ + 1, y), beside);
    }
    if (moved > 0) {
      std::memmove(&At(win_x1_, win_y1_), &At(win_x1_, win_y1_ + 1),
                   (static_cast<size_t>(moved - 1) * kColumns + width) * sizeof(Cell));
    }
    for (int y = win_y1_; y < win_y2_ - 1; ++y) {
      CopyCells(&At(win_x2_ + 1, y), kept + (y - win_y1_) * beside, beside);
    }
  } else {
    for (int y = win_y1_; y < win_y2_; ++y) {
      std::memmove(&At(win_x1_, y), &At(win_x1_, y + 1), width * sizeof(Cell));
    }
  }
  FillCells(&At(win_x1_, win_y2_), width, Cell{' ', text_attr});
}

void Screen::LineFeed() {
  if (cur_y_ < win_y2_) {
    ++cur_y_;
  } else {
    ScrollWindowUp();
  }
}

void Screen::Control(uint8_t c) {
  switch (c) {
    case 7:
      if (observer_) observer_->Bell();
      break;
    case 8:
      if (cur_x_ > win_x1_) --cur_x_;
      break;
    case 10:
      LineFeed();
      break;
    case 13:
      cur_x_ = win_x1_;
      break;
  }
}

void Screen::Write(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const uint8_t attr = text_attr;
  while (p < end) {
    // The glyphs up to the next control byte or the window's right edge go in as one run;
    // a program that rewrites a progress line for every entry spends its time here.
    Cell* out = &cells_[(cur_y_ - 1) * kColumns + (cur_x_ - 1)];
    const int room = win_x2_ - cur_x_ + 1;
    const int limit = end - p < room ? static_cast<int>(end - p) : room;
    const int n = GlyphRun(p, limit);
    PutGlyphs(out, p, n, attr);
    p += n;
    cur_x_ += n;
    if (cur_x_ > win_x2_) {
      cur_x_ = win_x1_;
      LineFeed();
    } else if (p < end) {
      Control(static_cast<uint8_t>(*p++));
    }
  }
  AfterWrite();
}

void Screen::WriteGlyphs(uint8_t c, int count) {
  const Cell cell{c, text_attr};
  while (count > 0) {
    const int room = win_x2_ - cur_x_ + 1;
    const int n = count < room ? count : room;
    FillCells(&cells_[(cur_y_ - 1) * kColumns + (cur_x_ - 1)], n, cell);
    count -= n;
    cur_x_ += n;
    if (cur_x_ > win_x2_) {
      cur_x_ = win_x1_;
      LineFeed();
    }
  }
  AfterWrite();
}

void Screen::WriteChar(uint8_t c) {
  if (IsControl(c)) {
    Control(c);
  } else {
    PutGlyph(c);
  }
  AfterWrite();
}

void Screen::LineEnd() {
  cur_x_ = win_x1_;
  LineFeed();
  AfterWrite();
}

void Screen::WriteWindowRow(std::string_view text) {
  Cell* out = &cells_[(cur_y_ - 1) * kColumns + (win_x1_ - 1)];
  const int n = static_cast<int>(text.size());
  const uint8_t attr = text_attr;
  PutGlyphs(out, text.data(), n, attr);
  FillCells(out + n, win_x2_ - win_x1_ + 1 - n, Cell{' ', attr});
  cur_x_ = win_x1_ + n;
  AfterWrite();
}

void Screen::ClearToLineEnd() {
  Cell* row = &cells_[(cur_y_ - 1) * kColumns];
  std::fill(row + cur_x_ - 1, row + win_x2_, Cell{' ', text_attr});
  AfterWrite();
}

}  // namespace vorn
