// The screen layout, heading, pre-scan and Found line, prompts and the help exit.
#include <sys/mount.h>

#include "engine/testing/mount_namespace.h"
#include "tests/brenik/brenik_fixture.h"

namespace vorn {
namespace {

class Layout : public BrenikTest {};

// An empty data directory is tested at both screen heights. The 25 extra rows all go to the table
// frame: its bottom moves from 15 to 40, and the panels below keep their height and move down with
// it.
TEST_F(Layout, PanelsOn25And50Rows) {
  struct Case {
    int rows, frame_bottom, stats_top, progress_top;
  };
  for (Case c : {Case{25, 15, 16, 22}, Case{50, 40, 41, 47}}) {
    SCOPED_TRACE(c.rows);
    Start(c.rows);
    ASSERT_EQ(Run({"D:\\"}), 0);
    const Screen& s = Credits();
    // Box characters are CP437 codes: 201 is the double-line top left corner, 200 the bottom left
    // one. An attribute holds the background in its high four bits and the foreground in the low
    // four, so 0x1F is white on blue.
    EXPECT_EQ(s.At(1, 1).ch, 201);
    EXPECT_EQ(s.At(1, 1).attr, 0x1F);
    EXPECT_EQ(Text(s, 3, 1, 27), " The Vorn Brenik v1.08f... ");
    EXPECT_EQ(s.At(1, c.frame_bottom).ch, 200);
    EXPECT_EQ(s.At(1, c.stats_top).ch, 201);
    EXPECT_EQ(Text(s, 4, c.stats_top, 10), "Statistics");
    EXPECT_EQ(Text(s, 3, c.stats_top + 1, 9), "  Tested:");
    EXPECT_EQ(Text(s, 5, c.stats_top + 2, 9), "OK Files:");
    EXPECT_EQ(Text(s, 5, c.stats_top + 3, 12), "Error Files:");
    EXPECT_EQ(Text(s, 5, c.stats_top + 4, 17), "Aborted:        0");
    EXPECT_EQ(s.At(26, c.stats_top).ch, 201);
    EXPECT_EQ(Text(s, 28, c.stats_top, 14), " About Author ");
    EXPECT_EQ(s.At(30, c.stats_top + 1).attr, 0x6A);
    EXPECT_EQ(s.At(1, c.progress_top).ch, 201);
    EXPECT_EQ(s.At(1, c.progress_top).attr, 0x7F);
    EXPECT_EQ(s.At(4, c.progress_top).ch, 254);
    EXPECT_EQ(Text(s, 3, c.progress_top + 1, 25), "The Vorn Brenik v1.08f...");
    // The progress panel ends on the last screen row: 22 + 3 = 25, or 47 + 3 = 50.
    EXPECT_EQ(s.At(1, c.progress_top + 3).ch, 200);
    EXPECT_EQ(Text(s, 4, 3, 7), "Totals:");
    EXPECT_EQ(s.At(4, 3).attr, 0x1D);
    EXPECT_EQ(Text(s, 3, 4, 72),
              "Tested Files              Size[B]      Time      Xfer[kB/s]       Result");
    // With nothing to test, "no files" takes the first table row, 5, and the closing line follows
    // on row 6.
    EXPECT_EQ(Text(s, 4, 5, 8), "no files");
    EXPECT_EQ(s.At(4, 5).attr, 0x1E);
    EXPECT_EQ(Text(s, 3, 6, 30), "0 file(s) found to test. Done.");
    EXPECT_EQ(s.At(3, 6).attr, 0x1F);
    EXPECT_TRUE(s.CursorHidden() == false);
  }
}

TEST_F(Layout, HeadingVariants) {
  struct Case {
    std::vector<std::string> args;
    std::string heading;
  };
  // A bare "*" counts as all files, a mask keeps its letters as typed while the drive letter is
  // upper-cased, and without a path the heading names the current directory.
  for (const Case& c : std::vector<Case>{
           {{"D:\\"}, "Test All File(s) in D:\\ Directory"},
           {{"d:\\*"}, "Test All File(s) in D:\\ Directory"},
           {{"d:\\*.dat"}, "Test *.dat File(s) in D:\\ Directory"},
           {{"D:\\", "/d"}, "Test All File(s) in D:\\ Directory and Subdirectories"},
           {{"/D"}, "Test All File(s) in Current Directory and Subdirectories"},
           {{"none.x"}, "Test none.x File(s) in Current Directory"},
       }) {
    SCOPED_TRACE(c.heading);
    Start();
    ASSERT_EQ(Run(c.args), 0);
    EXPECT_EQ(Text(Credits(), 3, 2, static_cast<int>(c.heading.size()) + 1), c.heading + " ");
    EXPECT_EQ(Credits().At(3, 2).attr, 0x1B);
    // "Test " fills columns 3 to 7, so column 8 is the first cell of "All" or of the mask, which
    // has its own colour.
    EXPECT_EQ(Credits().At(8, 2).attr, 0x1E);
  }
}

TEST_F(Layout, FoundLineInBytesBelowOneMillion) {
  struct Case {
    size_t bytes;
    std::string found;
  };
  // The switch to MB comes at a decimal million, but the division is by 1048576: 1000000 / 1048576
  // gives 0.95.
  for (const Case& c : {Case{999999, " Found: 1 Files, 0 Dirs; 999999 B "},
                        Case{1000000, " Found: 1 Files, 0 Dirs; 0.95 MB "}}) {
    SCOPED_TRACE(c.bytes);
    // The data directory lasts through the whole test, so it is emptied to leave one file per
    // case.
    ClearData();
    MakeFile("A", c.bytes);
    Start();
    ASSERT_EQ(Run({"D:\\"}), 0);
    EXPECT_EQ(Text(Credits(), 37, 1, static_cast<int>(c.found.size())), c.found);
    EXPECT_EQ(Credits().At(38, 1).attr, 0x2F);  // the pre-scan panel's colours
  }
}

// The pre-scan's byte total is 64-bit: a tree past 4 GiB gets its " Found: " line; one whose
// figures do not fit between column 37 and the frame's corner moves left to end before it,
// over the top border, leaving the corner and the heading below it alone. Files that large
// take a tmpfs, mounted in a private mount namespace. (The files are not opened, let alone read:
// a fault rule refuses every open.)
TEST_F(Layout, FoundLineOfTreesPast4GiBAndOfWiderFigures) {
  // 4 GiB and 2 GiB add up to 6144 MB; a total cut to 32 bits would come out as 2048 MB.
  temp_.File("data/four/A", int64_t{4} << 30, true);
  temp_.File("data/four/B", int64_t{2} << 30, true);
  Start();
  // The rule belongs to the machine, so it has to follow Start, which makes a new one. The run
  // still ends with code 0 although no file can be opened.
  ASSERT_TRUE(tm_->machine->faults.Parse("open:*:5"));
  ASSERT_EQ(Run({"D:\\four\\"}), 0);
  EXPECT_EQ(Text(Credits(), 37, 1, 36), " Found: 2 Files, 0 Dirs; 6144.00 MB ");

  std::string why_not;
  int code = InMountNamespace(
      [&](std::string* why) {
        // The mount point has to exist before mount is called.
        MakeDir("huge");
        if (mount("vorn-test", (data_ + "/huge").c_str(), "tmpfs", 0, nullptr) != 0) {
          *why = "cannot mount a tmpfs";
          return kCannotMount;
        }
        temp_.File("data/huge/A", int64_t{1} << 62, true);
        Start();
        EXPECT_TRUE(tm_->machine->faults.Parse("open:*:5"));
        EXPECT_EQ(Run({"D:\\huge\\"}), 0);
        // 2^62 bytes are 2^42 MB, which makes the text 45 cells long. From column 37 it would end
        // in column 81, so it starts at 35 and ends at 79, just before the corner in column 80.
        const std::string found = " Found: 1 Files, 0 Dirs; 4398046511104.00 MB ";
        EXPECT_EQ(Text(Credits(), 35, 1, 45), found);
        // 0xCD is the double horizontal line of the border, still there just left of the text, and
        // 0xBB is the top right corner.
        EXPECT_EQ(Text(Credits(), 34, 1, 1), "\xCD");
        EXPECT_EQ(Text(Credits(), 80, 1, 1), "\xBB");
        EXPECT_EQ(Text(Credits(), 3, 2, 32), "Test All File(s) in D:\\HUGE\\ Dir");
        // Failed expectations become a nonzero result, which the check of the code after the call
        // reports.
        return testing::Test::HasFailure() ? 1 : 0;
      },
      &why_not);
  // Where mounting is not permitted the test is skipped with the reason instead of failing.
  if (code == kCannotMount) GTEST_SKIP() << why_not;
  EXPECT_EQ(code, 0);
}

// proc and sysfs mounted below the test directory (in a private mount namespace): the pre-scan
// counts each as a directory and does not go in, nor does the test run; a tmpfs is walked.
TEST_F(Layout, PreScanCountsAKernelFileSystemAsADirectory) {
  MakeFile("t/a/f", 1);
  for (const char* dir : {"t/proc", "t/sys", "t/real"}) MakeDir(dir);
  std::string why_not;
  int code = InMountNamespace(
      [&](std::string* why) {
        if (mount("proc", (data_ + "/t/proc").c_str(), "proc", 0, nullptr) != 0 ||
            mount("sysfs", (data_ + "/t/sys").c_str(), "sysfs", 0, nullptr) != 0 ||
            mount("vorn-test", (data_ + "/t/real").c_str(), "tmpfs", 0, nullptr) != 0) {
          *why = "cannot mount proc, sysfs or a tmpfs";
          return kCannotMount;
        }
        // Made only after the mount, because a tmpfs mounted over the directory would hide a file
        // put there before.
        MakeFile("t/real/g", 4);
        Start();
        EXPECT_EQ(Run({"D:\\t\\", "/d"}), 0);
        // The files are a/f and real/g; the directories are a, proc, sys and real. Anything
        // counted inside proc or sys would raise these figures.
        EXPECT_EQ(Text(Credits(), 37, 1, 25), " Found: 2 Files, 4 Dirs; ");
        EXPECT_EQ(Text(Credits(), 3, 7, 30), "2 file(s) found to test. Done.");
        return testing::Test::HasFailure() ? 1 : 0;
      },
      &why_not);
  if (code == kCannotMount) GTEST_SKIP() << why_not;
  EXPECT_EQ(code, 0);
}

TEST_F(Layout, FoundLineAfterTreeIsWhiteOnBlueAndCountsDirs) {
  MakeDir("S");
  MakeFile("S/B", 10);
  MakeFile("A", 5);
  Start();
  ASSERT_EQ(Run({"D:\\", "/d"}), 0);
  EXPECT_EQ(Text(Credits(), 37, 1, 28), " Found: 2 Files, 1 Dirs; 15 ");
  // With /d the line has the frame's colours, 0x1F, not the 0x2F seen in a run without it.
  EXPECT_EQ(Credits().At(38, 1).attr, 0x1F);
}

TEST_F(Layout, PreScanEscLeavesOutFoundLineButTestsAll) {
  MakeFile("A", 10);
  MakeFile("B", 10);
  Start();
  // Esc (27) is there from the first poll, so it ends the pre-scan and not the test run.
  tm_->KeyAfterPolls(27, 0);
  ASSERT_EQ(Run({"D:\\"}), 0);
  // Border cells where the Found line would start show that it was not written.
  EXPECT_EQ(Text(Credits(), 37, 1, 8), std::string(8, '\xCD'));
  EXPECT_EQ(Text(Credits(), 3, 7, 30), "2 file(s) found to test. Done.");
}

TEST_F(Layout, SubdirsWithMaskHasNoFoundLineButTestsTheTree) {
  MakeDir("S");
  MakeFile("S/B.DAT", 10);
  MakeFile("A.DAT", 10);
  MakeFile("C.TXT", 10);
  Start();
  // The mask picks files, not directories: S is entered though its name does not match, and C.TXT
  // is left out. The file in S comes first in the table, before the one beside S.
  ASSERT_EQ(Run({"D:\\*.DAT", "/d"}), 0);
  EXPECT_EQ(Text(Credits(), 37, 1, 8), std::string(8, '\xCD'));
  EXPECT_EQ(Text(Credits(), 4, 5, 5), "B.DAT");
  EXPECT_EQ(Text(Credits(), 4, 6, 5), "A.DAT");
  EXPECT_EQ(Text(Credits(), 3, 7, 30), "2 file(s) found to test. Done.");
}

TEST_F(Layout, LocalTreePanelOnlyWithSubdirs) {
  MakeFile("A", 1);
  for (bool subdirs : {false, true}) {
    SCOPED_TRACE(subdirs);
    Start();
    std::vector<std::string> args{"D:\\"};
    if (subdirs) args.push_back("/d");
    ASSERT_EQ(Run(args), 0);
    const Screen& s = Credits();
    EXPECT_EQ(Text(s, 28, 16, 12), subdirs ? " Local Tree " : " About Autho");
    // Shifting out the foreground leaves the background: 1 is blue for the tree, 6 is brown for
    // the author panel, as in 0x6A.
    EXPECT_EQ(s.At(40, 17).attr >> 4, subdirs ? 1 : 6);
    if (subdirs) {
      EXPECT_EQ(Text(s, 28, 18, 2), "\\ ");
    } else {
      EXPECT_NE(Text(s, 28, 20, 51).find("+00 000 000 000"), std::string::npos);
    }
  }
}

TEST_F(Layout, TableScrollsAndKeepsItsLastRow) {
  // Twelve file lines and the closing line need 13 rows, three more than the table has.
  for (int i = 0; i < 12; ++i) MakeFile("F" + std::to_string(i), 1);
  Start();
  ASSERT_EQ(Run({"D:\\"}), 0);
  // 10 table rows (5 to 14): after 12 files the done line sits on the last row.
  EXPECT_EQ(Text(Credits(), 3, 14, 31), "12 file(s) found to test. Done.");
  // The totals and the column titles lie above the scrolled rows and stay in place.
  EXPECT_EQ(Text(Credits(), 4, 3, 7), "Totals:");
  EXPECT_EQ(Text(Credits(), 3, 4, 12), "Tested Files");
}

TEST_F(Layout, PromptsEnterMeansYesOthersNo) {
  MakeDir("S");
  MakeFile("S/B", 1);
  MakeFile("A", 1);
  struct Case {
    std::string keys;
    bool subdirs;
  };
  // The first Enter ends the path; the key after it answers the subdirectory question, where even
  // "y" counts as no.
  for (const Case& c :
       {Case{"D:\\\r\r", true}, Case{"D:\\\ry", false}, Case{"D:\\\r\x1b", false}}) {
    SCOPED_TRACE(c.keys);
    Start();
    tm_->Keys(c.keys);
    // The prompts appear because no arguments are given.
    ASSERT_EQ(Run({}), 0);
    std::string heading = Text(Credits(), 3, 2, 55);
    EXPECT_EQ(heading.find("and Subdirectories") != std::string::npos, c.subdirs) << heading;
    // The start screen behind the panels: usage, the echoed answer, the prompt erased.
    std::vector<std::string> lines = FinalLines();
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[2], "Syntax: BRENIK.EXE <what> [/d] [/f] [/?]");
    EXPECT_EQ(lines[6], "  /f  - Write file Protocol to file Brenik.Txt");
    EXPECT_EQ(lines[8], "What to test... [Enter = All] D:\\");
    EXPECT_EQ(lines[9].rfind(" Tested ", 0), 0u) << lines[9];
  }
}

TEST_F(Layout, EnterAtBothPromptsTestsCurrentTree) {
  MakeDir("S");
  MakeFile("S/B", 1);
  MakeFile("A", 1);
  // The prompts can then be answered without a path, as the current directory is the one holding
  // the files.
  in_work_.emplace(data_);  // the data directory current instead
  Start();
  tm_->Keys("\r\r");
  ASSERT_EQ(Run({}), 0);
  EXPECT_EQ(Text(Credits(), 3, 2, 56), "Test All File(s) in Current Directory and Subdirectories");
  EXPECT_EQ(Text(Credits(), 3, 7, 30), "2 file(s) found to test. Done.");
}

TEST_F(Layout, HelpEndsWithCodeOneAndOpensNothing) {
  for (std::string help : {"/?", "-?"}) {
    SCOPED_TRACE(help);
    Start();
    // The help switch wins over /f: the code is 1 and no protocol file is made.
    EXPECT_EQ(Run({help, "/f"}), 1);
    // Help waits for no key, so there is no snapshot and the checks use the final screen.
    EXPECT_TRUE(keys_->shots.empty());
    EXPECT_FALSE(ProtocolExists());
    // The whole heap is free again after the exit.
    EXPECT_EQ(tm_->machine->heap.FreeMemory(), kRealModeHeapBytes);
    std::vector<std::string> lines = FinalLines();
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[1], "The Vorn Brenik v1.08f...  (C) 1995-1997 Vorn");
    EXPECT_EQ(lines[7], "  /?  - Help and information");
    EXPECT_EQ(lines[8], "");
    EXPECT_EQ(lines[9].size(), 50u);
    EXPECT_EQ(lines[13].size(), 34u);
    EXPECT_EQ(lines[13].substr(18), "vorn@example.com");
    // Row 14 is lines[13], whose 34 characters end in column 34, so this is the colour of its last
    // character. Row 16 is back to 7, light grey on black.
    EXPECT_EQ(tm_->Attr(34, 14), 5);
    EXPECT_EQ(tm_->Attr(1, 16), 7);
    // 0xC9 is the corner 201 that begins each panel; finding none on any row shows that no panel
    // was drawn.
    for (int row = 1; row <= 25; ++row)
      EXPECT_EQ(tm_->RowText(row).find('\xC9'), std::string::npos);
  }
}

}  // namespace
}  // namespace vorn
