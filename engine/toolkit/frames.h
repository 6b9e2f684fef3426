// Framed pop-up windows with a drop shadow that save the cells they cover and give them back
// when closed, and the two small writers WriteAt and DrawBar.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/cells/screen.h"
#include "engine/cells/short_str.h"

namespace vorn {

struct FrameWin {
  uint8_t Fg = 0;
  uint8_t Bg = 0;
  uint8_t Left = 0;
  uint8_t Right = 0;
  uint8_t Top = 0;
  uint8_t Bottom = 0;
  ShortStr Title;
  uint8_t* Saved = nullptr;  // heap block: the cells under the frame and its shadow
  uint16_t SavedSize = 0;

  // Saves the area and draws the frame; false (nothing saved or drawn) when the heap's largest
  // free block is smaller than the saved area, or when edges that wrapped past 255 leave an
  // area no block can hold.
  bool OpenFrame(int left, int top, int width, int height, int fg, int bg, std::string_view title);
  void DrawFrame();
  // Puts the saved cells back and releases the block; nothing for a frame that is not open.
  void CloseFrame();

 private:
  // Whether the frame's cells, from Left to Right and Top to Bottom, are all that its border,
  // interior and title write: the window is the whole screen, the frame lies on it and its
  // title ends by its right corner and moves no cursor.
  bool DrawnWithin() const;
  void DrawCells();
  void DrawShadow();
  // What the frame's cells are drawn from.
  struct DrawnFrom {
    uint8_t left, right, top, bottom, fg, bg;
    ShortStr title;
    bool operator==(const DrawnFrom&) const = default;
  };
  DrawnFrom Drawing() const { return {Left, Right, Top, Bottom, Fg, Bg, Title}; }

  // A panel opened for every file is drawn the same each time: its cells as last drawn within
  // itself, and what they were drawn from; empty until then.
  std::vector<Cell> drawn_;
  DrawnFrom drawn_from_{};
};

// MoveCursor to col, row of the current window, then WriteText of `text`.
void WriteAt(int col, int row, std::string_view text);
// A bar of `width` cells at col, row: (width * percent) div 100 fill cells, then rest cells
// unless rest_char is 0, as if each cell were its own WriteAt in the current TextAttr.
void DrawBar(int col, int row, int width, int percent, uint8_t fill_char, uint8_t rest_char);

}  // namespace vorn
