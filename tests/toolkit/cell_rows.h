// Screen rows written in a compact notation for hand-computed expectations of framed windows:
// characters where F 7 L J stand for the corners, = and | for the double lines, and attributes
// by letter.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/cells/screen.h"
#include "engine/testing/test_machine.h"

namespace vorn {

// Characters: F 201 (top left), 7 187 (top right), L 200 (bottom left), J 188 (bottom right),
// = 205, | 186; every other letter stands for itself.
inline uint8_t GlyphOf(char c) {
  switch (c) {
    case 'F':
      return 201;
    case '7':
      return 187;
    case 'L':
      return 200;
    case 'J':
      return 188;
    case '=':
      return 205;
    case '|':
      return 186;
    default:
      return static_cast<uint8_t>(c);
  }
}

// Attributes: . 7 (as the screen starts), s 8 (shadow), b 0x1F and i 0x11 (white on blue
// border and blue interior), R 0x4F and r 0x44 (the same on red), y 0x1E (yellow on blue).
inline uint8_t AttrOf(char c) {
  switch (c) {
    case '.':
      return 0x07;
    case 's':
      return 0x08;
    case 'b':
      return 0x1F;
    case 'i':
      return 0x11;
    case 'R':
      return 0x4F;
    case 'r':
      return 0x44;
    case 'y':
      return 0x1E;
    default:
      ADD_FAILURE() << "no attribute letter " << c;
      return 0;
  }
}

// Checks the cells from (col, row) on against `chars` and `attrs`, naming the first cell that
// differs.
inline testing::AssertionResult CellsAre(const Screen& screen, int col, int row,
                                         std::string_view chars, std::string_view attrs) {
  if (chars.size() != attrs.size()) {
    return testing::AssertionFailure() << "expectation of unequal lengths at row " << row;
  }
  for (size_t i = 0; i < chars.size(); ++i) {
    Cell cell = screen.At(col + static_cast<int>(i), row);
    Cell want{GlyphOf(chars[i]), AttrOf(attrs[i])};
    if (!(cell == want)) {
      return testing::AssertionFailure()
             << "cell (" << col + static_cast<int>(i) << ", " << row << "): char " << int{cell.ch}
             << " attr " << int{cell.attr} << ", expected char " << int{want.ch} << " attr "
             << int{want.attr};
    }
  }
  return testing::AssertionSuccess();
}

inline std::string Rep(int n, char c) {
  return std::string(static_cast<size_t>(n), c);
}

// Every cell of the memory behind the screen, the unseen rows included.
inline std::vector<Cell> AllCells(const Screen& screen) {
  const auto* first = reinterpret_cast<const Cell*>(screen.Bytes());
  return std::vector<Cell>(first, first + (Screen::kCellRows + 1) * Screen::kColumns);
}

// Fills every cell of the memory behind the screen: '.' in attribute 7 when `varied` is false,
// otherwise characters and attributes that differ from cell to cell, so that a cell put back
// in the wrong place shows.
inline void FillCells(Screen& screen, bool varied) {
  auto* first = reinterpret_cast<Cell*>(screen.Bytes());
  int count = (Screen::kCellRows + 1) * Screen::kColumns;
  for (int i = 0; i < count; ++i) {
    first[i] = varied ? Cell{static_cast<uint8_t>('A' + i % 53), static_cast<uint8_t>(i % 251)}
                      : Cell{'.', 0x07};
  }
}

}  // namespace vorn
