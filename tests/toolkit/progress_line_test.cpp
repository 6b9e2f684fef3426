// The walker's progress line against the line written step by step (to column 1, the path cut
// where it would reach the counts, clear to the line end, to the counts' column, "Files/Dirs: "
// and the two counts in their fields, a blank between them once one is wider than its field):
// after every line the same cells, attributes and cursor, in random windows of one row and of
// more, for paths short, up to the row's end and far over it, with bytes the console acts on,
// and counts that grow by one, carry, outgrow their fields, jump and wrap at 2^32. And the cells
// of lines whose path or counts do not fit, case by case.
#include "engine/toolkit/progress_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "engine/dos/console.h"
#include "engine/testing/test_machine.h"

namespace vorn {
namespace {

void WriteStepByStep(const ShortStr& p, uint32_t files, uint32_t dirs) {
  const Screen& screen = M().screen;
  const int width = screen.WindowRight() - screen.WindowLeft() + 1;
  const bool apart = files > 99999 || dirs > 9999;
  const int n = 12 + std::max(5, static_cast<int>(std::to_string(files).size())) + apart +
                std::max(4, static_cast<int>(std::to_string(dirs).size()));
  const int column = 56 + n > width ? std::max(1, width - n) : 56;
  MoveCursor(1, CursorRow());
  WriteText(p.View().substr(0, column - 1));
  ClearToLineEnd();
  MoveCursor(column, CursorRow());
  WriteText("Files/Dirs: ");
  WriteInt(files, 5);
  if (apart) WriteText(" ");
  WriteInt(dirs, 4);
}

ShortStr RandomText(std::mt19937& random, int length, bool controls) {
  std::string text(static_cast<size_t>(length), 'a');
  for (char& c : text) {
    c = static_cast<char>(controls && random() % 8 == 0 ? "\a\b\n\r"[random() % 4]
                                                        : 32 + random() % 224);
  }
  return ShortStr(text);
}

TEST(ProgressLine, LeavesWhatWritingItStepByStepLeaves) {
  std::mt19937 random(23);
  for (int walk = 0; walk < 300; ++walk) {
    const int x1 = 1 + random() % 40, y1 = 1 + random() % 25;
    const int x2 = std::min(80, x1 + 30 + static_cast<int>(random() % 50));
    const int y2 = random() % 2 ? y1 : std::min(25, y1 + static_cast<int>(random() % 4));
    const bool controls = random() % 4 == 0;
    uint32_t files = random() % 3 ? random() % 100 : 99990 + random() % 20;
    uint32_t dirs = random() % 3 ? random() % 100 : 4294967290u + random() % 4;
    TestMachine at_once, step_by_step;
    for (TestMachine* tm : {&at_once, &step_by_step}) {
      MachineScope scope(*tm->machine);
      for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) tm->screen().At(c, r) = Cell{static_cast<uint8_t>(c), 7};
      }
      SetWindow(x1, y1, x2, y2);
      TextAttr = 0x1F;
    }
    ProgressLine line;
    const ShortStr dir = RandomText(random, static_cast<int>(random() % 120), controls);
    for (int entry = 0; entry < 60; ++entry) {
      const int most = random() % 4 == 0 ? 255 : 40;
      const ShortStr name = RandomText(random, 1 + static_cast<int>(random() % most), controls);
      {
        MachineScope scope(*at_once.machine);
        line.Show(dir, !HasControlByte(dir.View()), name, files, dirs);
      }
      {
        MachineScope scope(*step_by_step.machine);
        WriteStepByStep(dir + name, files, dirs);
      }
      SCOPED_TRACE(testing::Message() << "window " << x1 << "," << y1 << "-" << x2 << "," << y2
                                      << ", walk " << walk << ", entry " << entry << ", P "
                                      << (dir + name).Length() << " long, counts " << files
                                      << "/" << dirs);
      for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) {
          ASSERT_EQ(at_once.screen().At(c, r), step_by_step.screen().At(c, r)) << c << "," << r;
        }
      }
      ASSERT_EQ(at_once.screen().CursorScreenColumn(),
                step_by_step.screen().CursorScreenColumn());
      ASSERT_EQ(at_once.screen().CursorScreenRow(), step_by_step.screen().CursorScreenRow());
      switch (random() % 8) {
        case 0:
          ++dirs;
          break;
        case 1:
          files += random() % 3000;
          break;
        case 2:
          break;
        default:
          ++files;
      }
    }
  }
}

// A path of `length` characters that shows where it was cut: "P0123456789P0123...".
ShortStr PathOf(int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += i % 11 == 0 ? 'P' : static_cast<char>('0' + i % 11 - 1);
  return ShortStr(text);
}

// What a line shows where its path or its counts do not fit, and that it shows exactly what the
// walker always showed where they do: in a window of columns x1 to x2 and rows y1 to y2, the
// cursor on the window's row `row`, the window's row holds the path's first `path_cells`
// characters, blanks, `block` from the window's column `column`, and blanks to the window's
// end; the cursor follows the block, and no other cell changes.
TEST(ProgressLine, CutsThePathAndSetsWideCountsApartNeverReachingTheLastColumn) {
  struct Case {
    int path_length;
    uint32_t files, dirs;
    int x1, y1, x2, y2, row;
    int path_cells, column;
    const char* block;
  } cases[] = {
      // Counts in their fields: nothing between them, even where both fill them.
      {10, 12, 3, 1, 25, 80, 25, 1, 10, 56, "Files/Dirs:    12   3"},
      {10, 99999, 9999, 1, 25, 80, 25, 1, 10, 56, "Files/Dirs: 999999999"},
      {55, 0, 0, 1, 25, 80, 25, 1, 55, 56, "Files/Dirs:     0   0"},
      // A count wider than its field: a blank between the two, the block moving left only
      // where it would reach the last column.
      {10, 105000, 10403, 1, 25, 80, 25, 1, 10, 56, "Files/Dirs: 105000 10403"},
      {10, 100000, 5, 1, 25, 80, 25, 1, 10, 56, "Files/Dirs: 100000    5"},
      {10, 5, 10000, 1, 25, 80, 25, 1, 10, 56, "Files/Dirs:     5 10000"},
      {10, 4294967295u, 4294967295u, 1, 25, 80, 25, 1, 10, 47,
       "Files/Dirs: 4294967295 4294967295"},
      {60, 1000000, 100000, 1, 25, 80, 25, 1, 53, 54, "Files/Dirs: 1000000 100000"},
      // A path that reaches the counts gives way to them, however long it is.
      {56, 12, 3, 1, 25, 80, 25, 1, 55, 56, "Files/Dirs:    12   3"},
      {79, 12, 3, 1, 25, 80, 25, 1, 55, 56, "Files/Dirs:    12   3"},
      {80, 12, 3, 1, 25, 80, 25, 1, 55, 56, "Files/Dirs:    12   3"},
      {255, 12, 3, 1, 25, 80, 25, 1, 55, 56, "Files/Dirs:    12   3"},
      {200, 4294967295u, 7, 1, 25, 80, 25, 1, 52, 53, "Files/Dirs: 4294967295    7"},
      // Windows narrower than the line: the block ends before the last column, in a window
      // too narrow for it cut there.
      {30, 12, 3, 1, 25, 40, 25, 1, 18, 19, "Files/Dirs:    12   3"},
      {100, 12, 3, 41, 1, 80, 1, 1, 18, 19, "Files/Dirs:    12   3"},
      {100, 12, 3, 61, 25, 80, 25, 1, 0, 1, "Files/Dirs:    12  "},
      {100, 123456, 3, 71, 25, 80, 25, 1, 0, 1, "Files/Dir"},
      // A window of several rows: a long path stays on the cursor's row.
      {200, 12, 3, 1, 5, 80, 10, 3, 55, 56, "Files/Dirs:    12   3"},
      {255, 12, 3, 21, 2, 70, 4, 3, 28, 29, "Files/Dirs:    12   3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "path of " << c.path_length << ", counts " << c.files
                                    << "/" << c.dirs << ", window " << c.x1 << "," << c.y1
                                    << "-" << c.x2 << "," << c.y2);
    TestMachine tm;
    MachineScope scope(*tm.machine);
    const auto before = [](int col, int row) {
      return Cell{static_cast<uint8_t>('A' + (col + row) % 26), 7};
    };
    for (int r = 1; r <= 25; ++r) {
      for (int col = 1; col <= 80; ++col) tm.screen().At(col, r) = before(col, r);
    }
    SetWindow(c.x1, c.y1, c.x2, c.y2);
    TextAttr = 0x1F;
    MoveCursor(1, c.row);
    ProgressLine line;
    const ShortStr path = PathOf(c.path_length);
    line.Show(ShortStr(), true, path, c.files, c.dirs);

    const std::string block = c.block;
    const int screen_row = c.y1 + c.row - 1;
    std::string want;
    want += path.View().substr(0, c.path_cells);
    want.append(c.column - 1 - c.path_cells, ' ');
    want += block;
    want.append(c.x2 - c.x1 + 1 - want.size(), ' ');
    std::string got;
    for (int col = c.x1; col <= c.x2; ++col) got += static_cast<char>(tm.screen().At(col, screen_row).ch);
    EXPECT_EQ(got, want);
    for (int r = 1; r <= 25; ++r) {
      for (int col = 1; col <= 80; ++col) {
        const bool in_line = r == screen_row && col >= c.x1 && col <= c.x2;
        if (in_line) {
          EXPECT_EQ(tm.screen().At(col, r).attr, 0x1F) << col << "," << r;
        } else {
          ASSERT_EQ(tm.screen().At(col, r), before(col, r)) << col << "," << r;
        }
      }
    }
    EXPECT_EQ(tm.screen().CursorScreenRow(), screen_row);
    EXPECT_EQ(tm.screen().CursorScreenColumn(),
              c.x1 - 1 + c.column + static_cast<int>(block.size()));
  }
}

}  // namespace
}  // namespace vorn
