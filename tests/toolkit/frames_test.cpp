// Framed windows checked cell by cell: border, title, interior, shadows, the saved area with the
// unseen row, the refusal on a small heap, and the two small writers WriteAt and DrawBar.
#include "engine/toolkit/frames.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/dos/console.h"
#include "engine/dos/system.h"
#include "engine/testing/test_machine.h"
#include "tests/toolkit/cell_rows.h"

namespace vorn {
namespace {

class FrameTest : public testing::Test {
 protected:
  explicit FrameTest(uint32_t heap_bytes = kRealModeHeapBytes) : tm_(25, heap_bytes) {
    FillCells(tm_.screen(), false);
  }
  const Screen& screen() { return tm_.screen(); }

  TestMachine tm_;
  MachineScope scope_{*tm_.machine};
};

TEST_F(FrameTest, FullWidthFrameHasNoRightShadow) {
  auto before = AllCells(tm_.screen());
  FrameWin frame;
  ASSERT_TRUE(frame.OpenFrame(1, 5, 80, 4, 15, 1, "main"));
  EXPECT_EQ(frame.Right, 80);
  EXPECT_EQ(frame.Bottom, 8);
  EXPECT_TRUE(CellsAre(screen(), 1, 4, Rep(80, '.'), Rep(80, '.')));
  EXPECT_TRUE(CellsAre(screen(), 1, 5, "F= main " + Rep(71, '=') + "7", Rep(80, 'b')));
  for (int row : {6, 7}) {
    EXPECT_TRUE(CellsAre(screen(), 1, row, "|" + Rep(78, ' ') + "|", "b" + Rep(78, 'i') + "b"));
  }
  EXPECT_TRUE(CellsAre(screen(), 1, 8, "L" + Rep(78, '=') + "J", Rep(80, 'b')));
  // The bottom shadow covers columns 2 to 80; column 1 of the rows below would be column 81.
  EXPECT_TRUE(CellsAre(screen(), 1, 9, Rep(80, '.'), "." + Rep(79, 's')));
  EXPECT_TRUE(CellsAre(screen(), 1, 10, Rep(80, '.'), Rep(80, '.')));
  EXPECT_EQ(CursorColumn(), 3);
  EXPECT_EQ(CursorRow(), 6);
  EXPECT_EQ(TextAttr, 0x1F);
  EXPECT_EQ(FreeMemory(), kRealModeHeapBytes - 5 * 81 * 2);

  frame.CloseFrame();
  EXPECT_EQ(AllCells(tm_.screen()), before);
  EXPECT_EQ(FreeMemory(), kRealModeHeapBytes);
  EXPECT_EQ(frame.Saved, nullptr);
}

TEST_F(FrameTest, FrameBesideAShadowSavesAndRestoresTheShadedCells) {
  FrameWin left_frame, right_frame;
  ASSERT_TRUE(left_frame.OpenFrame(1, 1, 25, 3, 15, 1, "ab"));
  EXPECT_TRUE(CellsAre(screen(), 1, 1, "F= ab " + Rep(18, '=') + "7.", Rep(25, 'b') + "."));
  EXPECT_TRUE(CellsAre(screen(), 1, 2, "|" + Rep(23, ' ') + "|.", "b" + Rep(23, 'i') + "bs"));
  EXPECT_TRUE(CellsAre(screen(), 1, 3, "L" + Rep(23, '=') + "J.", Rep(25, 'b') + "s"));
  EXPECT_TRUE(CellsAre(screen(), 1, 4, Rep(27, '.'), "." + Rep(25, 's') + "."));
  auto after_left = AllCells(tm_.screen());

  ASSERT_TRUE(right_frame.OpenFrame(26, 1, 20, 4, 15, 4, "cd"));
  EXPECT_TRUE(CellsAre(screen(), 26, 1, "F= cd " + Rep(13, '=') + "7.", Rep(20, 'R') + "."));
  for (int row : {2, 3}) {
    EXPECT_TRUE(CellsAre(screen(), 26, row, "|" + Rep(18, ' ') + "|.", "R" + Rep(18, 'r') + "Rs"));
  }
  EXPECT_TRUE(CellsAre(screen(), 26, 4, "L" + Rep(18, '=') + "J.", Rep(20, 'R') + "s"));
  EXPECT_TRUE(CellsAre(screen(), 26, 5, Rep(21, '.'), "." + Rep(20, 's')));
  // The left frame's bottom shadow up to column 25 is untouched by the right frame.
  EXPECT_TRUE(CellsAre(screen(), 1, 4, Rep(25, '.'), "." + Rep(24, 's')));

  right_frame.CloseFrame();
  EXPECT_EQ(AllCells(tm_.screen()), after_left);
  EXPECT_TRUE(CellsAre(screen(), 26, 2, "..", "s."));
  left_frame.CloseFrame();
  EXPECT_TRUE(CellsAre(screen(), 1, 4, Rep(27, '.'), Rep(27, '.')));
  EXPECT_EQ(FreeMemory(), kRealModeHeapBytes);
}

TEST_F(FrameTest, ClosePutsBackEveryCellInPlace) {
  FillCells(tm_.screen(), true);
  auto before = AllCells(tm_.screen());
  FrameWin frame;
  ASSERT_TRUE(frame.OpenFrame(7, 3, 30, 10, 15, 2, "Cells"));
  frame.CloseFrame();
  EXPECT_EQ(AllCells(tm_.screen()), before);
  // The same object opens again after it was closed.
  ASSERT_TRUE(frame.OpenFrame(40, 12, 12, 5, 15, 6, "Again"));
  frame.CloseFrame();
  EXPECT_EQ(AllCells(tm_.screen()), before);
  EXPECT_EQ(FreeMemory(), kRealModeHeapBytes);
}

// The right border is only drawn inside the window; the corner meant for (Right, Top) lands at
// the cursor, which the bottom-left corner left at (Left + 1, Bottom).
TEST_F(FrameTest, FrameReachingPastTheWindowsRightEdge) {
  SetWindow(1, 1, 79, 25);
  FrameWin frame;
  ASSERT_TRUE(frame.OpenFrame(60, 5, 21, 4, 15, 1, "w"));
  EXPECT_TRUE(CellsAre(screen(), 60, 5, "F= w " + Rep(15, '=') + " ", Rep(20, 'b') + "i"));
  for (int row : {6, 7}) {
    EXPECT_TRUE(CellsAre(screen(), 60, row, "|" + Rep(20, ' '), "b" + Rep(20, 'i')));
  }
  EXPECT_TRUE(CellsAre(screen(), 60, 8, "L7" + Rep(18, '=') + "J", Rep(21, 'b')));
  EXPECT_TRUE(CellsAre(screen(), 60, 9, Rep(21, '.'), "." + Rep(19, 's') + "."));
}

struct TitleCase {
  int width;
  const char* title;
  const char* top_row;  // from the frame's left column to the first cell that stays
  const char* top_attrs;
};

TEST_F(FrameTest, TitleOnlyFromWidthSix) {
  const TitleCase cases[] = {
      {5, "x", "F===7.", "bbbbb."},  {6, "x", "F= x 7.", "bbbbbb."},
      {6, "", "F=  =7.", "bbbbbb."}, {7, "x", "F= x =7.", "bbbbbbb."},
      {4, "x", "F==7.", "bbbb."},    {6, "xyz", "F= xyz .", "bbbbbbb."},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.width << " title \"" << c.title << "\"");
    FrameWin frame;
    ASSERT_TRUE(frame.OpenFrame(10, 3, c.width, 3, 15, 1, c.title));
    EXPECT_TRUE(CellsAre(screen(), 10, 3, c.top_row, c.top_attrs));
    frame.CloseFrame();
    FillCells(tm_.screen(), false);
  }
}

TEST_F(FrameTest, LongTitleIsCutTo64AndRunsPastTheCorner) {
  std::string title;
  for (int i = 0; i < 70; ++i) title += static_cast<char>('a' + i % 26);
  FrameWin frame;
  ASSERT_TRUE(frame.OpenFrame(1, 1, 30, 3, 15, 1, title));
  EXPECT_EQ(frame.Title, title.substr(0, 64));
  EXPECT_TRUE(CellsAre(screen(), 1, 1, "F= " + title.substr(0, 64) + " .", Rep(68, 'b') + "."));
}

TEST_F(FrameTest, FrameOnTheLastRowSavesTheUnseenRow) {
  FillCells(tm_.screen(), true);
  auto before = AllCells(tm_.screen());
  FrameWin frame;
  ASSERT_TRUE(frame.OpenFrame(1, 23, 80, 3, 15, 1, "Bottom"));
  // The corner is put straight into the screen's last cell: nothing scrolled.
  EXPECT_TRUE(tm_.ScrolledOff().empty());
  EXPECT_EQ(tm_.screen().At(1, 1), before[0]);
  EXPECT_TRUE(CellsAre(screen(), 1, 25, "L" + Rep(78, '=') + "J", Rep(80, 'b')));
  // Row 26 is the unseen one: shaded from column 2 on, its characters kept.
  for (int c = 1; c <= 80; ++c) {
    Cell cell = tm_.screen().At(c, 26);
    EXPECT_EQ(cell.ch, before[25 * 80 + c - 1].ch) << "column " << c;
    EXPECT_EQ(cell.attr, c == 1 ? before[25 * 80].attr : 8) << "column " << c;
  }
  EXPECT_EQ(FreeMemory(), kRealModeHeapBytes - 4 * 81 * 2);
  // The saved area's last cell lies past column 80 of the unseen row.
  tm_.screen().At(1, 27) = Cell{'!', 0x4E};
  frame.CloseFrame();
  EXPECT_EQ(AllCells(tm_.screen()), before);
}

TEST_F(FrameTest, CloseOfAFrameNeverOpenedChangesNothing) {
  FrameWin frame;
  auto before = AllCells(tm_.screen());
  frame.CloseFrame();
  EXPECT_EQ(AllCells(tm_.screen()), before);
  EXPECT_EQ(FreeMemory(), kRealModeHeapBytes);
}

TEST_F(FrameTest, EdgesThatWrapPast255AreRefused) {
  FillCells(tm_.screen(), true);
  auto before = AllCells(tm_.screen());
  FrameWin frame;
  EXPECT_FALSE(frame.OpenFrame(200, 1, 100, 3, 15, 1, "wrap"));
  EXPECT_FALSE(frame.OpenFrame(1, 250, 10, 10, 15, 1, "wrap"));
  EXPECT_FALSE(frame.OpenFrame(2, 1, 255, 3, 15, 1, "wrap"));      // Right 0: no column at all
  EXPECT_FALSE(frame.OpenFrame(10, 10, 254, 254, 15, 1, "wrap"));  // Right, Bottom 7
  frame.CloseFrame();
  EXPECT_EQ(AllCells(tm_.screen()), before);
  EXPECT_EQ(FreeMemory(), kRealModeHeapBytes);
}

// A heap of exactly the saved area's size (10 x 4 frame: 5 rows of 11 cells, 110 bytes) and one
// byte less.
class SmallHeapFrameTest : public FrameTest, public testing::WithParamInterface<uint32_t> {
 protected:
  SmallHeapFrameTest() : FrameTest(GetParam()) {}
};

TEST_P(SmallHeapFrameTest, RefusesOnlyWhenTheAreaIsLargerThanTheLargestFreeBlock) {
  FillCells(tm_.screen(), true);
  SetCursorShape(6, 7);
  MoveCursor(30, 20);
  TextAttr = 0x2E;
  auto before = AllCells(tm_.screen());
  FrameWin frame;
  bool opened = frame.OpenFrame(5, 5, 10, 4, 15, 1, "Tiny");
  EXPECT_EQ(opened, GetParam() >= 110);
  if (opened) {
    EXPECT_EQ(FreeMemory(), 0u);
    EXPECT_NE(AllCells(tm_.screen()), before);
  } else {
    EXPECT_EQ(AllCells(tm_.screen()), before);
    EXPECT_EQ(CursorColumn(), 30);
    EXPECT_EQ(CursorRow(), 20);
    EXPECT_EQ(TextAttr, 0x2E);
  }
  frame.CloseFrame();
  EXPECT_EQ(AllCells(tm_.screen()), before);
  EXPECT_EQ(FreeMemory(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(HeapBytes, SmallHeapFrameTest, testing::Values(109u, 110u),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                           return std::string(info.param < 110 ? "OneByteShortOfTheArea"
                                                               : "ExactlyTheArea");
                         });

TEST_F(FrameTest, WriteAtOutsideTheWindowWritesAtTheCursor) {
  SetWindow(10, 5, 30, 10);
  MoveCursor(2, 2);
  TextAttr = 0x1E;
  WriteAt(50, 3, "x");
  EXPECT_TRUE(CellsAre(screen(), 11, 6, "x.", "y."));
  WriteAt(4, 3, "yz");
  EXPECT_TRUE(CellsAre(screen(), 13, 7, "yz.", "yy."));
  EXPECT_EQ(CursorColumn(), 6);
}

struct BarCase {
  int width;
  int percent;
  uint8_t rest_char;
  int fill_cells;
  int rest_cells;
};

TEST_F(FrameTest, DrawBarCells) {
  const BarCase cases[] = {
      {76, 50, 176, 38, 38}, {76, 50, 0, 38, 0},  {76, 0, 176, 0, 76},
      {76, 100, 176, 76, 0}, {10, 33, 176, 3, 7}, {10, 99, 0, 9, 0},
  };
  for (const BarCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.width << " percent " << c.percent << " rest "
                                    << int{c.rest_char});
    FillCells(tm_.screen(), false);
    TextAttr = 0x1E;
    DrawBar(3, 2, c.width, c.percent, 219, c.rest_char);
    for (int col = 1; col <= 80; ++col) {
      Cell want{'.', 0x07};
      if (col >= 3 && col < 3 + c.fill_cells) want = Cell{219, 0x1E};
      int rest_from = 3 + c.fill_cells;
      if (col >= rest_from && col < rest_from + c.rest_cells) want = Cell{c.rest_char, 0x1E};
      EXPECT_EQ(tm_.screen().At(col, 2), want) << "column " << col;
    }
  }
}

// The cell memory (the screen, the unseen row and the spare one), cursor and attribute of a
// machine, for comparing two machines.
struct ScreenState {
  std::vector<uint8_t> cells;
  int cursor_col, cursor_row, attr;
  bool operator==(const ScreenState&) const = default;
};

ScreenState StateOf(Screen& screen) {
  const auto* first = reinterpret_cast<const uint8_t*>(&screen.At(1, 1));
  return {std::vector<uint8_t>(first, first + (Screen::kCellRows + 1) * Screen::kColumns * 2),
          screen.CursorScreenColumn(), screen.CursorScreenRow(), screen.text_attr};
}

Cell* CellByIndex(int col, int row) {
  long index = static_cast<long>(row - 1) * Screen::kColumns + (col - 1);
  if (index < 0 || index >= static_cast<long>(Screen::kCellRows + 1) * Screen::kColumns)
    return nullptr;
  return &M().screen.At(1, 1) + index;
}

void CharAt(int col, int row, uint8_t c) {
  char ch = static_cast<char>(c);
  WriteAt(col, row, std::string_view(&ch, 1));
}

// A frame opened and closed as the frame's steps read, one cell and one character at a time.
struct FrameByCells {
  int left, right, top, bottom;
  std::vector<Cell> saved;

  void Open(int l, int t, int width, int height, int fg, int bg, const std::string& title) {
    left = static_cast<uint8_t>(l);
    right = static_cast<uint8_t>(l + width - 1);
    top = static_cast<uint8_t>(t);
    bottom = static_cast<uint8_t>(t + height - 1);
    for (int r = top; r <= bottom + 1; ++r) {
      for (int c = left; c <= right + 1; ++c) {
        Cell* cell = CellByIndex(c, r);
        saved.push_back(cell ? *cell : Cell{' ', 0});
      }
    }
    for (int r = top; r <= bottom; ++r) {
      for (int c = left; c <= right; ++c) {
        if (Cell* cell = CellByIndex(c, r)) *cell = Cell{' ', static_cast<uint8_t>(bg * 17)};
      }
    }
    auto attr = static_cast<uint8_t>(fg + bg * 16);
    TextAttr = attr;
    for (int row : {top, bottom}) {
      MoveCursor(left + 1, row);
      for (int c = left + 1; c <= right - 1; ++c) WriteChar(205);
    }
    for (int r = top + 1; r <= bottom - 1; ++r) {
      CharAt(left, r, 186);
      if (right <= M().screen.WindowRight()) CharAt(right, r, 186);
    }
    CharAt(left, top, 201);
    CharAt(left, bottom, 200);
    CharAt(right, top, 187);
    if (Cell* corner = CellByIndex(right, bottom)) *corner = Cell{188, attr};
    if (right < Screen::kColumns) {
      for (int r = top + 1; r <= bottom + 1; ++r) {
        if (Cell* cell = CellByIndex(right + 1, r)) cell->attr = 8;
      }
    }
    for (int c = left; c <= right && c < M().screen.WindowRight(); ++c) {
      if (Cell* cell = CellByIndex(c + 1, bottom + 1)) cell->attr = 8;
    }
    if (right - left > 4) WriteAt(left + 2, top, " " + title + " ");
    MoveCursor(left + 2, top + 1);
  }

  void Close() {
    size_t i = 0;
    for (int r = top; r <= bottom + 1; ++r) {
      for (int c = left; c <= right + 1; ++c, ++i) {
        if (Cell* cell = CellByIndex(c, r)) *cell = saved[i];
      }
    }
  }
};

void BarByCells(int col, int row, int width, int percent, uint8_t fill, uint8_t rest) {
  int n = static_cast<uint16_t>(width * percent) / 100;
  for (int c = col; c <= col + n - 1; ++c) CharAt(c, row, fill);
  if (rest == 0) return;
  for (int c = col + n; c <= col + width - 1; ++c) CharAt(c, row, rest);
}

// Two machines on the same random screen, window, cursor and attribute: one for the toolkit,
// one for the cell-by-cell steps.
class TwoMachines {
 public:
  explicit TwoMachines(std::mt19937& random) {
    const int rows = std::array{25, 43, 50}[random() % 3];
    toolkit = std::make_unique<TestMachine>(rows);
    by_cells = std::make_unique<TestMachine>(rows);
    const int x1 = 1 + random() % 80, y1 = 1 + random() % rows;
    const int x2 = x1 + random() % (81 - x1), y2 = y1 + random() % (rows + 1 - y1);
    const int col = 1 + random() % (x2 - x1 + 1), row = 1 + random() % (y2 - y1 + 1);
    const auto attr = static_cast<uint8_t>(random());
    const bool window = random() % 2;
    std::vector<uint8_t> cells((Screen::kCellRows + 1) * Screen::kColumns * 2);
    for (uint8_t& b : cells) b = static_cast<uint8_t>(random());
    for (TestMachine* tm : {toolkit.get(), by_cells.get()}) {
      std::memcpy(&tm->screen().At(1, 1), cells.data(), cells.size());
      MachineScope scope(*tm->machine);
      if (window) SetWindow(x1, y1, x2, y2);
      MoveCursor(col, row);
      TextAttr = attr;
    }
  }
  std::unique_ptr<TestMachine> toolkit, by_cells;
};

TEST(FrameCells, FramesAndBarsWriteWhatTheirStepsWriteCellByCell) {
  std::mt19937 random(21);
  for (int i = 0; i < 3000; ++i) {
    // Full-width and narrow frames, frames on the last rows and past the right edge.
    int left = 1 + random() % 90, top = 1 + random() % 52;
    int width = 1 + random() % (random() % 2 ? 90 : 8), height = 1 + random() % 8;
    auto fg = static_cast<int>(random() % 16), bg = static_cast<int>(random() % 8);
    std::string title(random() % 12, 'T');
    TwoMachines two(random);
    bool opened;
    FrameWin frame;
    {
      MachineScope scope(*two.toolkit->machine);
      opened = frame.OpenFrame(left, top, width, height, fg, bg, title);
    }
    if (!opened) continue;
    FrameByCells by_cells;
    {
      MachineScope scope(*two.by_cells->machine);
      by_cells.Open(left, top, width, height, fg, bg, title);
    }
    ASSERT_EQ(StateOf(two.toolkit->screen()), StateOf(two.by_cells->screen()))
        << "opened at " << left << "," << top << " " << width << "x" << height;
    {
      MachineScope scope(*two.toolkit->machine);
      frame.CloseFrame();
    }
    {
      MachineScope scope(*two.by_cells->machine);
      by_cells.Close();
    }
    ASSERT_EQ(StateOf(two.toolkit->screen()), StateOf(two.by_cells->screen()))
        << "closed at " << left << "," << top << " " << width << "x" << height;
  }
  const uint8_t chars[] = {0, 7, 8, 10, 13, 32, 176, 178, 219};
  for (int i = 0; i < 3000; ++i) {
    // Bars inside and across the window's edges, of control bytes too.
    int col = static_cast<int>(random() % 90) - 3, row = static_cast<int>(random() % 54) - 2;
    int width = static_cast<int>(random() % 100), percent = static_cast<int>(random() % 160);
    uint8_t fill = chars[random() % 9], rest = chars[random() % 9];
    TwoMachines two(random);
    {
      MachineScope scope(*two.toolkit->machine);
      DrawBar(col, row, width, percent, fill, rest);
    }
    {
      MachineScope scope(*two.by_cells->machine);
      BarByCells(col, row, width, percent, fill, rest);
    }
    ASSERT_EQ(StateOf(two.toolkit->screen()), StateOf(two.by_cells->screen()))
        << "bar at " << col << "," << row << " width " << width << " percent " << percent
        << " chars " << int{fill} << " " << int{rest};
  }
}

// One frame opened again and again, as a panel opened for every file is, in windows and on
// screens of every kind: half the time as it was opened before, else with one of its edges,
// colours or title (two of them of one length) changed. Each time it writes what the steps
// write, whatever it was drawn as before.
TEST(FrameCells, AFrameOpenedAgainWritesWhatItsStepsWriteEachTime) {
  std::mt19937 random(23);
  // The parts of an opening, each chosen by an index: the sides (left edge and width, in
  // pairs that share a right edge), top, height, foreground, background and title.
  const std::pair<int, int> sides[] = {{1, 80}, {3, 78}, {1, 30}, {3, 28}, {1, 5}, {2, 4}};
  const int tops[] = {1, 20, 22}, heights[] = {3, 4}, fgs[] = {15, 14}, bgs[] = {2, 1};
  const std::string titles[] = {"In Progress...", "In Progress..!", "", "Ti\rtle",
                                std::string(60, 'L')};
  const unsigned counts[] = {6, 3, 2, 2, 2, 5};
  unsigned chosen[6] = {};
  FrameWin frame;
  for (int i = 0; i < 3000; ++i) {
    if (random() % 2) {
      const unsigned part = random() % 6;
      chosen[part] = random() % counts[part];
    }
    const auto [left, width] = sides[chosen[0]];
    const int top = tops[chosen[1]], height = heights[chosen[2]];
    const int fg = fgs[chosen[3]], bg = bgs[chosen[4]];
    const std::string& title = titles[chosen[5]];
    TwoMachines two(random);
    bool opened;
    {
      MachineScope scope(*two.toolkit->machine);
      opened = frame.OpenFrame(left, top, width, height, fg, bg, title);
    }
    ASSERT_TRUE(opened);
    FrameByCells by_cells;
    {
      MachineScope scope(*two.by_cells->machine);
      by_cells.Open(left, top, width, height, fg, bg, title);
    }
    ASSERT_EQ(StateOf(two.toolkit->screen()), StateOf(two.by_cells->screen()))
        << "opened at " << left << "," << top << " " << width << "x" << height << " colours " << fg
        << "," << bg << " title " << title << " after " << i;
    MachineScope scope(*two.toolkit->machine);
    frame.CloseFrame();
  }
}
}  // namespace
}  // namespace vorn
