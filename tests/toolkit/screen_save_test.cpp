// The screen snapshot: one page on a short window, two on a window that ends on row 27 or lower,
// the text attribute and cursor, and the failures that leave no block behind.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/dos/console.h"
#include "engine/dos/system.h"
#include "engine/testing/test_machine.h"
#include "engine/toolkit/toolkit.h"
#include "tests/toolkit/cell_rows.h"

namespace vorn {
namespace {

constexpr uint32_t kPage = 4000;

// Marks every cell of the memory behind the screen, so that what was put back shows.
void Scribble(Screen& screen) {
  std::memset(screen.Bytes(), 0x5A, Screen::kBytes);
}

bool RowsRestored(const Screen& screen, const std::vector<Cell>& before, int from, int to) {
  for (int r = from; r <= to; ++r) {
    for (int c = 1; c <= 80; ++c) {
      if (!(screen.At(c, r) == before[(r - 1) * 80 + c - 1])) return false;
    }
  }
  return true;
}

bool RowsScribbled(const Screen& screen, int from, int to) {
  for (int r = from; r <= to; ++r) {
    for (int c = 1; c <= 80; ++c) {
      if (!(screen.At(c, r) == Cell{0x5A, 0x5A})) return false;
    }
  }
  return true;
}

struct SnapshotCase {
  int rows;
  int window_bottom;
  bool two_pages;
};

TEST(ScreenSave, PagesFollowTheWindowTest) {
  const SnapshotCase cases[] = {
      {25, 25, false}, {43, 43, true}, {50, 50, true},
      {50, 26, false}, {50, 27, true}, {43, 30, true},
  };
  for (const SnapshotCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows, window to row " << c.window_bottom);
    TestMachine tm(c.rows);
    MachineScope scope(*tm.machine);
    FillCells(tm.screen(), true);
    SetWindow(1, 1, 80, c.window_bottom);
    MoveCursor(12, 7);
    TextAttr = 0x3E;
    auto before = AllCells(tm.screen());

    ScreenSave save;
    ASSERT_TRUE(save.Init());
    EXPECT_EQ(save.Attr, 0x3E);
    EXPECT_EQ(save.Col, 12);
    EXPECT_EQ(save.Row, 7);
    EXPECT_EQ(save.Page2 != nullptr, c.two_pages);
    EXPECT_EQ(FreeMemory(), kRealModeHeapBytes - (c.two_pages ? 2 : 1) * kPage);

    Scribble(tm.screen());
    MoveCursor(1, 1);
    TextAttr = 0x07;
    save.Restore();
    EXPECT_EQ(TextAttr, 0x3E);
    EXPECT_EQ(CursorColumn(), 12);
    EXPECT_EQ(CursorRow(), 7);
    EXPECT_TRUE(RowsRestored(tm.screen(), before, 1, 25));
    if (c.two_pages) {
      // Rows 26 to 50, past the 43rd on a 43-row screen too.
      EXPECT_TRUE(RowsRestored(tm.screen(), before, 26, 50));
    } else {
      EXPECT_TRUE(RowsScribbled(tm.screen(), 26, 50));
    }
    EXPECT_TRUE(RowsScribbled(tm.screen(), 51, 51));

    // The snapshot stays for a second restore.
    Scribble(tm.screen());
    save.Restore();
    EXPECT_TRUE(RowsRestored(tm.screen(), before, 1, 25));

    save.Done();
    EXPECT_EQ(FreeMemory(), kRealModeHeapBytes);
  }
}

TEST(ScreenSave, CursorIsKeptRelativeToTheWindow) {
  TestMachine tm;
  MachineScope scope(*tm.machine);
  SetWindow(5, 4, 60, 20);
  MoveCursor(3, 2);
  ScreenSave save;
  ASSERT_TRUE(save.Init());
  EXPECT_EQ(save.Col, 3);
  EXPECT_EQ(save.Row, 2);
  MoveCursor(10, 10);
  save.Restore();
  EXPECT_EQ(tm.screen().CursorScreenColumn(), 7);
  EXPECT_EQ(tm.screen().CursorScreenRow(), 5);
  save.Done();
}

// Restore puts back the second page only while the window test holds.
TEST(ScreenSave, RestoreMakesTheWindowTestAgain) {
  TestMachine tm(50);
  MachineScope scope(*tm.machine);
  FillCells(tm.screen(), true);
  auto before = AllCells(tm.screen());
  ScreenSave save;
  ASSERT_TRUE(save.Init());
  Scribble(tm.screen());
  SetWindow(1, 1, 80, 26);
  save.Restore();
  EXPECT_TRUE(RowsRestored(tm.screen(), before, 1, 25));
  EXPECT_TRUE(RowsScribbled(tm.screen(), 26, 50));
  SetWindow(1, 1, 80, 50);
  save.Restore();
  EXPECT_TRUE(RowsRestored(tm.screen(), before, 26, 50));
  save.Done();
  EXPECT_EQ(FreeMemory(), kRealModeHeapBytes);
}

struct FailureCase {
  int rows;
  uint32_t heap_bytes;
  bool succeeds;
};

// A block needs more than 4000 bytes free, at the first page and again at the second.
TEST(ScreenSave, FailsWithoutLeavingABlock) {
  const FailureCase cases[] = {
      {25, 4000, false}, {25, 4001, true}, {50, 4001, false},
      {50, 8000, false}, {50, 8001, true}, {43, 8000, false},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows, heap " << c.heap_bytes);
    TestMachine tm(c.rows, c.heap_bytes);
    MachineScope scope(*tm.machine);
    FillCells(tm.screen(), true);
    auto before = AllCells(tm.screen());
    ScreenSave save;
    EXPECT_EQ(save.Init(), c.succeeds);
    if (!c.succeeds) {
      EXPECT_EQ(FreeMemory(), c.heap_bytes);
      EXPECT_EQ(save.Page1, nullptr);
      EXPECT_EQ(save.Page2, nullptr);
    }
    // Restoring and finishing a failed snapshot copies and releases nothing.
    Scribble(tm.screen());
    save.Restore();
    if (c.succeeds) {
      EXPECT_TRUE(RowsRestored(tm.screen(), before, 1, c.rows));
    } else {
      EXPECT_TRUE(RowsScribbled(tm.screen(), 1, 50));
    }
    save.Done();
    EXPECT_EQ(FreeMemory(), c.heap_bytes);
  }
}

}  // namespace
}  // namespace vorn
