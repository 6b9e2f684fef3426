// The walker's progress line against the line written step by step as the walker's rules give
// it (to column 1, the path, clear to the line end, to the counts' column, "Files/Dirs: " and
// the two counts in their fields): after every line the same cells, attributes and cursor, in
// random windows of one row and of more, for paths short, up to the row's end and wrapping over
// it, with bytes the console acts on, and counts that grow by one, carry, outgrow their fields,
// jump and wrap at 2^32.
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
  const int n = 12 + std::max(5, static_cast<int>(std::to_string(files).size())) +
                std::max(4, static_cast<int>(std::to_string(dirs).size()));
  const int column = 56 + n > width ? std::max(1, width - n) : 56;
  MoveCursor(1, CursorRow());
  WriteText(p);
  ClearToLineEnd();
  MoveCursor(column, CursorRow());
  WriteText("Files/Dirs: ");
  WriteInt(files, 5);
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

}  // namespace
}  // namespace vorn
