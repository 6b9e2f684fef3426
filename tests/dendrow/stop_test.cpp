// dendrow's "Scanning..." frame while the scan runs, and the ways a scan stops: Esc (with its
// text and pause inside the frame), other keys, 64-bit byte totals, a refused masked scan, and a
// directory that could not be listed for want of file handles.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "dendrow/dendrow.h"
#include "engine/testing/temp_dir.h"
#include "engine/testing/test_machine.h"
#include "row80.h"

namespace vorn {
namespace {

// Rows 12 to 15 of the screen (the frame and its shadow) and the window at one moment.
struct FrameView {
  std::vector<std::string> rows;
  std::vector<std::vector<uint8_t>> attrs;
  int win_left = 0, win_top = 0, win_right = 0, win_bottom = 0;
};

FrameView ViewOf(const TestMachine& tm) {
  FrameView v;
  for (int row = 12; row <= 15; ++row) {
    v.rows.push_back(tm.RowText(row));
    std::vector<uint8_t> attrs;
    for (int col = 1; col <= 80; ++col) attrs.push_back(tm.Attr(col, row));
    v.attrs.push_back(attrs);
  }
  const Screen& s = tm.machine->screen;
  v.win_left = s.WindowLeft();
  v.win_top = s.WindowTop();
  v.win_right = s.WindowRight();
  v.win_bottom = s.WindowBottom();
  return v;
}

// The scripted keyboard that also looks at the frame at its `peek_at`-th poll.
struct PeekingKeyboard : ScriptKeyboard {
  bool KeyWaiting() override {
    if (polls + 1 == peek_at) seen.push_back(ViewOf(*tm));
    return ScriptKeyboard::KeyWaiting();
  }
  const TestMachine* tm = nullptr;
  uint64_t peek_at = 0;
  std::vector<FrameView> seen;
};

// The simulated clock that also keeps every delay and the frame as it stood when it began.
struct WatchingClock : SimulatedClock {
  WatchingClock() : SimulatedClock(0) {}
  void Delay(uint32_t ms) override {
    delays.push_back(ms);
    seen.push_back(ViewOf(*tm));
    SimulatedClock::Delay(ms);
  }
  const TestMachine* tm = nullptr;
  std::vector<uint32_t> delays;
  std::vector<FrameView> seen;
};

// Drive D: holds Only/ with F1.dat (5 bytes) and A/B/C/deep.txt (9 bytes): the scan of Only
// polls the keyboard 13 times ("." and ".." of each of its four levels included).
class StopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.Dir("Only");
    tree.File("Only/F1.dat", 5);
    tree.Dir("Only/A");
    tree.Dir("Only/A/B");
    tree.Dir("Only/A/B/C");
    tree.File("Only/A/B/C/deep.txt", 9);
    tm.machine->drives['D' - 'A'] = tree.Root();
    keyboard.tm = &tm;
    clock.tm = &tm;
    tm.machine->keyboard = &keyboard;
    tm.machine->clock = &clock;
  }
  TempDir tree;
  TestMachine tm;
  PeekingKeyboard keyboard;
  WatchingClock clock;
};

std::string FrameLine(uint8_t left, uint8_t fill, uint8_t right) {
  return char(left) + std::string(78, char(fill)) + char(right);
}

TEST_F(StopTest, FrameShowsTheProgressLineOfEachEntry) {
  tree.Dir("One");
  tree.File("One/F1.dat", 5);
  keyboard.peek_at = 3;  // ".", "..", then the file
  EXPECT_EQ(tm.Run(kDendrow, {"D:\\One\\"}), 0);
  ASSERT_EQ(keyboard.seen.size(), 1u);
  const FrameView& v = keyboard.seen[0];
  std::string top = FrameLine(201, 205, 187);
  top.replace(2, 13, " Scanning... ");
  EXPECT_EQ(v.rows[0], top);
  std::string middle = "\xBA " + std::string("D:\\One\\F1.dat");
  middle += std::string(57 - middle.size(), ' ') + "Files/Dirs:     0   0" + " \xBA";
  EXPECT_EQ(v.rows[1], middle);
  EXPECT_EQ(v.rows[2], FrameLine(200, 205, 188));
  for (int col = 1; col <= 80; ++col) {
    // The middle row's margin next to the left border keeps the frame's fill, blue on blue.
    for (int r = 0; r < 3; ++r) {
      EXPECT_EQ(v.attrs[r][col - 1], r == 1 && col == 2 ? 0x11 : 0x1F)
          << "row " << 12 + r << " col " << col;
    }
    EXPECT_EQ(v.attrs[3][col - 1], col == 1 ? 7 : 8) << "shadow column " << col;
  }
  EXPECT_EQ(v.win_left, 3);
  EXPECT_EQ(v.win_top, 13);
  EXPECT_EQ(v.win_right, 79);
  EXPECT_EQ(v.win_bottom, 13);
  // Afterwards the frame has gone and the whole screen is the window again.
  for (int row = 12; row <= 15; ++row) EXPECT_EQ(tm.RowText(row), Row80("")) << "row " << row;
  EXPECT_EQ(tm.machine->screen.WindowBottom(), 25);
  EXPECT_EQ(tm.machine->screen.text_attr, 7);
  EXPECT_EQ(tm.machine->screen.CursorRow(), 6);
}

struct KeyCase {
  const char* name;
  std::vector<std::pair<uint8_t, uint32_t>> keys;  // code, polls before it is there
  std::vector<uint32_t> delays;
  const char* report;  // row 4
};

TEST_F(StopTest, KeysDuringTheScan) {
  const char* esc_report = " Interrupted. Error 1 occured: ESC pressed";
  const char* totals = " Found:  2 files, 3 dirs;             14 B   (0.0 kB)   0.00 MB";
  const KeyCase cases[] = {
      {"Esc at the first entry", {{27, 0}}, {400}, esc_report},
      {"Esc three levels down", {{27, 9}}, {400}, esc_report},
      {"Esc at the last entry", {{27, 12}}, {400}, esc_report},
      {"another key", {{'x', 4}}, {99}, totals},
      {"a key without a character code", {{0, 2}, {59, 0}}, {99, 99}, totals},
      {"a key, then Esc", {{' ', 1}, {27, 3}}, {99, 400}, esc_report},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine run;
    PeekingKeyboard keys;
    WatchingClock watch;
    keys.tm = watch.tm = &run;
    for (auto [code, polls] : c.keys) keys.keys.push_back({code, polls});
    run.machine->keyboard = &keys;
    run.machine->clock = &watch;
    run.machine->drives['D' - 'A'] = tree.Root();
    EXPECT_EQ(run.Run(kDendrow, {"D:\\Only\\"}), 0);
    EXPECT_EQ(watch.delays, c.delays);
    EXPECT_EQ(watch.elapsed_ms_, std::accumulate(c.delays.begin(), c.delays.end(), 0u));
    EXPECT_EQ(run.RowText(4), Row80(c.report));
    if (c.report == esc_report) {
      // The interrupt text stands alone on the frame's middle row during the pause.
      ASSERT_FALSE(watch.seen.empty()) << "no pause";
      const FrameView& v = watch.seen.back();
      EXPECT_EQ(v.rows[1],
                "\xBA " + Row80("User Interrupt. Esc Pressed...").substr(0, 77) + "\xBA");
      for (int col = 3; col <= 32; ++col) EXPECT_EQ(v.attrs[1][col - 1], 0x1F) << "column " << col;
      EXPECT_EQ(run.RowText(5), Row80(""));
    } else {
      EXPECT_EQ(run.RowText(5).substr(0, 27), "  CD Clusters (2048):  2 =>");
    }
    for (int row = 12; row <= 15; ++row) EXPECT_EQ(run.RowText(row), Row80("")) << "row " << row;
  }
}

struct LimitCase {
  const char* name;
  std::vector<int64_t> sizes;  // sparse files
  const char* found;           // row 4
  const char* clusters;        // row 5
};

// The byte total is 64-bit: trees past 2 GiB and 4 GiB get their totals, figures wider than their
// fields pushing the rest of the line right. (The overflow past the 64-bit limit takes a file
// system with larger files than the test's: see the binary's test.)
TEST(DendrowLimit, TotalsPast2And4GiBAreShown) {
  const LimitCase cases[] = {
      {"exactly 2147483647 in one file",
       {2147483647},
       " Found:  1 files, 0 dirs;        2147483647 B   (2097152.0 kB)   2048.00 MB",
       "  CD Clusters (2048): 1048576 => 2147483648 B   (2097152.0 kB)   2048.00 MB"},
      {"one byte past 2147483647",
       {2147483647, 1},
       " Found:  2 files, 0 dirs;        2147483648 B   (2097152.0 kB)   2048.00 MB",
       "  CD Clusters (2048): 1048577 => 2147485696 B   (2097154.0 kB)   2048.00 MB"},
      {"a file of 2 GiB",
       {2147483648},
       " Found:  1 files, 0 dirs;        2147483648 B   (2097152.0 kB)   2048.00 MB",
       "  CD Clusters (2048): 1048576 => 2147483648 B   (2097152.0 kB)   2048.00 MB"},
      {"a file of 5 GiB",
       {5368709120},
       " Found:  1 files, 0 dirs;        5368709120 B   (5242880.0 kB)   5120.00 MB",
       "  CD Clusters (2048): 2621440 => 5368709120 B   (5242880.0 kB)   5120.00 MB"},
      {"past 4 GiB in three files",
       {4294967296, 2147483648, 1},
       " Found:  3 files, 0 dirs;        6442450945 B   (6291456.0 kB)   6144.00 MB",
       "  CD Clusters (2048): 3145729 => 6442452992 B   (6291458.0 kB)   6144.00 MB"},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tree;
    for (size_t i = 0; i < c.sizes.size(); ++i)
      tree.File("big" + std::to_string(i), c.sizes[i], true);
    TestMachine tm;
    tm.machine->drives['D' - 'A'] = tree.Root();
    EXPECT_EQ(tm.Run(kDendrow, {"D:\\"}), 0);
    EXPECT_EQ(tm.RowText(4), Row80(c.found));
    EXPECT_EQ(tm.RowText(5), Row80(c.clusters));
  }
}

// A parameter whose 80th character is "\" but which goes on with a mask counts the entries
// that mask matches in one directory: its last character, not its 80th, decides.
TEST(DendrowRefused, LongMaskedParameterScansOneDirectory) {
  TempDir tree;
  std::string name(76, 'N');
  tree.Dir(name);
  tree.File(name + "/X", 1);
  std::string param = "D:\\" + name + "\\X";
  ASSERT_EQ(param.size(), 81u);
  ASSERT_EQ(param[79], '\\');
  TestMachine tm;
  tm.machine->drives['D' - 'A'] = tree.Root();
  EXPECT_EQ(tm.Run(kDendrow, {param}), 0);
  std::string heading = "Scanning: " + param.substr(0, 62) + "..." + param.substr(81 - 15);
  EXPECT_EQ(tm.RowText(3) + tm.RowText(4),
            Row80(heading.substr(0, 80)) + Row80(heading.substr(80)));
  EXPECT_EQ(tm.RowText(5).substr(0, 42), " Found:  1 files, 0 dirs;              1 B");
  EXPECT_EQ(tm.clock.elapsed_ms_, 0u);
}

// "Too many open files" injected on listings: while the directories the scan holds open can be
// given back, the scan goes on and its totals are whole; once none is left, the scan fails with
// code 4 rather than report totals that miss a directory.
TEST(DendrowNoHandles, ListingsOutOfHandlesGiveWholeTotalsOrCode4) {
  const char* whole = " Found:  3 files, 3 dirs;             15 B   (0.0 kB)   0.00 MB";
  struct Case {
    const char* faults;
    const char* row4;
  } cases[] = {
      {"", whole},
      {"find:B:4:0:2", whole},  // the root, then A give their handles back
      {"find:C:4:0:3", whole},  // the root, A, then B
      {"find:C:4", " Interrupted. Error 4 occured: Too many open files"},
      {"find:B:4:2", " Interrupted. Error 4 occured: Too many open files"},  // while B is stepped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.faults);
    TempDir tree;
    tree.File("F1.dat", 5);
    tree.File("A/x", 1);
    tree.File("A/B/C/deep.txt", 9);
    TestMachine tm;
    tm.machine->drives['D' - 'A'] = tree.Root();
    tm.machine->search_threads = 0;
    ASSERT_TRUE(tm.machine->faults.Parse(c.faults));
    EXPECT_EQ(tm.Run(kDendrow, {"D:\\"}), 0);
    EXPECT_EQ(tm.RowText(4), Row80(c.row4));
  }
}

}  // namespace
}  // namespace vorn
