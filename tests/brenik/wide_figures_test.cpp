// Figures wider than their fields: 64-bit sizes and byte totals, 32-bit counts. Every field stays
// as it is while its figure fits; a wider one takes room beside it without writing over another
// field or a border, and nothing wraps or scrolls the screen.
#include <sys/mount.h>

#include <cstdint>
#include <memory>

#include "brenik/routines.h"
#include "engine/dos/console.h"
#include "engine/testing/mount_namespace.h"
#include "tests/brenik/brenik_fixture.h"

namespace vorn {
namespace {

constexpr int64_t kTebibyte = int64_t{1} << 40;
constexpr int64_t kLargest = INT64_MAX;  // the largest size a file can have (a tmpfs allows it)

class WideFigures : public BrenikTest {
 protected:
  // The frame of every panel on a 25-row screen, where a scrolled screen would have moved it.
  void ExpectPanelsInPlace(const Screen& s, bool progress_panel) {
    EXPECT_EQ(s.WholeScreenScrolls(), 0u);
    EXPECT_EQ(Text(s, 1, 1, 30), "\xC9\xCD The Vorn Brenik v1.08f... \xCD");
    EXPECT_EQ(s.At(80, 1).ch, 187);
    EXPECT_EQ(Text(s, 4, 3, 7), "Totals:");
    EXPECT_EQ(Text(s, 3, 4, 12), "Tested Files");
    EXPECT_EQ(s.At(1, 15).ch, 200);
    EXPECT_EQ(s.At(80, 15).ch, 188);
    EXPECT_EQ(Text(s, 1, 16, 14), "\xC9\xCD Statistics ");
    EXPECT_EQ(Text(s, 3, 17, 9), "  Tested:");
    EXPECT_EQ(Text(s, 5, 19, 12), "Error Files:");
    for (int row = 2; row <= 14; ++row) {
      EXPECT_EQ(s.At(1, row).ch, 186) << row;
      EXPECT_EQ(s.At(80, row).ch, 186) << row;
    }
    for (int row = 17; row <= 20; ++row) {
      EXPECT_EQ(s.At(25, row).ch, 186) << row;
      EXPECT_EQ(s.At(26, row).ch, 186) << row;
      EXPECT_EQ(s.At(80, row).ch, 186) << row;
    }
    EXPECT_EQ(s.At(25, 21).ch, 188);
    if (!progress_panel) return;
    EXPECT_EQ(Text(s, 1, 22, 19), "\xC9\xCD In Progress... \xCD");
    EXPECT_EQ(s.At(80, 22).ch, 187);
    EXPECT_EQ(s.At(1, 23).ch, 186);
    EXPECT_EQ(s.At(80, 23).ch, 186);
    EXPECT_EQ(s.At(1, 24).ch, 186);
    EXPECT_EQ(s.At(80, 24).ch, 186);
    EXPECT_EQ(s.At(1, 25).ch, 200);
    EXPECT_EQ(s.At(80, 25).ch, 188);
  }
};

// A file of a tebibyte, 13 digits, cancelled after its first block with Esc Esc: its size label
// ends before the progress panel's corner instead of scrolling the screen from its last cell,
// and its size in the table ends at column 35, the name given the cells before it.
TEST_F(WideFigures, ATebibyteFileLeavesEveryRowInPlace) {
  temp_.File("data/one.bin", kTebibyte, true);
  Start();
  tm_->KeyAfterPolls(27, 1);  // at the poll after the first block (the pre-scan's is the first)
  tm_->Keys("\x1b");
  ASSERT_EQ(Run({"D:\\"}), 0);
  ASSERT_EQ(keys_->shots.size(), 3u);
  const Screen& during = keys_->shots[0];
  ExpectPanelsInPlace(during, true);
  EXPECT_EQ(Text(during, 37, 1, 39), " Found: 1 Files, 0 Dirs; 1048576.00 MB ");
  EXPECT_EQ(Text(during, 3, 23, 77), "D:\\one.bin" + std::string(52, ' ') + "   65535,  0%  ");
  EXPECT_EQ(Text(during, 55, 25, 25), "\xCD\xCD Size: 1099511627776 B ");
  EXPECT_EQ(during.At(57, 25).attr, 47);
  EXPECT_EQ(Text(during, 3, 5, 33), " one.bin" + std::string(12, ' ') + "1099511627776");

  const Screen& s = Credits();
  ExpectPanelsInPlace(s, false);
  EXPECT_EQ(Text(s, 3, 5, 71),
            " one.bin" + std::string(11, ' ') + " 1099511627776" + std::string(32, ' ') + "  Esc!");
  EXPECT_EQ(Text(s, 3, 6, 35), "Interrupted by User. Esc Pressed...");
  EXPECT_EQ(Text(s, 27, 3, 9), "    65535");
  EXPECT_EQ(Text(s, 17, 17, 5), "    1");
  EXPECT_EQ(Text(s, 18, 18, 4), "   0");
  EXPECT_EQ(Text(s, 18, 19, 4), "   0");
  EXPECT_EQ(Text(s, 18, 20, 4), "   1");
  EXPECT_EQ(tm_->ScrolledOff().size(), 0u);
}

// A path of 74 characters keeps its row while the counter stands at column 65 (over its end);
// beside the counter a tebibyte file will show, which begins at column 61, it is shortened in
// the middle to the 58 cells before it. The file is skipped with Space after its first block.
TEST_F(WideFigures, APathIsShortenedBesideACounterThatWillReachLeft) {
  const std::string name = std::string(56, 'n') + "_ends_here.bin";
  temp_.File("data/" + name, kTebibyte, true);
  Start();
  tm_->KeyAfterPolls(' ', 1);
  ASSERT_EQ(Run({"D:\\"}), 0);
  const Screen& during = keys_->shots.front();
  ExpectPanelsInPlace(during, true);
  const std::string path = "D:\\" + name;
  EXPECT_EQ(Text(during, 3, 23, 77),
            path.substr(0, 40) + "..." + path.substr(path.size() - 15) + std::string(4, ' ') +
                "   65535,  0%  ");
  EXPECT_EQ(Text(Credits(), 3, 5, 33), " ...n_ends_here.bin 1099511627776");
}

// The largest size a file can have, 19 digits, twice, on a tmpfs (mounted as drive D's root in a
// private mount namespace): the pre-scan's total overflows (no Found line, no overall bar),
// every size stands whole, and the name gets what the size leaves. The first read of each file
// delivers a block, every later one fails.
TEST_F(WideFigures, TheLargestSizesStandWholeAndBreakNoBorder) {
  std::string why_not;
  int code = InMountNamespace(
      [&](std::string* why) {
        if (mount("vorn-test", data_.c_str(), "tmpfs", 0, nullptr) != 0) {
          *why = "cannot mount a tmpfs";
          return kCannotMount;
        }
        temp_.File("data/a_long_file_name.dat", kLargest, true);
        temp_.File("data/b_long_file_name.dat", kLargest, true);
        Start();
        EXPECT_TRUE(tm_->machine->faults.Parse("read:a*:154:1,read:b*:154:1"));
        tm_->KeyAfterPolls('x', 2);  // after the first block of the first file
        EXPECT_EQ(Run({"D:\\"}), 0);
        EXPECT_EQ(keys_->shots.size(), 2u);
        const Screen& during = keys_->shots.front();
        ExpectPanelsInPlace(during, true);
        EXPECT_EQ(Text(during, 37, 1, 8), std::string(8, '\xCD'));
        char first = static_cast<char>(during.At(6, 23).ch);
        // The widest counter of such a file would begin at column 55: the path fits beside it.
        EXPECT_EQ(Text(during, 3, 23, 77), std::string("D:\\") + first + "_long_file_name.dat" +
                                               std::string(39, ' ') + "   65535,  0%  ");
        EXPECT_EQ(Text(during, 49, 25, 31), "\xCD\xCD Size: 9223372036854775807 B ");

        const Screen& s = Credits();
        ExpectPanelsInPlace(s, false);
        for (int row : {5, 6}) {
          SCOPED_TRACE(row);
          EXPECT_EQ(Text(s, 3, row, 59),
                    " ..._name.dat 9223372036854775807     Error 154: CRC failed");
        }
        EXPECT_EQ(Text(s, 3, 15, 76), std::string(76, '\xCD'));
        EXPECT_EQ(Text(s, 17, 17, 5), "    2");
        EXPECT_EQ(Text(s, 18, 19, 4), "   2");
        return testing::Test::HasFailure() ? 1 : 0;
      },
      &why_not);
  if (code == kCannotMount) GTEST_SKIP() << why_not;
  EXPECT_EQ(code, 0);
}

// Counts and totals no test can reach by reading files: brenik's own routines run on a run
// state whose counts and bytes read are given, with the fine timer, then one file is tested.
struct Given {
  uint32_t tested = 0, errors = 0, aborted = 0;
  int64_t total_read = 0;
};
Given given;

void TestWithGivenCounts() {
  ToolkitStartUp(BannerVariant::kV114Minus);
  auto b = std::make_unique<Brenik>();
  b->FrameHeight = 15;
  b->StatsRow = 16;
  b->ProgressRow = 22;
  b->TestDir = b->TypedDir = "D:\\";
  b->TestMask = "*.*";
  PaintScreen(*b);
  b->TestedCount = given.tested;
  b->ErrorCount = given.errors;
  b->AbortedCount = given.aborted;
  b->TotalRead = given.total_read;
  b->StartTime = Now();
  TestFiles(*b, ShortStr(), b->TestMask);
}

const Program kGivenCounts = {"brenik", kRealModeHeapBytes, {}, &TestWithGivenCounts};

// Ten-digit counts in the statistics panel reach left towards their labels and stop before the
// panel's side; "Error Files:" leaves a count of ten digits too few cells, which takes the
// label's last ones. The file is cancelled with Esc Esc after its first block, so that the
// aborted count is written too.
TEST_F(WideFigures, StatisticsCountsStayInsideTheirPanel) {
  MakeFile("A", 10);
  given = {4294967290u, 2000000000u, 1999999999u, 0};
  Start();
  tm_->Keys("\x1b\x1b");
  ASSERT_EQ(tm_->Run(kGivenCounts), 0);
  const Screen& s = tm_->screen();
  EXPECT_EQ(Text(s, 1, 17, 26), "\xBA   Tested: 4294967291  \xBA\xBA");
  EXPECT_EQ(Text(s, 1, 18, 26), "\xBA   OK Files: 294967291 \xBA\xBA");
  EXPECT_EQ(Text(s, 1, 19, 26), "\xBA   Error File2000000000\xBA\xBA");
  EXPECT_EQ(Text(s, 1, 20, 26), "\xBA   Aborted: 2000000000 \xBA\xBA");
  EXPECT_EQ(s.WholeScreenScrolls(), 0u);
}

// A run of a hundred terabytes at 10 GB/s: the bytes read reach left and push the time, the rate
// runs on to the right, and the megabytes end before the frame's side, each with a blank
// between it and the next.
TEST_F(WideFigures, TotalsRowFiguresTakeRoomWithoutMeeting) {
  MakeFile("A", 65535);
  given = {0, 0, 0, int64_t{100000000000000} - 65535};
  Start();
  tm_->machine->fine_timer = true;
  tm_->clock.fine_tick_us_ = 5000000000;  // the file's span; the run's is twice that
  ASSERT_EQ(tm_->Run(kGivenCounts), 0);
  const Screen& s = tm_->screen();
  EXPECT_EQ(
      Text(s, 1, 3, 80),
      "\xBA  Totals:    65104.17x 100000000000000 166:40. 0  9765625.00  95367431.64 MB  \xBA");
  EXPECT_EQ(s.WholeScreenScrolls(), 0u);
}

TEST(PlaceFields, Table) {
  struct Case {
    const char* what;
    std::vector<RowField> fields;  // column, width, length, grows_right
    int first, last, reach;
    std::vector<int> starts;
  } cases[] = {
      {"fitting texts stand in their own cells",
       {{15, 8, 8}, {27, 9, 9}, {52, 8, 6, true}},
       12,
       79,
       2,
       {15, 27, 52}},
      {"a wider text reaches left, one growing right runs right",
       {{15, 8, 10, true}, {30, 9, 12}},
       12,
       79,
       2,
       {15, 27}},
      {"up to a blank after the text before it, then it pushes right",
       {{15, 8, 8}, {27, 9, 14}, {38, 9, 9}},
       12,
       79,
       2,
       {15, 24, 39}},
      {"the row's end moves the texts left", {{58, 22, 29, true}}, 2, 79, 2, {51}},
      {"a counter that fits begins at its column", {{65, 15, 13, true}}, 3, 79, 3, {65}},
      {"without the blanks when they do not fit", {{2, 3, 5}, {8, 3, 4}}, 2, 10, 2, {2, 7}},
      {"then beyond `first`", {{17, 5, 10}}, 18, 24, 2, {15}},
      {"and at `reach`, the row cut at `last`", {{5, 5, 30}}, 4, 24, 2, {2}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceFields(c.fields, c.first, c.last, c.reach);
    std::vector<int> starts;
    for (const RowField& f : c.fields) starts.push_back(f.start);
    EXPECT_EQ(starts, c.starts);
  }
}

TEST(FitName, ShortensToTheCellsLeft) {
  struct Case {
    std::string name;
    int cells;
    std::string shown;
  } cases[] = {
      {"a_long_file_name.dat", 20, "a_long_file_name.dat"},
      {"a_rather_long_file_name_table_column.dat", 22, "a_ra...able_column.dat"},
      {"a_rather_long_file_name_table_column.dat", 18, "...able_column.dat"},
      {"a_long_file_name.dat", 12, "..._name.dat"},
      {"a_long_file_name.dat", 3, "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " in " + std::to_string(c.cells));
    EXPECT_EQ(FitName(ShortStr(c.name), c.cells).Str(), c.shown);
  }
}

}  // namespace
}  // namespace vorn
