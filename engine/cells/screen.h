// The DOS colour text screen: 80 columns by 25, 43 or 50 rows plus one unseen row of cells
// (character, attribute), with the console's current window, cursor, text attribute and cursor
// shape, and the console output rules of DOS. Pure memory: what shows it is a display backend.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vorn {

struct Cell {
  uint8_t ch;
  uint8_t attr;
  friend bool operator==(Cell a, Cell b) { return a.ch == b.ch && a.attr == b.attr; }
};

// `n` cells of `c` from `out` on, four at a time: at the build's optimisation level a loop of
// single cells stays a loop of two-byte stores, and frames and bars fill hundreds of them.
inline void FillCells(Cell* out, int n, Cell c) {
  const Cell four[4] = {c, c, c, c};
  int i = 0;
  for (; i + 4 <= n; i += 4) std::memcpy(out + i, four, sizeof four);
  for (; i < n; ++i) out[i] = c;
}

// `n` cells from `in` to `out` (apart) in a few fixed moves, the last one overlapping the one
// before: the rows of a frame saved or put back and the cells beside a scrolled window are a
// few to a few dozen cells, and a copy of a size the compiler cannot tell becomes a call or a
// string move that costs more than the cells.
inline void CopyCells(Cell* out, const Cell* in, int n) {
  if (n >= 8) {
    for (int i = 0; i + 8 < n; i += 8) std::memcpy(out + i, in + i, 16);
    std::memcpy(out + n - 8, in + n - 8, 16);
  } else if (n >= 4) {
    std::memcpy(out, in, 8);
    std::memcpy(out + n - 4, in + n - 4, 8);
  } else if (n >= 2) {
    std::memcpy(out, in, 4);
    std::memcpy(out + n - 2, in + n - 2, 4);
  } else if (n == 1) {
    *out = *in;
  }
}

// What the screen tells the backend that shows it.
class ScreenObserver {
 public:
  virtual ~ScreenObserver() = default;
  // The whole screen scrolled: `row` (80 cells) is leaving its top.
  virtual void RowScrolledOff(const Cell* row) = 0;
  virtual void Bell() = 0;
  // Called after console output when `draw_due` was raised (by the backend's own timer).
  virtual void DrawDue() = 0;
};

class Screen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kMaxRows = 50;
  static constexpr int kCellRows = kMaxRows + 1;  // the tallest screen plus the unseen row
  static constexpr int kBytes = kCellRows * kColumns * 2;
  static constexpr uint8_t kStartAttr = 7;

  explicit Screen(int rows = 25);

  int Rows() const { return rows_; }
  void SetObserver(ScreenObserver* observer) { observer_ = observer; }

  // ScreenCells: column c, row r (from 1) at byte ((r-1)*80+(c-1))*2.
  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(cells_); }
  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(cells_); }
  Cell& At(int col, int row) { return cells_[(row - 1) * kColumns + (col - 1)]; }
  const Cell& At(int col, int row) const { return cells_[(row - 1) * kColumns + (col - 1)]; }
  const Cell* Row(int row) const { return cells_ + (row - 1) * kColumns; }

  // The console window, in screen columns and rows from 1.
  int WindowLeft() const { return win_x1_; }
  int WindowTop() const { return win_y1_; }
  int WindowRight() const { return win_x2_; }
  int WindowBottom() const { return win_y2_; }
  void SetWindow(int x1, int y1, int x2, int y2);

  // Cursor, relative to the window.
  void MoveCursor(int col, int row);
  int CursorColumn() const { return cur_x_ - win_x1_ + 1; }
  int CursorRow() const { return cur_y_ - win_y1_ + 1; }
  // Cursor in screen coordinates.
  int CursorScreenColumn() const { return cur_x_; }
  int CursorScreenRow() const { return cur_y_; }
  bool WindowIsWholeScreen() const {
    return win_x1_ == 1 && win_x2_ == kColumns && win_y1_ == 1 && win_y2_ == rows_;
  }
  // How often the whole screen has scrolled (each time its top row left it).
  uint64_t WholeScreenScrolls() const { return whole_screen_scrolls_; }

  uint8_t text_attr = kStartAttr;
  uint8_t cursor_start = 6;  // scan lines of the cursor; bit 5 of the start line hides it
  uint8_t cursor_end = 7;
  bool CursorHidden() const { return (cursor_start & 0x20) != 0; }

  // Console output in text_attr: 7 bell, 8 one column left, 10 one row down, 13 to column 1;
  // every other byte is a glyph. Wraps at the window's right edge, scrolls at its bottom.
  static constexpr bool IsControl(uint8_t c) {
    return c <= 13 && ((1u << 7 | 1u << 8 | 1u << 10 | 1u << 13) >> c & 1u);
  }
  void Write(std::string_view text);
  // `count` times the glyph `c`, as Write of them writes it. Pre: `c` is not a control byte.
  void WriteGlyphs(uint8_t c, int count);
  void WriteChar(uint8_t c);
  void LineEnd();  // CR LF
  void ClearToLineEnd();
  // The cursor's row of the window rewritten: `text` from its first column on, blanks after it,
  // and the cursor right after `text`, as MoveCursor to column 1, Write(text) and ClearToLineEnd
  // leave them, in one go (a walk rewrites its progress line for every entry). Pre: `text`
  // holds no control byte and is shorter than the window is wide.
  void WriteWindowRow(std::string_view text);

  // Raised by a display backend's timer (another thread, or a signal handler); checked after
  // each console write.
  static std::atomic<bool> draw_due;

 private:
  void PutGlyph(uint8_t c) {
    cells_[(cur_y_ - 1) * kColumns + (cur_x_ - 1)] = Cell{c, text_attr};
    if (++cur_x_ > win_x2_) {
      cur_x_ = win_x1_;
      LineFeed();
    }
  }
  void LineFeed();
  void ScrollWindowUp();
  // A window at most this many cells narrower than the screen scrolls in one move.
  static constexpr int kMostBeside = 8;
  void Control(uint8_t c);
  void AfterWrite() {
    if (draw_due.load(std::memory_order_relaxed) && observer_) observer_->DrawDue();
  }

  int rows_;
  int win_x1_ = 1, win_y1_ = 1, win_x2_ = kColumns, win_y2_;
  int cur_x_ = 1, cur_y_ = 1;
  uint64_t whole_screen_scrolls_ = 0;
  ScreenObserver* observer_ = nullptr;
  // One spare row past the unseen one: a full-width frame's saved area reaches one cell beyond
  // its right edge, which on the unseen row is the first cell after it.
  Cell cells_[(kCellRows + 1) * kColumns];
};

}  // namespace vorn
