// dendrow's totals report: the counts, bytes and CD clusters of real trees, the column-34 rule
// of both lines, and where the report lands whatever the scanning frame covered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dendrow/dendrow.h"
#include "dendrow/report.h"
#include "engine/dos/console.h"
#include "engine/testing/temp_dir.h"
#include "engine/testing/test_machine.h"
#include "row80.h"

namespace vorn {
namespace {

struct TreeCase {
  const char* name;
  std::vector<const char*> dirs;  // made in this order
  std::vector<std::pair<const char*, int64_t>> files;
  const char* found;     // report line 1
  const char* clusters;  // report line 2
};

TEST(DendrowTotals, CountsBytesAndClustersOfRealTrees) {
  const TreeCase cases[] = {
      {"ten empty files",
       {},
       {{"e0", 0},
        {"e1", 0},
        {"e2", 0},
        {"e3", 0},
        {"e4", 0},
        {"e5", 0},
        {"e6", 0},
        {"e7", 0},
        {"e8", 0},
        {"e9", 0}},
       " Found: 10 files, 0 dirs;              0 B   (0.0 kB)   0.00 MB",
       "  CD Clusters (2048): 10 =>        20480 B   (20.0 kB)   0.02 MB"},
      {"sizes around the cluster size",
       {},
       {{"one", 1}, {"full", 2048}, {"over", 2049}, {"two", 4096}, {"three", 4097}},
       " Found:  5 files, 0 dirs;          12291 B   (12.0 kB)   0.01 MB",
       "  CD Clusters (2048):  9 =>        18432 B   (18.0 kB)   0.02 MB"},
      {"nested directories",
       {"Sub", "Sub/Deeper", "Sub/Deeper/Leaf", "Sub/Deeper/Leaf2"},
       {{"Empty1", 0},
        {"Empty2", 0},
        {"One", 1},
        {"Sub/Full", 2048},
        {"Sub/Deeper/Over", 2049},
        {"Sub/Deeper/Leaf2/Zero", 0}},
       " Found:  6 files, 4 dirs;           4098 B   (4.0 kB)   0.00 MB",
       "  CD Clusters (2048):  7 =>        14336 B   (14.0 kB)   0.01 MB"},
      {"an empty directory",
       {},
       {},
       " Found:  0 files, 0 dirs;              0 B   (0.0 kB)   0.00 MB",
       "  CD Clusters (2048):  0 =>            0 B   (0.0 kB)   0.00 MB"},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tree;
    for (const char* d : c.dirs) tree.Dir(d);
    for (const auto& [name, size] : c.files) tree.File(name, size);
    TestMachine tm;
    tm.machine->drives['D' - 'A'] = tree.Root();
    EXPECT_EQ(tm.Run(kDendrow, {"D:\\"}), 0);
    EXPECT_EQ(tm.RowText(4), Row80(c.found));
    EXPECT_EQ(tm.RowText(5), Row80(c.clusters));
    EXPECT_EQ(tm.RowText(6), Row80(""));
  }
}

struct ReportCase {
  WalkCounts totals;
  std::string text;  // the report as the screen rows show it, joined
};

// The byte figures go to column 34 unless what comes before them already reached it; numbers
// wider than their fields push the rest of the line right. A line ends before column 80, where
// the console would wrap the cursor: one that would reach it moves its figures left of column
// 34 and narrows the gaps between them as far as it must; figures too wide even then keep whole,
// the first that does not fit beginning the next row at column 34.
TEST(DendrowTotals, FiguresStartAtColumn34OrAfterLongCounts) {
  const ReportCase cases[] = {
      {{12, 1234567, 0, 3},
       Row80(" Found: 12 files, 1234567 dirs;        0 B   (0.0 kB)   0.00 MB") +
           Row80("  CD Clusters (2048):  3 =>         6144 B   (6.0 kB)   0.01 MB")},
      {{12, 12345678, 1023, 12345},
       Row80(" Found: 12 files, 12345678 dirs;    1023 B   (1.0 kB)   0.00 MB") +
           Row80("  CD Clusters (2048): 12345 =>   25282560 B   (24690.0 kB)   24.11 MB")},
      {{12, 123456789, 1048576, 1048576},
       Row80(" Found: 12 files, 123456789 dirs; 1048576 B   (1024.0 kB)   1.00 MB") +
           Row80("  CD Clusters (2048): 1048576 => 2147483648 B   (2097152.0 kB)   2048.00 MB")},
      {{4294967295u, 4294967295u, 2147483647, 1048576},
       Row80(" Found: 4294967295 files, 4294967295 dirs; 2147483647 B (2097152.0 kB)") +
           Row80("                                 2048.00 MB") +
           Row80("  CD Clusters (2048): 1048576 => 2147483648 B   (2097152.0 kB)   2048.00 MB")},
      {{4294967295u, 0, 0, 4294967295u},
       Row80(" Found: 4294967295 files, 0 dirs;       0 B   (0.0 kB)   0.00 MB") +
           Row80("  CD Clusters (2048): 4294967295 => 8796093020160 B (8589934590.0 kB)") +
           Row80("                                 8388608.00 MB")},
      // The widest figures there are: the largest counts and byte total, and the clusters of
      // that many files of that many bytes.
      {{4294967295u, 4294967295u, 9223372036854775807, 4503603922337791},
       Row80(" Found: 4294967295 files, 4294967295 dirs; 9223372036854775807 B") +
           Row80("                                 (9007199254740992.0 kB) 8796093022208.00 MB") +
           Row80("  CD Clusters (2048): 4503603922337791 => 9223380832947795968 B") +
           Row80("                                 (9007207844675582.0 kB) 8796101410816.00 MB")},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.totals.files << " files, " << c.totals.dirs << " dirs, " << c.totals.bytes
                 << " bytes, " << c.totals.clusters << " clusters");
    TestMachine tm;
    MachineScope scope(*tm.machine);
    WriteTotalsReport(c.totals);
    std::string shown;
    int row = 1;
    for (; shown.size() < c.text.size(); ++row) shown += tm.RowText(row);
    EXPECT_EQ(shown, c.text);
    EXPECT_EQ(tm.RowText(row), Row80(""));
  }
}

struct WideTreeCase {
  const char* name;
  std::vector<int64_t> sizes;     // sparse files
  std::vector<const char*> rows;  // from row 4 on; the row after them is empty
};

// Trees of sparse files whose totals make a report line end on column 79, or on column 80 but
// for the blanks it gives up.
TEST(DendrowTotals, LinesOfWideFiguresEndBeforeColumn80) {
  const WideTreeCase cases[] = {
      {"the clusters line ends on column 79",
       {21000000000},
       {" Found:  1 files, 0 dirs;        21000000000 B   (20507812.5 kB)   20027.16 MB",
        "  CD Clusters (2048): 10253907 => 21000001536 B   (20507814.0 kB)   20027.16 MB"}},
      {"the Found line ends on column 79, the clusters line gives up a blank of a gap",
       {100000000000},
       {" Found:  1 files, 0 dirs;        100000000000 B   (97656250.0 kB)   95367.43 MB",
        "  CD Clusters (2048): 48828125 => 100000000000 B   (97656250.0 kB)  95367.43 MB"}},
      {"the Found line moves its figures a column left, the clusters line narrows both gaps",
       {103079215104},
       {" Found:  1 files, 0 dirs;       103079215104 B   (100663296.0 kB)   98304.00 MB",
        "  CD Clusters (2048): 50331648 => 103079215104 B  (100663296.0 kB)  98304.00 MB"}},
      {"15 TiB: the Found line gives up the move to column 34, the clusters line takes a row more",
       {10995116277760, 5497558138880},
       {" Found:  2 files, 0 dirs; 16492674416640 B   (16106127360.0 kB)  15728640.00 MB",
        "  CD Clusters (2048): 8053063680 => 16492674416640 B (16106127360.0 kB)",
        "                                 15728640.00 MB"}},
  };
  for (const WideTreeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tree;
    for (size_t i = 0; i < c.sizes.size(); ++i)
      tree.File("big" + std::to_string(i), c.sizes[i], true);
    TestMachine tm;
    tm.machine->drives['D' - 'A'] = tree.Root();
    EXPECT_EQ(tm.Run(kDendrow, {"D:\\"}), 0);
    int row = 4;
    for (const char* text : c.rows) EXPECT_EQ(tm.RowText(row++), Row80(text));
    EXPECT_EQ(tm.RowText(row), Row80(""));
  }
}

// The report goes on the row right below the heading; the rows the frame covered, heading
// rows among them, come back as they were.
TEST(DendrowTotals, ReportStartsBelowTheHeadingWhateverTheFrameCovered) {
  for (int start_row : {1, 10, 11, 13}) {
    SCOPED_TRACE(testing::Message() << "program starts on row " << start_row);
    TempDir tree;
    tree.File("a", 3000);
    TestMachine tm;
    tm.machine->drives['D' - 'A'] = tree.Root();
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) tm.screen().At(col, row) = Cell{uint8_t('A' + row), 7};
    }
    {
      MachineScope scope(*tm.machine);
      MoveCursor(1, start_row);
    }
    EXPECT_EQ(tm.Run(kDendrow, {"D:\\"}), 0);
    const int heading = start_row + 2;
    EXPECT_EQ(tm.RowText(heading).substr(0, 34),
              "Scanning: D:\\ and SubDirectories" + std::string(2, char('A' + heading)));
    EXPECT_EQ(tm.RowText(heading + 1),
              Row80(" Found:  1 files, 0 dirs;           3000 B   (2.9 kB)   0.00 MB"));
    // The cursor moves to column 34 over what the screen held there.
    const char junk = char('A' + heading + 2);
    std::string clusters =
        "  CD Clusters (2048):  2 => " + std::string(5, junk) + "   4096 B   (4.0 kB)   0.00 MB";
    EXPECT_EQ(tm.RowText(heading + 2), clusters + std::string(80 - clusters.size(), junk));
    for (int row = heading + 3; row <= 25; ++row) {
      EXPECT_EQ(tm.RowText(row), std::string(80, char('A' + row))) << "row " << row;
    }
    for (int col = 1; col <= 80; ++col)
      EXPECT_EQ(tm.Attr(col, 15), 7) << "shadow row, column " << col;
  }
}

}  // namespace
}  // namespace vorn
