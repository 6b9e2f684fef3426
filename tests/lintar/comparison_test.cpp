// The comparer's preparation and comparison pass: the verdict suffixes in both modes, empty
// files, progress lines, Esc, letter case, long lines, a failed output file and the two builds.
#include "lintar/comparison.h"

#include <fstream>
#include <memory>
#include <regex>

#include "lintar/command_line.h"
#include "lintar/lintar_state.h"
#include "lintar/preparation.h"
#include "lintar/programs.h"
#include "tests/lintar/lintar_fixture.h"

namespace vorn {
namespace {

using ComparisonTest = LintarTest;

// A heap too small for even one line: the re-reading mode from the start.
constexpr uint32_t kRereadingHeap = 200;

// One way of running the same comparison, chosen only by the heap the program gets. Tests loop
// over both entries, so a check inside such a loop has to hold for either mode unless it branches
// on heap_bytes.
struct Mode {
  const char* name;
  uint32_t heap_bytes;
  const char* status_tail;  // the end of the status line
};
// Each tail is appended directly to the number of second-file lines held, so it must begin with
// whatever follows that digit. With three first-file lines and nothing held, the texts become
// "Lines Read: 3:0  Turbo: ON" and "Lines Read: 3:0+  Turbo: OFF".
const Mode kModes[] = {{"in memory", kRealModeHeapBytes, "  Turbo: ON"},
                       {"re-reading", kRereadingHeap, "+  Turbo: OFF"}};

// Turns each character into a line of its own, so "ABB" gives the three lines A, B and B. This
// keeps the row tables short enough to compare orders and repeats by eye.
std::vector<std::string> Chars(const std::string& letters) {
  std::vector<std::string> lines;
  for (char c : letters) lines.emplace_back(1, c);
  return lines;
}

TEST_F(ComparisonTest, VerdictSuffixesInBothModes) {
  struct Row {
    std::string first, second;
    std::string in_memory, rereading;  // the suffix after the same-lines count
    int different;
  };
  // The modes judge order differently, and the middle rows pin that down. AC against ABC skips a
  // second-file line, which keeps the suffix in memory and loses it when re-reading. AA against A
  // and ABB against AB repeat a line already found, which does the reverse. BA against AB loses it
  // in both, and a missing line, as in the last row, leaves no suffix at all.
  const Row rows[] = {
      {"ABC", "ABC", "     (Identical)", "     (Identical)", 0},
      {"AB", "ABC", "     (same order)", "     (same order)", 0},
      {"AC", "ABC", "     (same order)", "", 0},
      {"BA", "AB", "", "", 0},
      {"AA", "A", "", "     (same order)", 0},
      {"ABB", "AB", "", "     (same order)", 0},
      {"ABC", "AB", "", "", 1},
  };
  for (const Row& row : rows) {
    WriteFile("ONE.TXT", DosLines(Chars(row.first)));
    WriteFile("TWO.TXT", DosLines(Chars(row.second)));
    for (const Mode& mode : kModes) {
      std::string label = row.first + " / " + row.second + ", " + mode.name;
      Options options;
      options.heap_bytes = mode.heap_bytes;
      LintarRun run = Run({"D:\\ONE.TXT", "D:\\TWO.TXT"}, options);
      EXPECT_EQ(run.code, 0) << label;
      // The small heap holds no second-file line, so the expected count there is 0 whatever the
      // file's size. For AB against ABC the status line is "Lines Read: 2:3  Turbo: ON" in memory
      // and "Lines Read: 2:0+  Turbo: OFF" when re-reading.
      std::string loaded =
          mode.heap_bytes == kRereadingHeap ? "0" : std::to_string(row.second.size());
      EXPECT_TRUE(run.Shows("Lines Read: " + std::to_string(row.first.size()) + ":" + loaded +
                            mode.status_tail))
          << label;
      if (row.different == 0) {
        EXPECT_TRUE(run.Shows(" All 1st File Lines found in 2nd File.")) << label;
      } else {
        EXPECT_TRUE(run.Shows(" Number of Different Lines: " + std::to_string(row.different)))
            << label;
      }
      // Same lines are counted over the first file, repeats included: AA against A gives 2, and
      // ABC against AB gives 3 - 1 = 2. The whole line is compared below, so a suffix that should
      // not be there fails as surely as one that is absent.
      std::string same =
          "  Number of Same Lines: " + std::to_string(row.first.size() - row.different) +
          (mode.heap_bytes == kRereadingHeap ? row.rereading : row.in_memory);
      EXPECT_EQ(run.LineStartingWith("  Number of Same Lines: "), same) << label;
      EXPECT_EQ(run.lines.back(), "Done. Bye...") << label;
    }
  }
}

// With /= the output holds the lines that were found instead of the missing ones. The second x
// must be written again, so the result has three lines in first-file order and not one entry per
// distinct text.
TEST_F(ComparisonTest, IdenticalFilesUnderTheEqualsSwitchWriteEveryLine) {
  WriteFile("ONE.TXT", DosLines({"x", "y", "x"}));
  for (const Mode& mode : kModes) {
    Options options;
    options.heap_bytes = mode.heap_bytes;
    // Without this, the file written in the first mode could satisfy the check for the second.
    Remove("OUT.TXT");
    LintarRun run = Run({"D:\\ONE.TXT", "D:\\ONE.TXT", "/=", "D:\\OUT.TXT"}, options);
    EXPECT_EQ(run.code, 0) << mode.name;
    EXPECT_EQ(ReadFile("OUT.TXT"), DosLines({"x", "y", "x"})) << mode.name;
  }
}

TEST_F(ComparisonTest, EmptyFirstFile) {
  WriteFile("EMPTY.TXT", "");
  WriteFile("TWO.TXT", DosLines({"a", "b"}));
  Options traced;
  traced.trace = true;
  LintarRun run = Run({"D:\\EMPTY.TXT", "D:\\TWO.TXT", "D:\\OUT.TXT"}, traced);
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(run.Shows("Lines Read: 0:2  Turbo: ON"));
  EXPECT_TRUE(run.Shows("  No Lines in 1st File."));
  EXPECT_FALSE(run.Shows(" Number of"));
  EXPECT_TRUE(Exists("OUT.TXT"));
  EXPECT_EQ(ReadFile("OUT.TXT"), "") << "created empty";
  // rfind with position 0 can match only at the start of the row, so this is a prefix test. A row
  // that merely contains "Line: " further on does not fail it.
  for (const auto& row : run.trace) {
    EXPECT_EQ(row.rfind("Line: ", 0), std::string::npos) << "no progress: " << row;
  }
}

TEST_F(ComparisonTest, EmptySecondFileInBothModes) {
  // The re-reading mode compares with no line at all: the name part it held is no line.
  WriteFile("ONE.TXT", DosLines({"TWO.TXT", "b", "TWO.TXT"}));
  WriteFile("TWO.TXT", "");
  for (const Mode& mode : kModes) {
    Options options;
    options.heap_bytes = mode.heap_bytes;
    LintarRun run = Run({"D:\\ONE.TXT", "D:\\TWO.TXT"}, options);
    EXPECT_EQ(run.code, 0) << mode.name;
    EXPECT_TRUE(run.Shows(std::string("Lines Read: 3:0") + mode.status_tail)) << mode.name;
    EXPECT_TRUE(run.Shows(" Number of Different Lines: 3")) << mode.name;
    EXPECT_TRUE(run.Shows("  No 1st File Lines found in 2nd File.")) << mode.name;
  }
}

// The numbers of the progress lines a traced run showed, in order, one per change.
std::vector<int> ProgressNumbers(const LintarRun& run, const std::regex& pattern) {
  // Only neighbouring equal numbers are merged, because a row can stay on the screen over several
  // trace entries: 0, 0, 64, 64, 128 gives 0, 64, 128. A number that came back after another would
  // be listed again, so a step backwards stays visible. The pattern needs a first group that
  // matches digits, since stoi throws on anything else.
  std::vector<int> numbers;
  std::smatch m;
  for (const auto& row : run.trace) {
    if (std::regex_search(row, m, pattern)) {
      int n = std::stoi(m[1]);
      if (numbers.empty() || numbers.back() != n) numbers.push_back(n);
    }
  }
  return numbers;
}

TEST_F(ComparisonTest, ProgressOfThePreparationAndOfThePass) {
  std::vector<std::string> first, second;
  for (int i = 1; i <= 130; ++i) first.push_back("line " + std::to_string(i));
  for (int i = 1; i <= 129; ++i) second.push_back("line " + std::to_string(i));
  WriteFile("ONE.TXT", DosLines(first));
  WriteFile("TWO.TXT", DosLines(second));
  Options traced;
  traced.trace = true;
  LintarRun run = Run({"D:\\ONE.TXT", "D:\\TWO.TXT"}, traced);
  ASSERT_EQ(run.code, 0);
  // The counting pass stands on the "1st File Preparing..." line, the loading on the second.
  EXPECT_EQ(ProgressNumbers(run, std::regex("^Line: (\\d+) .*1st File Preparing")),
            (std::vector<int>{0, 64, 128}));
  EXPECT_EQ(ProgressNumbers(run, std::regex("^Line: (\\d+) .*2nd File Preparing")),
            (std::vector<int>{64, 128}));
  EXPECT_EQ(ProgressNumbers(run, std::regex("^ In Progress +(\\d+)")),
            (std::vector<int>{1, 33, 65, 97, 129}));
  EXPECT_TRUE(run.Shows(" Number of Different Lines: 1"));
  EXPECT_TRUE(run.Shows("line 130")) << "the missing line";
}

TEST_F(ComparisonTest, ProgressBarOfTheFirstLineOfThree) {
  WriteFile("ONE.TXT", DosLines({"a", "b", "c"}));
  TestMachine tm;
  // This test drives the machine itself instead of going through the fixture's Run, so it has to
  // map drive D: to the test directory before the program opens its files.
  tm.machine->drives['D' - 'A'] = dir_;
  // The screen as the first progress check left it, seen from the keyboard poll.
  struct PollingKeyboard : Keyboard {
    TestMachine* tm;
    std::string row;
    // Only the first poll stores the row; later polls find it filled and leave it alone. Returning
    // false lets the pass run to its end, so the Esc code below is not offered as a waiting key.
    bool KeyWaiting() override {
      if (row.empty()) row = tm->RowText(tm->machine->screen.CursorRow());
      return false;
    }
    uint8_t ReadKeyCode() override { return 27; }
  } keyboard;
  keyboard.tm = &tm;
  tm.machine->keyboard = &keyboard;
  ASSERT_EQ(tm.Run(kLintar, {"D:\\ONE.TXT", "D:\\ONE.TXT"}), 0);
  // The bar has 48 cells, filled by the whole percentage: 1 of 3 is 33 percent, and 48 * 33 / 100
  // = 15.84 gives 15 cells, leaving 33. Taking a third of 48 directly would give 16.
  std::string expected =
      " In Progress       1 " + std::string(15, '\xB2') + std::string(33, '\xB0') + " 3";
  EXPECT_EQ(keyboard.row.substr(0, expected.size()), expected);
}

// One progress line drawn on a fresh machine, for counts that the files of a test cannot reach.
uint32_t progress_line_no, progress_lines1;
// A program's entry function takes no arguments, so the counts arrive through the two globals
// above, which must be set before each run.
void ProgressMain() {
  LintarState s;
  s.LineNo = progress_line_no;
  s.Lines1 = progress_lines1;
  ShowProgress(s);
}
const Program kProgressOnly = {"LINTAR", kRealModeHeapBytes, {}, &ProgressMain};

TEST(ProgressLine, PercentageAndAWiderLineNumber) {
  struct Case {
    uint32_t line_no, lines1;
    std::string number;  // the line number's field
    int fill, rest;      // bar cells
  };
  // The fill is rounded down twice, first to a whole percent and then to a cell. 9999969 of
  // 9999999 is 99 percent, and 48 * 99 / 100 = 47.52 leaves one cell empty. 513 of 900 must come
  // out as 57 percent and 27 cells; a quotient that slipped to 56 would give 26. The eight-digit
  // number widens its seven-character field and pushes the bar one column right.
  const Case cases[] = {
      {1, 3, "      1", 15, 33},
      {9999969, 9999999, "9999969", 47, 1},
      {12345665, 24691330, "12345665", 24, 24},
      {513, 900, "    513", 27, 21},  // exactly 57 percent
      {5, 0, "      5", 48, 0},       // an empty count: a full bar
      {40, 33, "     40", 48, 0},     // past the count: no more than full
  };
  for (const Case& c : cases) {
    progress_line_no = c.line_no;
    progress_lines1 = c.lines1;
    TestMachine tm;
    ASSERT_EQ(tm.Run(kProgressOnly), 0);
    std::string expected = " In Progress " + c.number + " " + std::string(c.fill, '\xB2') +
                           std::string(c.rest, '\xB0') + " " + std::to_string(c.lines1);
    EXPECT_EQ(tm.RowText(1).substr(0, expected.size()), expected) << c.line_no;
    EXPECT_EQ(tm.machine->screen.CursorColumn(), 1) << "a carriage return ends it";
  }
}

TEST_F(ComparisonTest, EscAtTheCheckOfLine33) {
  std::vector<std::string> first;
  for (int i = 1; i <= 40; ++i) first.push_back("L" + std::to_string(i));
  WriteFile("ONE.TXT", DosLines(first));
  WriteFile("TWO.TXT", DosLines({"L2"}));
  std::vector<std::string> written;
  // L2 is the only line the second file has, so it is left out of the missing lines. That leaves
  // 32 of the first 33.
  for (int i = 1; i <= 33; ++i) {
    if (i != 2) written.push_back("L" + std::to_string(i));
  }
  Options esc;
  esc.setup = [](TestMachine& tm) { tm.KeyAfterPolls(27, 1); };  // the second check: line 33
  for (const Mode& mode : kModes) {
    esc.heap_bytes = mode.heap_bytes;
    LintarRun console = Run({"D:\\ONE.TXT", "D:\\TWO.TXT"}, esc);
    EXPECT_EQ(console.code, 0) << mode.name;
    EXPECT_EQ(console.lines.back(), "Esc Pressed (Line 34). Bye...") << mode.name;
    EXPECT_FALSE(console.Shows(" Number of")) << "no counts";
    EXPECT_FALSE(console.Shows("  Number of"));
    EXPECT_TRUE(console.Shows("L33")) << "line 33 is still compared and written";
    EXPECT_FALSE(console.Shows("L34"));

    Remove("OUT.TXT");
    LintarRun to_file = Run({"D:\\ONE.TXT", "D:\\TWO.TXT", "D:\\OUT.TXT"}, esc);
    EXPECT_EQ(to_file.code, 0) << mode.name;
    EXPECT_EQ(to_file.lines.back(), "Esc Pressed (Line 34). Bye...");
    std::vector<std::string> out = written;
    out.push_back("***** Esc Pressed. ***** (Line 34)");
    EXPECT_EQ(SplitDosLines(ReadFile("OUT.TXT")), out) << mode.name;
  }
}

TEST_F(ComparisonTest, OtherKeysAtAProgressCheckAreSwallowed) {
  WriteFile("ONE.TXT", DosLines({"a", "b"}));
  Options keys;
  keys.setup = [](TestMachine& tm) { tm.Keys("x "); };
  LintarRun run = Run({"D:\\ONE.TXT", "D:\\ONE.TXT"}, keys);
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.LineStartingWith("  Number of Same Lines: "),
            "  Number of Same Lines: 2     (Identical)");
}

TEST_F(ComparisonTest, IgnoringCaseFoldsOnlyTheLettersAToZ) {
  // 0x84 and 0x8E: the PC character set's small and capital a with diaeresis.
  WriteFile("ONE.TXT", DosLines({"Abc", "\x84x", "\x8Ey", "zZ"}));
  WriteFile("TWO.TXT", DosLines({"aBC", "\x8EX", "\x8EY", "Zz"}));
  struct Case {
    std::vector<std::string> extra;
    std::vector<std::string> missing;
  };
  // With /c, \x84x stays missing because x folds to X but 0x84 does not become 0x8E. \x8Ey is
  // found, since its high byte is equal already and only the y needs folding. Without the switch
  // all four lines differ.
  const Case cases[] = {
      {{"/c"}, {"\x84x"}},
      {{}, {"Abc", "\x84x", "\x8Ey", "zZ"}},
  };
  for (const Mode& mode : kModes) {
    for (const Case& c : cases) {
      std::vector<std::string> args = {"D:\\ONE.TXT", "D:\\TWO.TXT", "D:\\OUT.TXT"};
      args.insert(args.end(), c.extra.begin(), c.extra.end());
      Options options;
      options.heap_bytes = mode.heap_bytes;
      Remove("OUT.TXT");
      LintarRun run = Run(args, options);
      EXPECT_EQ(run.code, 0);
      EXPECT_EQ(SplitDosLines(ReadFile("OUT.TXT")), c.missing) << mode.name << c.extra.size();
    }
  }
}

// The first 255 characters of the 300-character line equal the second file's line, so the two
// count as the same. The 45 trailing characters are neither compared nor written, and "short"
// stays out because /= writes found lines only.
TEST_F(ComparisonTest, LongLinesAreComparedAndWrittenByTheirFirst255Characters) {
  std::string head(255, 'h');
  std::string line300 = head + std::string(45, 't');
  WriteFile("ONE.TXT", DosLines({line300, "short"}));
  WriteFile("TWO.TXT", DosLines({head}));
  for (const Mode& mode : kModes) {
    Options options;
    options.heap_bytes = mode.heap_bytes;
    Remove("OUT.TXT");
    LintarRun run = Run({"D:\\ONE.TXT", "D:\\TWO.TXT", "/=", "D:\\OUT.TXT"}, options);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(ReadFile("OUT.TXT"), DosLines({head})) << mode.name;
    EXPECT_EQ(run.LineStartingWith("  Number of Same Lines: "), "  Number of Same Lines: 1");
  }
}

// The two files mix LF, CR LF, a lone CR and a last line with no ending. Counting 3:3 shows that
// CR LF ends one line and not two, that the unterminated c counts, and that the final line feed
// adds no empty fourth line.
TEST_F(ComparisonTest, LinesEndAtLineFeedsToo) {
  WriteFile("ONE.TXT", "a\nb\r\nc");
  WriteFile("TWO.TXT", "c\rb\na\n");
  LintarRun run = Run({"D:\\ONE.TXT", "D:\\TWO.TXT"});
  EXPECT_TRUE(run.Shows("Lines Read: 3:3  Turbo: ON"));
  EXPECT_TRUE(run.Shows(" All 1st File Lines found in 2nd File."));
}

TEST_F(ComparisonTest, AnOutputFileThatCannotBeCreatedIsFatalBeforeAnyComparison) {
  WriteFile("ONE.TXT", DosLines({"a", "b"}));
  Options fault;
  fault.faults = "create:OUT.TXT:5";
  LintarRun run = Run({"D:\\ONE.TXT", "D:\\ONE.TXT", "D:\\OUT.TXT"}, fault);
  EXPECT_EQ(run.code, 5);
  // The index below is unsigned, so with fewer than two lines size() - 2 would wrap round and read
  // out of bounds. The assertion stops the test first.
  ASSERT_GE(run.lines.size(), 2u);
  EXPECT_EQ(run.lines[run.lines.size() - 2], "  Writing to File \"D:\\OUT.TXT\"");
  EXPECT_EQ(run.lines.back(), "Runtime error 5");
  EXPECT_FALSE(Exists("OUT.TXT"));
}

TEST_F(ComparisonTest, ReadFailuresAreFatalWithTheirCode) {
  WriteFile("ONE.TXT", DosLines({"a", "b"}));
  WriteFile("TWO.TXT", DosLines({"b"}));
  struct Case {
    std::string faults;
    int code;
  };
  // Reads of ONE.TXT: two in the counting pass, then the pass; TWO.TXT: one while loading.
  const Case cases[] = {{"read:ONE.TXT:154", 154},
                        {"read:ONE.TXT:161:3", 161},
                        {"read:TWO.TXT:152", 152},
                        {"write:OUT.TXT:101", 101}};
  // The line "a" is missing from TWO.TXT, which gives the pass something to write, so the write
  // fault has an occasion to strike. The read fault ending in :3 gets past the two counting reads
  // and hits the comparison pass.
  for (const Case& c : cases) {
    Options fault;
    fault.faults = c.faults;
    LintarRun run = Run({"D:\\ONE.TXT", "D:\\TWO.TXT", "D:\\OUT.TXT"}, fault);
    EXPECT_EQ(run.code, c.code) << c.faults;
    EXPECT_EQ(run.lines.back(), "Runtime error " + std::to_string(c.code)) << c.faults;
  }
}

TEST_F(ComparisonTest, ALineTheHeapCannotHoldEndsTheLoadingWithoutStopping) {
  // 320 bytes: the list (32), then "a" (26) leaves 262, enough for the reserve after a
  // one-character line but not for an item with a 255-character text (280).
  const std::string long_line(255, 'L');
  WriteFile("ONE.TXT", DosLines({long_line, "a", "b"}));
  // The "c" after the long line would fit in the 262 bytes left, yet the count stays 1: loading
  // ends at the first line that does not fit and does not go on to shorter ones. The long line is
  // still found by re-reading, so only "b" is missing.
  WriteFile("TWO.TXT", DosLines({"a", long_line, "c"}));
  Options small;
  small.heap_bytes = 320;
  LintarRun run = Run({"D:\\ONE.TXT", "D:\\TWO.TXT"}, small);
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(run.Shows("Lines Read: 3:1+  Turbo: OFF")) << "only the line held counts";
  EXPECT_TRUE(run.Shows(" Number of Different Lines: 1"));
  EXPECT_TRUE(run.Shows("b"));
}

TEST_F(ComparisonTest, LintarRereadsASecondFileThatLintar2Holds) {
  // About 1.3 MB of items and text: more than the real-mode heap.
  std::vector<std::string> second, first;
  // 7919 shares no factor with 20000, so the products modulo 20000 run through every number once.
  // The lines are thus all distinct but not in numeric order.
  for (int i = 0; i < 20000; ++i) {
    second.push_back("second file line number " + std::to_string(i * 7919 % 20000) + " ....");
  }
  // Every fifth line is missing, 12 of the 60. The other 48 pick distinct second-file lines, since
  // 59 * 331 = 19529 stays below 20000.
  for (int i = 0; i < 60; ++i) {
    first.push_back(i % 5 == 4 ? "missing line " + std::to_string(i) : second[(i * 331) % 20000]);
  }
  // The real-mode heap does not reach the last second-file line, so this one can be found there
  // only by re-reading. It brings the first file to 61 lines.
  first.push_back(second.back());
  WriteFile("ONE.TXT", DosLines(first));
  WriteFile("TWO.TXT", DosLines(second));
  struct Build {
    const Program* program;
    uint32_t heap_bytes;
  };
  std::vector<std::string> reports[2];
  std::string outputs[2];
  std::string status[2];
  const Build builds[2] = {{&kLintar, kRealModeHeapBytes}, {&kLintar2, kProtectedModeHeapBytes}};
  for (int b = 0; b < 2; ++b) {
    Options options;
    options.program = builds[b].program;
    options.heap_bytes = builds[b].heap_bytes;
    Remove("OUT.TXT");
    LintarRun run = Run({"D:\\ONE.TXT", "D:\\TWO.TXT", "D:\\OUT.TXT"}, options);
    EXPECT_EQ(run.code, 0);
    // The status line is kept apart from the reports because it is the one thing here expected to
    // differ between the builds. Counts, order suffix, closing line and output file must agree.
    status[b] = run.LineStartingWith("Lines Read: ");
    reports[b] = {run.LineStartingWith(" Number of Different Lines: "),
                  run.LineStartingWith("  Number of Same Lines: "), run.lines.back()};
    outputs[b] = ReadFile("OUT.TXT");
  }
  std::smatch m;
  ASSERT_TRUE(std::regex_match(status[0], m, std::regex("Lines Read: 61:(\\d+)\\+  Turbo: OFF")))
      << status[0];
  EXPECT_LT(std::stoi(m[1]), 20000);
  EXPECT_EQ(status[1], "Lines Read: 61:20000  Turbo: ON");
  EXPECT_EQ(reports[0], reports[1]);
  EXPECT_EQ(reports[0][0], " Number of Different Lines: 12");
  EXPECT_EQ(outputs[0], outputs[1]);
  EXPECT_EQ(SplitDosLines(outputs[0]).size(), 12u);
}

// The comparer's own sequence with the first file replaced between its counting pass and its
// comparison pass, as another program writing it at that moment would.
std::string g_first_host_path, g_first_after_count;
void ChangedBetweenPassesMain() {
  auto state = std::make_unique<LintarState>();
  LintarState& s = *state;
  ScanParameters(s);
  NameInputFiles(s);
  CountFirstFile(s);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // any later step opens the file. The line must stay after CountFirstFile and before ComparePass,
  // or both passes would see the same content.
  std::ofstream(g_first_host_path, std::ios::binary | std::ios::trunc) << g_first_after_count;
  LoadSecondFile(s, SearchMethod::kIndexed);
  WriteStatusLine(s);
  ComparePass(s, SearchMethod::kIndexed);
  WriteReport(s, SearchMethod::kIndexed);
}
const Program kChangedBetweenPasses = {"LINTAR", kRealModeHeapBytes, {}, &ChangedBetweenPassesMain};

// The report rests on the lines compared: it never says both that every line was found and
// that none was.
TEST_F(ComparisonTest, AFirstFileChangedBetweenThePassesGetsAReportThatHoldsTogether) {
  // The counting pass always sees three lines, while the comparison pass sees none, one or four.
  // The report has to follow the latter: kiwi alone gives 1 same line, not 3, and of the four
  // lines kiwi and apple are found while pear and fig are not.
  struct Case {
    std::string after_count;
    std::vector<std::string> report;
  } cases[] = {
      {"", {"  No Lines in 1st File."}},
      {DosLines({"kiwi"}),
       {" All 1st File Lines found in 2nd File.", "  Number of Same Lines: 1     (same order)"}},
      {DosLines({"kiwi", "pear", "apple", "fig"}),
       {" Number of Different Lines: 2", "  Number of Same Lines: 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after_count);
    WriteFile("A.TXT", DosLines({"apple", "kiwi", "mango"}));
    WriteFile("OLD.TXT", DosLines({"kiwi", "apple"}));
    g_first_host_path = HostPath("A.TXT");
    g_first_after_count = c.after_count;
    Options changed;
    changed.program = &kChangedBetweenPasses;
    LintarRun run = Run({"D:\\A.TXT", "D:\\OLD.TXT"}, changed);
    EXPECT_EQ(run.code, 0);
    ASSERT_GE(run.lines.size(), c.report.size() + 1);
    // Takes the lines just before the closing "Done. Bye...", as many as the case expects. The
    // size is cast to a signed type before it is negated, since negating the unsigned value would
    // wrap.
    std::vector<std::string> report(run.lines.end() - static_cast<long>(c.report.size()) - 1,
                                    run.lines.end() - 1);
    EXPECT_EQ(report, c.report);
    EXPECT_EQ(run.lines.back(), "Done. Bye...");
  }
}

}  // namespace
}  // namespace vorn
