// Framed pop-up windows that give back the cells they cover, WriteAt and DrawBar.
#include "engine/toolkit/frames.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/dos/console.h"
#include "engine/dos/heap.h"
#include "engine/dos/machine.h"
#include "engine/dos/system.h"

namespace vorn {
namespace {

constexpr uint8_t kShadowAttr = 8;
constexpr long kCellMemory = static_cast<long>(Screen::kCellRows + 1) * Screen::kColumns;
static_assert(sizeof(Cell) == 2, "a cell is its character byte, then its attribute byte");

// ScreenCells as the flat array of cells it is: column 81 of a row is column 1 of the next.
Cell* CellAt(Screen& screen, int col, int row) {
  long index = static_cast<long>(row - 1) * Screen::kColumns + (col - 1);
  if (index < 0 || index >= kCellMemory) return nullptr;
  return &screen.At(1, 1) + index;
}

// The `count` cells from col, row on, when all of them lie in the cell memory; otherwise
// nullptr, and the caller goes cell by cell.
Cell* CellsAt(Screen& screen, int col, int row, int count) {
  long index = static_cast<long>(row - 1) * Screen::kColumns + (col - 1);
  if (index < 0 || index + count > kCellMemory) return nullptr;
  return &screen.At(1, 1) + index;
}

// The attribute of `n` cells from `cells` on set to `attr`, their characters kept; four cells a
// step where the byte order puts each cell's attribute in the odd bytes.
void ShadeCells(Cell* cells, int n, uint8_t attr) {
  int i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t attrs = attr * uint64_t{0x0100010001000100};
    for (; i + 4 <= n; i += 4) {
      uint64_t four;
      std::memcpy(&four, cells + i, sizeof four);
      four = (four & 0x00FF00FF00FF00FF) | attrs;
      std::memcpy(cells + i, &four, sizeof four);
    }
  }
  for (; i < n; ++i) cells[i].attr = attr;
}

void WriteCharAt(int col, int row, uint8_t c) {
  char ch = static_cast<char>(c);
  WriteAt(col, row, std::string_view(&ch, 1));
}

}  // namespace

bool FrameWin::OpenFrame(int left, int top, int width, int height, int fg, int bg,
                         std::string_view title) {
  Left = static_cast<uint8_t>(left);
  Right = static_cast<uint8_t>(left + width - 1);
  Top = static_cast<uint8_t>(top);
  Bottom = static_cast<uint8_t>(top + height - 1);
  Fg = static_cast<uint8_t>(fg);
  Bg = static_cast<uint8_t>(bg);
  Title = title.substr(0, title.size() < 64 ? title.size() : 64);
  // The saved area's size. Edges that wrapped past 255 give an area that no single block can
  // hold; such a frame is refused like one the heap has no room for, so that the copy never
  // runs past its block.
  int rows = Bottom - Top + 2;
  int cols = Right - Left + 2;
  if (rows <= 0 || cols <= 0) return false;
  auto size = static_cast<uint32_t>(rows * cols * 2);
  if (size > Heap::kMaxBlock || size > LargestFreeBlock()) return false;
  Saved = static_cast<uint8_t*>(GetBlock(size));
  SavedSize = static_cast<uint16_t>(size);
  Screen& screen = M().screen;
  uint8_t* out = Saved;
  for (int r = Top; r <= Bottom + 1; ++r) {
    if (const Cell* cells = CellsAt(screen, Left, r, cols)) {
      CopyCells(reinterpret_cast<Cell*>(out), cells, cols);
      out += cols * sizeof(Cell);
      continue;
    }
    for (int c = Left; c <= Right + 1; ++c) {
      Cell* cell = CellAt(screen, c, r);
      *out++ = cell ? cell->ch : ' ';
      *out++ = cell ? cell->attr : 0;
    }
  }
  DrawFrame();
  return true;
}

bool FrameWin::DrawnWithin() const {
  const Screen& screen = M().screen;
  if (!screen.WindowIsWholeScreen() || Left < 1 || Left >= Right || Right > Screen::kColumns ||
      Top < 1 || Top >= Bottom || Bottom > screen.Rows()) {
    return false;
  }
  if (Right - Left <= 4) return true;
  if (Left + Title.Length() + 3 > Right) return false;
  for (int i = 0; i < Title.Length(); ++i) {
    if (Screen::IsControl(Title[i])) return false;
  }
  return true;
}

// The interior, the border and the title (which a frame drawn within itself writes over no
// shadow cell, whichever goes first).
void FrameWin::DrawCells() {
  Screen& screen = M().screen;
  const Cell blank{' ', static_cast<uint8_t>(Bg * 17)};
  const int width = Right - Left + 1;
  for (int r = Top; r <= Bottom; ++r) {
    if (Cell* cells = width > 0 ? CellsAt(screen, Left, r, width) : nullptr) {
      FillCells(cells, width, blank);
      continue;
    }
    for (int c = Left; c <= Right; ++c) {
      if (Cell* cell = CellAt(screen, c, r)) *cell = blank;
    }
  }
  auto attr = static_cast<uint8_t>(Fg + Bg * 16);
  TextAttr = attr;
  for (int row : {static_cast<int>(Top), static_cast<int>(Bottom)}) {
    MoveCursor(Left + 1, row);
    screen.WriteGlyphs(205, Right - Left - 1);  // what as many WriteChar calls write
  }
  for (int r = Top + 1; r <= Bottom - 1; ++r) {
    WriteCharAt(Left, r, 186);
    if (Right <= screen.WindowRight()) WriteCharAt(Right, r, 186);
  }
  WriteCharAt(Left, Top, 201);
  WriteCharAt(Left, Bottom, 200);
  WriteCharAt(Right, Top, 187);
  if (Cell* corner = CellAt(screen, Right, Bottom)) *corner = Cell{188, attr};
}

void FrameWin::DrawShadow() {
  Screen& screen = M().screen;
  if (Right < Screen::kColumns) {
    for (int r = Top + 1; r <= Bottom + 1; ++r) {
      if (Cell* cell = CellAt(screen, Right + 1, r)) cell->attr = kShadowAttr;
    }
  }
  const int shaded = std::min<int>(Right, screen.WindowRight() - 1) - Left + 1;
  if (Cell* cells = shaded > 0 ? CellsAt(screen, Left + 1, Bottom + 1, shaded) : nullptr) {
    ShadeCells(cells, shaded, kShadowAttr);
  } else {
    for (int c = Left; c <= Right && c < screen.WindowRight(); ++c) {
      if (Cell* cell = CellAt(screen, c + 1, Bottom + 1)) cell->attr = kShadowAttr;
    }
  }
}

void FrameWin::DrawFrame() {
  if (!DrawnWithin()) {
    DrawCells();
    DrawShadow();
    if (Right - Left > 4) WriteAt(Left + 2, Top, " " + Title + " ");
    MoveCursor(Left + 2, Top + 1);
    return;
  }
  Screen& screen = M().screen;
  const int width = Right - Left + 1;
  if (!drawn_.empty() && drawn_from_ == Drawing()) {
    const Cell* in = drawn_.data();
    for (int r = Top; r <= Bottom; ++r, in += width) {
      CopyCells(&screen.At(Left, r), in, width);
    }
    TextAttr = Fg + Bg * 16;
  } else {
    DrawCells();
    if (Right - Left > 4) WriteAt(Left + 2, Top, " " + Title + " ");
    drawn_.resize(static_cast<size_t>(width) * (Bottom - Top + 1));
    Cell* out = drawn_.data();
    for (int r = Top; r <= Bottom; ++r, out += width) {
      CopyCells(out, &screen.At(Left, r), width);
    }
    drawn_from_ = Drawing();
  }
  DrawShadow();
  MoveCursor(Left + 2, Top + 1);
}

void FrameWin::CloseFrame() {
  if (!Saved) return;
  Screen& screen = M().screen;
  const uint8_t* in = Saved;
  const uint8_t* end = Saved + SavedSize;  // the edges may have been stored anew since
  const int cols = Right - Left + 2;
  for (int r = Top; r <= Bottom + 1 && in < end; ++r) {
    const int n = std::min<long>(cols, (end - in) / 2);
    if (Cell* cells = n > 0 ? CellsAt(screen, Left, r, n) : nullptr) {
      CopyCells(cells, reinterpret_cast<const Cell*>(in), n);
      in += n * sizeof(Cell);
      continue;
    }
    for (int c = Left; c <= Right + 1 && in < end; ++c) {
      Cell* cell = CellAt(screen, c, r);
      if (cell) *cell = Cell{in[0], in[1]};
      in += 2;
    }
  }
  FreeBlock(Saved, SavedSize);
  Saved = nullptr;
  SavedSize = 0;
}

void WriteAt(int col, int row, std::string_view text) {
  MoveCursor(col, row);
  WriteText(text);
}

void DrawBar(int col, int row, int width, int percent, uint8_t fill_char, uint8_t rest_char) {
  int n = static_cast<uint16_t>(width * percent) / 100;
  // A bar of glyphs that lies within the window is one write: each cell's WriteAt would find
  // the cursor just where the cell before left it.
  const int cells = rest_char == 0 || n > width ? n : width;
  Screen& screen = M().screen;
  if (cells > 0 && col >= 1 && row >= 1 && row <= screen.WindowBottom() - screen.WindowTop() + 1 &&
      col + cells - 1 <= screen.WindowRight() - screen.WindowLeft() + 1 &&
      !Screen::IsControl(fill_char) && (rest_char == 0 || !Screen::IsControl(rest_char))) {
    MoveCursor(col, row);
    screen.WriteGlyphs(fill_char, n);
    if (cells > n) screen.WriteGlyphs(rest_char, cells - n);
    return;
  }
  for (int c = col; c <= col + n - 1; ++c) WriteCharAt(c, row, fill_char);
  if (rest_char == 0) return;
  for (int c = col + n; c <= col + width - 1; ++c) WriteCharAt(c, row, rest_char);
}

}  // namespace vorn
