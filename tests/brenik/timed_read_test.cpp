// The timed read's figures with the simulated clock, and the time span arithmetic.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "brenik/routines.h"
#include "tests/brenik/brenik_fixture.h"

namespace vorn {
namespace {

class TimedRead : public BrenikTest {};

// With a tick of 200 the start time is 0.00, a file's read runs from 2.00 to 4.00 s.
TEST_F(TimedRead, FileReadInTwoSeconds) {
  MakeFile("A", 204800);
  Start(25, 200);
  ASSERT_EQ(Run({"D:\\"}), 0);
  const Screen& s = Credits();
  EXPECT_EQ(Text(s, 4, 5, 1), "A");
  EXPECT_EQ(s.At(4, 5).attr, 0x1E);
  EXPECT_EQ(Text(s, 26, 5, 10), "    204800");
  EXPECT_EQ(Text(s, 39, 5, 8), " 0: 2. 0");
  EXPECT_EQ(s.At(39, 5).attr, 0x19);
  EXPECT_EQ(Text(s, 52, 5, 10), "  100.000*");
  EXPECT_EQ(s.At(55, 5).attr, 0x1A);
  EXPECT_EQ(s.At(61, 5).attr, 0x1E);
  EXPECT_EQ(Text(s, 68, 5, 6), "  O.K.");
  EXPECT_EQ(s.At(70, 5).attr, 0x1A);
  EXPECT_EQ(Text(s, 10, 21, 7), " 100.00");
  EXPECT_EQ(s.At(11, 21).attr, 0x1E);
  // Totals: 204800 bytes in 4.00 s since the start: 50.00 kB/s, index 0.33.
  EXPECT_EQ(Text(s, 15, 3, 8), "   0.33x");
  EXPECT_EQ(Text(s, 27, 3, 9), "   204800");
  EXPECT_EQ(Text(s, 38, 3, 9), "  0: 4. 0");
  EXPECT_EQ(Text(s, 52, 3, 8), "   50.00");
  EXPECT_EQ(Text(s, 65, 3, 13), "      0.20 MB");
  EXPECT_EQ(s.At(27, 3).attr, 0x1D);
  // Statistics and the overall bar (full) on the frame's bottom border.
  EXPECT_EQ(Text(s, 17, 17, 5), "    1");
  EXPECT_EQ(Text(s, 18, 18, 4), "   1");
  EXPECT_EQ(Text(s, 18, 19, 4), "   0");
  EXPECT_EQ(Text(s, 3, 15, 76), std::string(76, '\xB2'));
  EXPECT_EQ(s.At(3, 15).attr, 75);
}

TEST_F(TimedRead, ShortSpansShowNoRate) {
  struct Case {
    uint32_t tick;
    std::string time;
  };
  for (Case c : {Case{50, " 0: 0.50"}, Case{5, "        "}}) {
    SCOPED_TRACE(c.tick);
    ClearData();
    MakeFile("A", 1000);
    Start(25, c.tick);
    ASSERT_EQ(Run({"D:\\"}), 0);
    EXPECT_EQ(Text(Credits(), 39, 5, 8), c.time);
    EXPECT_EQ(Text(Credits(), 52, 5, 10), "     -    ");
    EXPECT_EQ(Text(Credits(), 68, 5, 6), "  O.K.");
    EXPECT_EQ(Text(Credits(), 10, 21, 7), std::string(7, '\xCD'));
  }
}

TEST_F(TimedRead, EmptyFileTakesOneRead) {
  MakeFile("A", 0);
  Start();
  ASSERT_EQ(Run({"D:\\"}), 0);
  EXPECT_EQ(Text(Credits(), 26, 5, 10), "         0");
  EXPECT_EQ(Text(Credits(), 52, 5, 6), "     -");
  EXPECT_EQ(Text(Credits(), 68, 5, 6), "  O.K.");
  // Keyboard looks: the pre-scan's, one after the only (empty) block, one after the file, and
  // the credits' wait.
  EXPECT_EQ(tm_->keyboard.polls, 4u);
}

TEST_F(TimedRead, FullBlockFileTakesTwoReadsAndShowsHundredPercent) {
  MakeFile("A", 65535);
  Start();
  tm_->KeyAfterPolls(27, 1);  // waiting at the poll after the first block
  tm_->Keys("x");
  ASSERT_EQ(Run({"D:\\"}), 0);
  const Screen& during = keys_->shots[0];
  EXPECT_EQ(Text(during, 65, 23, 14), "   65535, 100%");
  EXPECT_EQ(during.At(65, 23).attr, 32);
  EXPECT_EQ(Text(during, 3, 24, 76), std::string(76, '\xDB'));
  EXPECT_EQ(during.At(3, 24).attr, 32);
  EXPECT_EQ(Text(during, 58, 25, 15), " Size:  65535 B");
  EXPECT_EQ(during.At(58, 25).attr, 47);
  EXPECT_EQ(Text(during, 3, 22, 16), " In Progress... ");
  EXPECT_EQ(Text(during, 3, 23, 4), "D:\\A");
  // Keyboard looks: the pre-scan's, two blocks, the two keys of the pause, after the file, and
  // the credits' wait.
  EXPECT_EQ(tm_->keyboard.polls, 7u);
}

TEST_F(TimedRead, FileBarGrowsCellByCellAsAFullRepaintWould) {
  MakeFile("A", 65535 * 3);
  Start();
  tm_->KeyAfterPolls(27, 2);  // after the second block: 66%
  tm_->Keys("x");
  ASSERT_EQ(Run({"D:\\"}), 0);
  const Screen& during = keys_->shots[0];
  EXPECT_EQ(Text(during, 65, 23, 13), "  131070, 66%");
  EXPECT_EQ(Text(during, 3, 24, 50), std::string(50, '\xDB'));
  EXPECT_EQ(Text(during, 53, 24, 26), std::string(26, '\xB0'));
  EXPECT_EQ(during.At(78, 24).attr, 32);
  EXPECT_EQ(during.CursorScreenColumn(), 79);
  EXPECT_EQ(during.CursorScreenRow(), 24);
}

// 29 blocks of 65535 bytes are exactly 29% of 6553500 bytes; a quotient in reals gives 28.999...
TEST_F(TimedRead, ExactPercentageIsNotLostToRounding) {
  MakeFile("A", 6553500);
  Start();
  tm_->KeyAfterPolls(27, 29);  // after the 29th block
  tm_->Keys("x");
  ASSERT_EQ(Run({"D:\\"}), 0);
  const Screen& during = keys_->shots[0];
  EXPECT_EQ(Text(during, 65, 23, 13), " 1900515, 29%");
  EXPECT_EQ(Text(during, 3, 24, 23), std::string(22, '\xDB') + '\xB0');  // 76 * 29 div 100
}

// The overall bar: 1995 of 3500 bytes listed so far are exactly 57%.
TEST_F(TimedRead, OverallBarTakesTheExactPercentage) {
  MakeDir("S");
  MakeFile("S/A", 1995);
  MakeFile("B", 1505);
  Start();
  // Pre-scan polls: B, S, and in S: ., .., A; then S\A's two reads and the poll after it.
  tm_->KeyAfterPolls('x', 7);
  ASSERT_EQ(Run({"D:\\", "/d"}), 0);
  const Screen& after_first = keys_->shots[0];
  EXPECT_EQ(Text(after_first, 4, 5, 2), "A ");
  EXPECT_EQ(Text(after_first, 4, 6, 1), " ");                                 // B not started yet
  EXPECT_EQ(Text(after_first, 3, 15, 44), std::string(43, '\xB2') + '\xB0');  // 76 * 57 div 100
}

// Long host names: the path in the progress panel and the name in the table stay on their rows.
TEST_F(TimedRead, LongPathAndNameStayOnTheirRows) {
  std::string dir(50, 'd'), name(80, 'n');
  MakeDir(dir + "/" + dir + "/" + dir);
  MakeFile(dir + "/" + dir + "/" + dir + "/" + name, 10);
  Start();
  // Pre-scan: the first directory; ., .. and the next directory in each of the three; then the
  // poll after the file's first block.
  tm_->KeyAfterPolls(27, 10);
  tm_->Keys("x");
  ASSERT_EQ(Run({"D:\\", "/d"}), 0);
  const Screen& during = keys_->shots[0];
  EXPECT_EQ(Text(during, 3, 22, 16), " In Progress... ");
  std::string full = "D:\\" + dir + "\\" + dir + "\\" + dir + "\\" + name;
  EXPECT_EQ(Text(during, 3, 23, 62), full.substr(0, 44) + "..." + full.substr(full.size() - 15));
  EXPECT_EQ(during.At(1, 24).ch, 186);
  EXPECT_EQ(during.At(1, 25).ch, 200);
  EXPECT_EQ(during.At(1, 16).ch, 201);  // nothing scrolled
  const Screen& s = Credits();
  EXPECT_EQ(Text(s, 4, 5, 22), "nnnn..." + std::string(15, 'n'));  // shortened to its field
  EXPECT_EQ(Text(s, 26, 5, 13), "        10   ");
  EXPECT_EQ(s.At(80, 5).ch, 186);
  EXPECT_EQ(s.At(1, 6).ch, 186);
  EXPECT_EQ(Text(s, 3, 6, 30), "1 file(s) found to test. Done.");
}

// A name that does not fit its field (columns 4 to 25) is shortened in the middle to fit it, so
// that the size, time, rate and result or error text stand in their own fields; the protocol
// keeps the whole name. The longest name a host directory holds, 255 characters, opens nothing
// (its path passes 254 characters).
TEST_F(TimedRead, LongNamesAreShortenedInTheTableAndWholeInTheProtocol) {
  const std::string longest = "B" + std::string(253, 'A') + "Z";
  // No time (the clock stands still), "-" for the rate, the result at column 68.
  const std::string ok = std::string(11, ' ') + "     -" + std::string(10, ' ') + "  O.K.";
  struct Case {
    std::string name;
    size_t size;
    std::string shown;  // columns 4 to 25
    std::string result;  // from column 41
  } cases[] = {
      {"exactly_22_characters_", 300, "exactly_22_characters_", ok},
      {"a_rather_long_file_name_table_column.dat", 300000, "a_ra...able_column.dat", ok},
      {longest, 1401, "BAAA...AAAAAAAAAAAAAAZ", "Error 3: Path Not Found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearData();
    MakeFile(c.name, c.size);
    Start();
    ASSERT_EQ(Run({"D:\\", "/f"}), 0);
    const Screen& s = Credits();
    EXPECT_EQ(Text(s, 3, 5, 24), " " + c.shown + " ");
    EXPECT_EQ(s.At(4, 5).attr, 0x1E);
    std::string size = std::to_string(c.size);
    EXPECT_EQ(Text(s, 26, 5, 15), std::string(10 - size.size(), ' ') + size + "     ");
    EXPECT_EQ(Text(s, 41, 5, static_cast<int>(c.result.size())), c.result);
    EXPECT_EQ(s.At(80, 5).ch, 186);
    std::vector<std::string> lines = ProtocolLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[3], c.name + " " + (c.result == ok ? "  O.K." : " Error 3:  Path Not Found"));
  }
}

// With the machine's fine timer (simulated here: it advances a fixed number of microseconds at
// each reading, one at the start and two per file), every span is taken in microseconds and a
// rate is formed whenever its span is at least 100 us; the time columns keep their form, and a
// file's time still shows only above 0.1 s.
TEST_F(TimedRead, FineTimerGivesRatesToShortSpans) {
  struct Case {
    uint64_t tick_us;  // the file's span; the run's is twice that
    std::string file_time, file_rate, total_time, total_rate, index;
    std::vector<std::string> summary;  // after the "Tested" line, before "By the Way"
  } cases[] = {
      {1000,
       "        ",
       "200000.000*",
       "  0: 0. 0",
       "100000.00",
       " 666.67x",
       {"  Xfer Index = 666.67; 100000.000 kB/s  (204800 B in 0.00 secs)",
        "   MaXfer Ix = 1333.33; 200000.000 kB/s  [D:\\A]"}},
      // 100 us is enough for the run's rate, 50 us not for the file's.
      {50,
       "        ",
       "     -    ",
       "  0: 0. 0",
       "2000000.00",
       "13333.33x",
       {"  Xfer Index = 13333.33; 2000000.000 kB/s  (204800 B in 0.00 secs)"}},
      {33, "        ", "     -    ", "  0: 0. 0", "   N/A  ", "        ",
       {"  204800 bytes read in less than 1 second."}},
      // Past a minute, in the same columns as the time of day gives them.
      {65070000,
       " 1: 5. 7",
       "    3.074*",
       "  2:10.14",
       "    1.54",
       "   0.01x",
       {"  Xfer Index =  0.01;     1.537 kB/s  (204800 B in 130.14 secs)",
        "   MaXfer Ix =  0.02;     3.074 kB/s  [D:\\A]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tick_us);
    ClearData();
    MakeFile("A", 204800);
    Start();
    tm_->machine->fine_timer = true;
    tm_->clock.fine_tick_us_ = c.tick_us;
    ASSERT_EQ(Run({"D:\\"}), 0);
    const Screen& s = Credits();
    EXPECT_EQ(Text(s, 39, 5, 8), c.file_time);
    EXPECT_EQ(Text(s, 52, 5, static_cast<int>(c.file_rate.size())), c.file_rate);
    EXPECT_EQ(Text(s, 38, 3, 9), c.total_time);
    EXPECT_EQ(Text(s, 52, 3, static_cast<int>(c.total_rate.size())), c.total_rate);
    EXPECT_EQ(Text(s, 15, 3, static_cast<int>(c.index.size())), c.index);
    std::vector<std::string> lines = FinalLines();
    ASSERT_EQ(lines.size(), 4 + c.summary.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end() - 1), c.summary);
  }
}

// In fine timing the time columns and the summary's seconds show the same hundredths: the span
// rounded to the nearest hundredth (half up) once; the rates are formed from the microseconds.
TEST_F(TimedRead, FineTimerTimeColumnsAndSummaryShowTheSameHundredths) {
  struct Case {
    uint64_t tick_us;  // the file's span; the run's is twice that
    std::string file_time, total_time, seconds;
  } cases[] = {
      {1148400, " 0: 1.15", "  0: 2.30", "2.30"},  // 2.2968 s
      {1147500, " 0: 1.15", "  0: 2.30", "2.30"},  // 2.2950 s, half a hundredth
      {1147499, " 0: 1.15", "  0: 2.29", "2.29"},  // 2.294998 s
      {29997500, " 0:30. 0", "  1: 0. 0", "60.00"},  // 59.995 s, into the next minute
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tick_us);
    ClearData();
    MakeFile("A", 204800);
    Start();
    tm_->machine->fine_timer = true;
    tm_->clock.fine_tick_us_ = c.tick_us;
    ASSERT_EQ(Run({"D:\\"}), 0);
    EXPECT_EQ(Text(Credits(), 39, 5, 8), c.file_time);
    EXPECT_EQ(Text(Credits(), 38, 3, 9), c.total_time);
    std::vector<std::string> lines = FinalLines();
    ASSERT_GE(lines.size(), 4u);
    const std::string& summary = lines[3];
    EXPECT_EQ(summary.substr(summary.find(" in ")), " in " + c.seconds + " secs)");
    // 200 kB over the microseconds of the whole run.
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.3f", 200.0 / (2 * c.tick_us / 1e6));
    EXPECT_NE(summary.find(rate), std::string::npos) << summary;
  }
}

// A totals rate wider than its field runs on to the right; when a later one is narrower, no
// digit of the wider one stays behind it. S\\A is tested first (subdirectories before files).
TEST_F(TimedRead, ATotalsRateThatNarrowsLeavesNoDigitBehind) {
  MakeDir("S");
  temp_.File("data/S/A", 20480000, true);
  MakeFile("B", 10);
  Start();
  tm_->machine->fine_timer = true;
  tm_->clock.fine_tick_us_ = 1000;
  tm_->KeyAfterPolls('x', 1000000);  // never seen: keeps a poll count out of the way
  ASSERT_EQ(Run({"D:\\", "/d"}), 0);
  const Screen& s = Credits();
  // After S\\A: 20480000 bytes in 2 ms, 10000000.00; at the end 20480010 bytes in 7 ms (the
  // tick after the subdirectory lasts 3 ms).
  EXPECT_EQ(Text(s, 52, 3, 13), "2857144.25   ");
  EXPECT_EQ(Text(s, 15, 3, 12), "19047.63x   ");
}

TEST_F(TimedRead, SameTopRateTwiceKeepsTheFirst) {
  MakeFile("A", 204800);
  MakeFile("B", 204800);
  Start(25, 200);
  ASSERT_EQ(Run({"D:\\"}), 0);
  EXPECT_EQ(Text(Credits(), 52, 5, 10), "  100.000*");
  EXPECT_EQ(Text(Credits(), 52, 6, 10), "  100.000 ");
  std::string first = Text(Credits(), 4, 5, 1);
  std::vector<std::string> lines = FinalLines();
  EXPECT_EQ(lines[4], "   MaXfer Ix =  0.67;   100.000 kB/s  [D:\\" + first + "]");
}

TEST_F(TimedRead, TotalsRowBeforeAndAfterOneSecond) {
  MakeFile("A", 2000);
  MakeFile("B", 2000);
  Start(25, 50);
  tm_->KeyAfterPolls('x', 4);  // at the poll after the first file
  ASSERT_EQ(Run({"D:\\"}), 0);
  const Screen& after_first = keys_->shots[0];
  EXPECT_EQ(Text(after_first, 38, 3, 9), "  0: 1. 0");
  EXPECT_EQ(Text(after_first, 52, 3, 6), "   N/A");
  EXPECT_EQ(Text(after_first, 15, 3, 8), "        ");
  EXPECT_EQ(Text(Credits(), 38, 3, 9), "  0: 2. 0");
  EXPECT_EQ(Text(Credits(), 52, 3, 8), "    1.95");
  EXPECT_EQ(Text(Credits(), 15, 3, 8), "   0.01x");
}

TEST_F(TimedRead, MegabyteFieldAbove10000Bytes) {
  struct Case {
    size_t bytes;
    std::string field;
  };
  for (const Case& c : {Case{10000, "             "}, Case{10001, "      0.01 MB"}}) {
    SCOPED_TRACE(c.bytes);
    ClearData();
    MakeFile("A", c.bytes);
    Start();
    ASSERT_EQ(Run({"D:\\"}), 0);
    EXPECT_EQ(Text(Credits(), 65, 3, 13), c.field);
  }
}

// Sizes and totals past 2 GiB: a sparse file of 3 GiB is read to its end and counted in full. Its
// ten digits are wider than the fields of its size and bytes read, which end where the fields
// end; the counter at 100 % ends before the progress panel's side.
TEST_F(TimedRead, ThreeGibibyteFile) {
  { std::ofstream out(data_ + "/BIG", std::ios::binary); }
  std::filesystem::resize_file(data_ + "/BIG", 3221225472);
  Start(25, 200);
  tm_->KeyAfterPolls(27, 49153);  // the poll after the last block with data
  tm_->Keys("x");
  ASSERT_EQ(Run({"D:\\"}), 0);
  const Screen& during = keys_->shots[0];
  EXPECT_EQ(Text(during, 63, 23, 18), " 3221225472, 100%\xBA");
  const Screen& s = Credits();
  EXPECT_EQ(Text(s, 4, 5, 32), "BIG" + std::string(18, ' ') + " 3221225472");
  EXPECT_EQ(Text(s, 52, 5, 12), "1572864.000*");
  EXPECT_EQ(Text(s, 68, 5, 6), "  O.K.");
  EXPECT_EQ(Text(s, 25, 3, 12), " 3221225472 ");
  EXPECT_EQ(Text(s, 65, 3, 13), "   3072.00 MB");
  EXPECT_EQ(FinalLines().at(3),
            "  Xfer Index = 5242.88; 786432.000 kB/s  (3145728.00 kB in 4.00 secs)");
}

TEST(NormalizeSpan, CountsModuloOneHour) {
  struct Case {
    int from_m, from_s, from_h, to_m, to_s, to_h;
    int m, s, h;
    double seconds;
  };
  for (Case c : {Case{59, 58, 50, 0, 1, 20, 0, 2, 70, 2.70},  // 10:59:58.50 to 11:00:01.20
                 Case{0, 0, 0, 1, 0, 0, 1, 0, 0, 60.0},       // 10:00 to 11:01: one minute
                 Case{0, 0, 0, 0, 2, 0, 0, 2, 0, 2.0}, Case{10, 59, 99, 11, 0, 0, 0, 0, 1, 0.01},
                 Case{1, 5, 7, 2, 10, 14, 1, 5, 7, 65.07}}) {
    SCOPED_TRACE(c.seconds);
    auto m = static_cast<int8_t>(c.to_m - c.from_m);
    auto s = static_cast<int8_t>(c.to_s - c.from_s);
    auto h = static_cast<int8_t>(c.to_h - c.from_h);
    NormalizeSpan(m, s, h);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(s, c.s);
    EXPECT_EQ(h, c.h);
    EXPECT_DOUBLE_EQ(SpanSeconds(m, s, h), c.seconds);
  }
}

}  // namespace
}  // namespace vorn
