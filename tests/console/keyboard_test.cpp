// Reading from the keyboard: the line editor with its echo, and the short string it fills.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/cells/short_str.h"
#include "engine/dos/console.h"
#include "engine/testing/case_name.h"
#include "engine/testing/test_machine.h"

namespace vorn {
namespace {

// A case whose keys hold a zero byte must pass its length too, since a string built from a bare
// literal stops at the first zero.
struct LineCase {
  const char* what;
  std::string keys;  // key codes as typed; the script's end is the end of the input
  int max_length;
  std::string line;  // what ReadLine gives
  std::string echo;  // row 1 of the screen afterwards, trailing blanks removed
  int cursor_row;    // 2 after Enter's line end
};
// GoogleTest finds this by argument-dependent lookup, so a failure prints the case's name rather
// than the struct's raw bytes.
void PrintTo(const LineCase& c, std::ostream* out) {
  *out << c.what;
}

class ReadLineTable : public testing::TestWithParam<LineCase> {};

TEST_P(ReadLineTable, EditsEchoesAndEnds) {
  const LineCase& c = GetParam();
  TestMachine tm;
  // ReadLine and the cursor calls below take no machine argument, so the scope has to stay open
  // until the last of them.
  MachineScope scope(*tm.machine);
  tm.Keys(c.keys);
  ShortStr line;
  ReadLine(line, c.max_length);
  EXPECT_EQ(line.Str(), c.line) << c.what;
  std::string row = tm.RowText(1);
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is erased;
  // "Enter alone" relies on this.
  row.erase(row.find_last_not_of(' ') + 1);
  EXPECT_EQ(row, c.echo) << c.what;
  EXPECT_EQ(CursorRow(), c.cursor_row) << c.what;
  EXPECT_EQ(CursorColumn(), 1) << c.what;
}

// Literals are split after \x48 and \x1b because the b or c that follows would be read as another
// hex digit. The extended key's 5 bytes are a, 0, 0x48, b and Enter. CaseName's results must
// differ, as GoogleTest rejects duplicate names.
INSTANTIATE_TEST_SUITE_P(
    Keyboard, ReadLineTable,
    testing::Values(LineCase{"typed and Enter", "C:\\DATA\r", 80, "C:\\DATA", "C:\\DATA", 2},
                    LineCase{"Enter alone", "\r", 80, "", "", 2},
                    LineCase{"Backspace removes and erases", "abX\bc\r", 80, "abc", "abc", 2},
                    LineCase{"Backspace on an empty line", "\b\ba\r", 80, "a", "a", 2},
                    LineCase{"kept to the given length", "abcdef\r", 3, "abc", "abc", 2},
                    LineCase{"an extended key and its scan code skipped",
                             std::string("a\0\x48"
                                         "b\r",
                                         5),
                             80, "ab", "ab", 2},
                    LineCase{"control keys skipped",
                             "a\tb\x1b"
                             "c\r",
                             80, "abc", "abc", 2},
                    LineCase{"a line feed ends it too", "xy\n", 80, "xy", "xy", 2},
                    LineCase{"the end of the input gives what was typed", "par", 80, "par", "par",
                             2},
                    LineCase{"CP437 characters kept", "\x84\x94\r", 80, "\x84\x94", "\x84\x94", 2}),
    [](const testing::TestParamInfo<LineCase>& info) { return CaseName(info.param.what); });

TEST(ShortStr, EveryConstructionCopyAndJoinKeeps255) {
  std::string long_text(300, 'x');
  ShortStr s(long_text);
  EXPECT_EQ(s.Length(), 255);
  // 200 + 100 is 300, so the join keeps all 200 a's and the first 55 b's; index 200 is the first
  // b.
  ShortStr joined = ShortStr(std::string(200, 'a')) + std::string(100, 'b');
  EXPECT_EQ(joined.Length(), 255);
  EXPECT_EQ(joined[199], 'a');
  EXPECT_EQ(joined[200], 'b');
  ShortStr appended(std::string(254, 'c'));
  // The d fills position 255 and the e is dropped without disturbing it.
  appended += 'd';
  appended += 'e';
  EXPECT_EQ(appended.Length(), 255);
  EXPECT_EQ(appended.Last(), 'd');
  ShortStr copy = appended;
  EXPECT_EQ(copy, appended);
  EXPECT_EQ(ShortStr("abc").Sub(1), "bc");
  // A start past the end gives an empty string.
  EXPECT_EQ(ShortStr("abc").Sub(5), "");
  ShortStr self("abcdef");
  // The source is part of the target here: two characters from index 2.
  self = self.Sub(2, 2);
  EXPECT_EQ(self, "cd");
}

}  // namespace
}  // namespace vorn
