// Framed pop-up windows that give back the cells they cover, WriteAt and DrawBar.
#include "engine/toolkit/frames.h"

#include "engine/dos/console.h"
#include "engine/dos/heap.h"
#include "engine/dos/machine.h"
#include "engine/dos/system.h"

namespace vorn {
namespace {

constexpr uint8_t kShadowAttr = 8;

// ScreenCells as the flat array of cells it is: column 81 of a row is column 1 of the next.
Cell* CellAt(int col, int row) {
  long index = static_cast<long>(row - 1) * Screen::kColumns + (col - 1);
  if (index < 0 || index >= static_cast<long>(Screen::kCellRows + 1) * Screen::kColumns)
    return nullptr;
  return &M().screen.At(1, 1) + index;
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
  uint8_t* out = Saved;
  for (int r = Top; r <= Bottom + 1; ++r) {
    for (int c = Left; c <= Right + 1; ++c) {
      Cell* cell = CellAt(c, r);
      *out++ = cell ? cell->ch : ' ';
      *out++ = cell ? cell->attr : 0;
    }
  }
  DrawFrame();
  return true;
}

void FrameWin::DrawFrame() {
  Screen& screen = M().screen;
  auto fill = static_cast<uint8_t>(Bg * 17);
  for (int r = Top; r <= Bottom; ++r) {
    for (int c = Left; c <= Right; ++c) {
      if (Cell* cell = CellAt(c, r)) *cell = Cell{' ', fill};
    }
  }
  auto attr = static_cast<uint8_t>(Fg + Bg * 16);
  TextAttr = attr;
  for (int row : {static_cast<int>(Top), static_cast<int>(Bottom)}) {
    MoveCursor(Left + 1, row);
    for (int c = Left + 1; c <= Right - 1; ++c) WriteChar(205);
  }
  for (int r = Top + 1; r <= Bottom - 1; ++r) {
    WriteCharAt(Left, r, 186);
    if (Right <= screen.WindowRight()) WriteCharAt(Right, r, 186);
  }
  WriteCharAt(Left, Top, 201);
  WriteCharAt(Left, Bottom, 200);
  WriteCharAt(Right, Top, 187);
  if (Cell* corner = CellAt(Right, Bottom)) *corner = Cell{188, attr};
  if (Right < Screen::kColumns) {
    for (int r = Top + 1; r <= Bottom + 1; ++r) {
      if (Cell* cell = CellAt(Right + 1, r)) cell->attr = kShadowAttr;
    }
  }
  for (int c = Left; c <= Right && c < screen.WindowRight(); ++c) {
    if (Cell* cell = CellAt(c + 1, Bottom + 1)) cell->attr = kShadowAttr;
  }
  if (Right - Left > 4) WriteAt(Left + 2, Top, " " + Title + " ");
  MoveCursor(Left + 2, Top + 1);
}

void FrameWin::CloseFrame() {
  if (!Saved) return;
  const uint8_t* in = Saved;
  const uint8_t* end = Saved + SavedSize;  // the edges may have been stored anew since
  for (int r = Top; r <= Bottom + 1 && in < end; ++r) {
    for (int c = Left; c <= Right + 1 && in < end; ++c) {
      Cell* cell = CellAt(c, r);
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
  for (int c = col; c <= col + n - 1; ++c) WriteCharAt(c, row, fill_char);
  if (rest_char == 0) return;
  for (int c = col + n; c <= col + width - 1; ++c) WriteCharAt(c, row, rest_char);
}

}  // namespace vorn
