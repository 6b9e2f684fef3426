// Console semantics on the in-process machine: window, cursor, wrapping and scrolling, the four
// control bytes, ClearToLineEnd, colours, and the number fields of WriteInt and WriteReal.
#include "engine/dos/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "engine/cells/number_text.h"
#include "engine/testing/test_machine.h"

namespace vorn {
namespace {

// Cells of one row from `col` on, `length` of them, as text.
std::string Cells(TestMachine& tm, int col, int row, int length) {
  return tm.RowText(row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(length));
}

void FillScreen(TestMachine& tm, uint8_t ch, uint8_t attr) {
  for (int r = 1; r <= tm.screen().Rows(); ++r) {
    for (int c = 1; c <= Screen::kColumns; ++c) tm.screen().At(c, r) = Cell{ch, attr};
  }
}

// A window of the 80 x 25 screen and a place in it, drawn at random.
struct WindowPlace {
  int x1, y1, x2, y2, col, row;
};

WindowPlace RandomWindowPlace(std::mt19937& random) {
  WindowPlace p;
  p.x1 = 1 + random() % 80;
  p.y1 = 1 + random() % 25;
  p.x2 = p.x1 + random() % (81 - p.x1);
  p.y2 = p.y1 + random() % (26 - p.y1);
  p.col = 1 + random() % (p.x2 - p.x1 + 1);
  p.row = 1 + random() % (p.y2 - p.y1 + 1);
  return p;
}

// Screens that two ways of writing start from: each cell showing its column, the window and the
// cursor at `p`, the text attribute `attr`.
void StartScreens(std::initializer_list<TestMachine*> machines, const WindowPlace& p,
                  uint8_t attr) {
  for (TestMachine* tm : machines) {
    MachineScope scope(*tm->machine);
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) tm->screen().At(c, r) = Cell{static_cast<uint8_t>(c), 7};
    }
    SetWindow(p.x1, p.y1, p.x2, p.y2);
    MoveCursor(p.col, p.row);
    TextAttr = attr;
  }
}

testing::Message Where(const WindowPlace& p) {
  return testing::Message() << "window " << p.x1 << "," << p.y1 << "-" << p.x2 << "," << p.y2
                            << " at " << p.col << "," << p.row;
}

// Every cell, with its attribute, and the cursor are the same on both screens.
void ExpectSameScreens(TestMachine& a, TestMachine& b) {
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      ASSERT_EQ(a.screen().At(c, r), b.screen().At(c, r)) << c << "," << r;
    }
  }
  ASSERT_EQ(a.screen().CursorScreenColumn(), b.screen().CursorScreenColumn());
  ASSERT_EQ(a.screen().CursorScreenRow(), b.screen().CursorScreenRow());
}

struct OutputCase {
  const char* what;
  std::function<void()> act;
  int row;           // screen row checked
  std::string text;  // cells from column 1
  int cursor_col, cursor_row;
};

TEST(Console, OutputTable) {
  const OutputCase cases[] = {
      {"plain text", [] { WriteText("Hello"); }, 1, "Hello ", 6, 1},
      {"CR returns to column 1", [] { WriteText("abc\rX"); }, 1, "Xbc ", 2, 1},
      {"LF moves one row down, same column", [] { WriteText("ab\nc"); }, 2, "  c ", 4, 2},
      {"BS moves one left", [] { WriteText("ab\bX"); }, 1, "aX ", 3, 1},
      {"BS stops at column 1", [] { WriteText("\b\bZ"); }, 1, "Z ", 2, 1},
      {"BEL shows nothing", [] { WriteText("a\ab"); }, 1, "ab ", 3, 1},
      {"ESC and other control bytes are glyphs", [] { WriteText("\x1B\x01\x0C\t"); }, 1,
       "\x1B\x01\x0C\t ", 5, 1},
      {"wrap at the right edge", [] { WriteText(std::string(82, 'w')); }, 2, "ww ", 3, 2},
      {"WriteLineEnd",
       [] {
         WriteText("x");
         WriteLineEnd();
         WriteText("y");
       },
       2, "y ", 2, 2},
      {"WriteChar",
       [] {
         WriteChar('q');
         WriteChar(13);
         WriteChar('r');
       },
       1, "r ", 2, 1},
      {"wrap inside a window",
       [] {
         SetWindow(10, 5, 20, 8);
         WriteText("ABCDEFGHIJKLMN");
       },
       6, std::string(9, ' ') + "LMN ", 4, 2},
      {"CR inside a window",
       [] {
         SetWindow(10, 5, 20, 8);
         WriteText("abc\rX");
       },
       5, std::string(9, ' ') + "Xbc ", 2, 1},
      {"BS stops at the window's left edge",
       [] {
         SetWindow(10, 5, 20, 8);
         WriteText("\bQ");
       },
       5, std::string(9, ' ') + "Q ", 2, 1},
      {"outside MoveCursor ignored",
       [] {
         SetWindow(10, 5, 20, 8);
         MoveCursor(3, 2);
         MoveCursor(12, 1);
         MoveCursor(1, 5);
         MoveCursor(0, 1);
         WriteText("m");
       },
       6, std::string(11, ' ') + "m ", 4, 2},
      {"invalid SetWindow ignored",
       [] {
         SetWindow(10, 5, 20, 8);
         MoveCursor(2, 2);
         SetWindow(0, 1, 10, 10);
         SetWindow(1, 1, 81, 10);
         SetWindow(1, 1, 10, 26);
         SetWindow(20, 1, 10, 10);
         SetWindow(1, 10, 10, 5);
         WriteText("v");
       },
       6, std::string(10, ' ') + "v ", 3, 2},
  };
  for (const OutputCase& c : cases) {
    TestMachine tm;
    MachineScope scope(*tm.machine);
    c.act();
    EXPECT_EQ(Cells(tm, 1, c.row, static_cast<int>(c.text.size())), c.text) << c.what;
    EXPECT_EQ(CursorColumn(), c.cursor_col) << c.what;
    EXPECT_EQ(CursorRow(), c.cursor_row) << c.what;
  }
}

TEST(Console, BellReachesTheDisplay) {
  TestMachine tm;
  MachineScope scope(*tm.machine);
  struct CountingDisplay : Display {
    void Bell() override { ++bells; }
    int bells = 0;
  } display;
  tm.screen().SetObserver(&display);
  WriteText("a\a\ab");
  WriteChar(7);
  EXPECT_EQ(display.bells, 3);
  tm.screen().SetObserver(nullptr);
}

TEST(Console, ScrollOfASubWindowLeavesTheRestAlone) {
  TestMachine tm;
  MachineScope scope(*tm.machine);
  FillScreen(tm, '.', 0x07);
  SetWindow(10, 5, 20, 7);
  TextAttr = 0x1F;
  WriteText("one\r\ntwo\r\nthree\r\nfour");
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      bool inside = c >= 10 && c <= 20 && r >= 5 && r <= 7;
      if (!inside) {
        ASSERT_EQ(tm.Char(c, r), '.') << c << "," << r;
        ASSERT_EQ(tm.Attr(c, r), 0x07) << c << "," << r;
      }
    }
  }
  EXPECT_EQ(Cells(tm, 9, 5, 13), ".two.........");
  EXPECT_EQ(Cells(tm, 9, 6, 13), ".three.......");
  EXPECT_EQ(Cells(tm, 9, 7, 13), ".four       .");
  EXPECT_EQ(tm.Attr(15, 7), 0x1F);  // the line scrolled in is blank in TextAttr
  EXPECT_EQ(tm.Attr(15, 6), 0x07);  // rows moved up keep their cells
  EXPECT_TRUE(tm.ScrolledOff().empty());
  EXPECT_EQ(CursorColumn(), 5);
  EXPECT_EQ(CursorRow(), 3);
}

// A scroll moves every row of the window up by one and blanks its last row in TextAttr; every
// cell outside the window, beside it too, keeps what it held. Windows of every width and
// height, on screens of every height.
TEST(Console, AScrollMovesTheWindowsRowsAndNothingElse) {
  std::mt19937 random(24);
  for (int i = 0; i < 2000; ++i) {
    const int rows = std::array{25, 43, 50}[random() % 3];
    TestMachine tm(rows);
    MachineScope scope(*tm.machine);
    const int x1 = random() % 2 ? 1 + random() % 80 : 1 + random() % 6;
    const int x2 =
        random() % 2 ? x1 + random() % (81 - x1) : 80 - random() % (81 - x1 > 6 ? 6 : 81 - x1);
    const int y1 = 1 + random() % rows, y2 = y1 + random() % (rows + 1 - y1);
    for (int r = 1; r <= rows; ++r) {
      for (int c = 1; c <= 80; ++c) {
        tm.screen().At(c, r) = Cell{static_cast<uint8_t>(random()), static_cast<uint8_t>(random())};
      }
    }
    std::vector<Cell> want;
    for (int r = 1; r <= rows; ++r) {
      for (int c = 1; c <= 80; ++c) {
        const bool inside = c >= x1 && c <= x2 && r >= y1 && r <= y2;
        want.push_back(!inside  ? tm.screen().At(c, r)
                       : r < y2 ? tm.screen().At(c, r + 1)
                                : Cell{' ', 0x5A});
      }
    }
    SetWindow(x1, y1, x2, y2);
    MoveCursor(1, y2 - y1 + 1);
    TextAttr = 0x5A;
    WriteLineEnd();
    SCOPED_TRACE(testing::Message() << "window " << x1 << "," << y1 << "-" << x2 << "," << y2);
    for (int r = 1; r <= rows; ++r) {
      for (int c = 1; c <= 80; ++c) {
        ASSERT_EQ(tm.screen().At(c, r), want[(r - 1) * 80 + (c - 1)]) << c << "," << r;
      }
    }
  }
}

TEST(Console, ScrollOfTheWholeScreenPassesTheTopRowOn) {
  TestMachine tm;
  MachineScope scope(*tm.machine);
  WriteText("top line");
  for (int i = 0; i < 25; ++i) WriteLineEnd();
  ASSERT_EQ(tm.ScrolledOff().size(), 1u);
  EXPECT_EQ(tm.ScrolledOff()[0], "top line");
  EXPECT_EQ(CursorRow(), 25);
}

// A run of one glyph written at once is what writing it as text writes: the cells, the cursor
// after it, wrapping at the window's edge and scrolling at its bottom, in any window.
TEST(Console, ARunOfOneGlyphIsWrittenAsItsTextIs) {
  std::mt19937 random(21);
  for (int i = 0; i < 2000; ++i) {
    const WindowPlace p = RandomWindowPlace(random);
    const int count = random() % (random() % 2 ? 20 : 2500);
    const auto glyph = static_cast<uint8_t>(random() % 2 ? 219 : 32 + random() % 200);
    TestMachine at_once, as_text;
    StartScreens({&at_once, &as_text}, p, 0x1E);
    at_once.screen().WriteGlyphs(glyph, count);
    as_text.screen().Write(std::string(count, static_cast<char>(glyph)));
    SCOPED_TRACE(Where(p) << " count " << count);
    ExpectSameScreens(at_once, as_text);
    if (HasFatalFailure()) return;
  }
}

// A text written at once is what writing each of its bytes alone writes: the runs of glyphs
// between its control bytes (bell, backspace, line feed, carriage return), next to glyphs
// below and above them (0 to 6, 9, 11, 12, 14), wrapping and scrolling in any window.
TEST(Console, ATextIsWrittenAsItsBytesOneByOne) {
  std::mt19937 random(23);
  const uint8_t near_controls[] = {0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 127, 128, 141, 255};
  for (int i = 0; i < 3000; ++i) {
    const WindowPlace p = RandomWindowPlace(random);
    std::string text(random() % (random() % 2 ? 40 : 300), ' ');
    const unsigned sprinkled = 1 + random() % 40;  // one byte in this many is near a control
    for (char& c : text) {
      c = static_cast<char>(random() % sprinkled ? 32 + random() % 224
                                                 : near_controls[random() % 15]);
    }
    TestMachine at_once, by_bytes;
    StartScreens({&at_once, &by_bytes}, p, 0x1E);
    at_once.screen().Write(text);
    for (char c : text) by_bytes.screen().WriteChar(static_cast<uint8_t>(c));
    SCOPED_TRACE(Where(p) << " length " << text.size());
    ExpectSameScreens(at_once, by_bytes);
    if (HasFatalFailure()) return;
    ASSERT_EQ(at_once.ScrolledOff(), by_bytes.ScrolledOff());
  }
}

// A row of the window rewritten at once is what moving to its first column, writing the text
// and clearing to the line end leave: the cells, their attributes and the cursor, in any window,
// for texts of every glyph and length the row holds.
TEST(Console, ARowOfTheWindowIsWrittenAsItsTextAndClearingWriteIt) {
  std::mt19937 random(22);
  for (int i = 0; i < 3000; ++i) {
    const WindowPlace p = RandomWindowPlace(random);
    std::string text(random() % (p.x2 - p.x1 + 1), ' ');
    for (char& c : text) {
      do {
        c = static_cast<char>(random() % 256);
      } while (Screen::IsControl(static_cast<uint8_t>(c)));
    }
    const auto attr = static_cast<uint8_t>(random() % 256);
    TestMachine at_once, step_by_step;
    StartScreens({&at_once, &step_by_step}, p, attr);
    at_once.screen().WriteWindowRow(text);
    {
      MachineScope scope(*step_by_step.machine);
      MoveCursor(1, CursorRow());
      WriteText(text);
      ClearToLineEnd();
    }
    SCOPED_TRACE(Where(p) << " length " << text.size());
    ExpectSameScreens(at_once, step_by_step);
    if (HasFatalFailure()) return;
  }
}

TEST(Console, ClearToLineEndInANarrowedWindow) {
  TestMachine tm;
  MachineScope scope(*tm.machine);
  FillScreen(tm, 'x', 0x07);
  SetWindow(5, 3, 15, 10);
  MoveCursor(3, 2);
  TextAttr = 0x1F;
  ClearToLineEnd();
  EXPECT_EQ(Cells(tm, 1, 4, 20), "xxxxxx         xxxxx");
  EXPECT_EQ(tm.Attr(7, 4), 0x1F);
  EXPECT_EQ(tm.Attr(15, 4), 0x1F);
  EXPECT_EQ(tm.Attr(16, 4), 0x07);
  EXPECT_EQ(Cells(tm, 1, 3, 20), std::string(20, 'x'));
  EXPECT_EQ(CursorColumn(), 3);  // the cursor stays
}

TEST(Console, Colours) {
  struct Case {
    int start, colour, expected;
  } cases[] = {{0x9E, 4, 0x14}, {0x07, 0x1F, 0x0F}, {0xF0, 0, 0x70}, {0x30, 9, 0x39}};
  for (const Case& c : cases) {
    TestMachine tm;
    MachineScope scope(*tm.machine);
    TextAttr = c.start;
    SetTextColour(c.colour);
    EXPECT_EQ(TextAttr, c.expected) << c.start << " " << c.colour;
    WriteText("a");
    EXPECT_EQ(tm.Attr(1, 1), c.expected);
    NormalColours();
    EXPECT_EQ(TextAttr, 7);
  }
}

TEST(Console, NumberFields) {
  struct Case {
    std::function<void()> write;
    std::string text;
  } cases[] = {
      {[] { WriteInt(42, 5); }, "   42"},
      {[] { WriteInt(-42, 5); }, "  -42"},
      {[] { WriteInt(12345, 3); }, "12345"},
      {[] { WriteInt(-7, 0); }, "-7"},
      {[] { WriteInt(-7, 2); }, "-7"},
      {[] { WriteInt(0); }, "0"},
      {[] { WriteInt(-2147483647 - 1, 0); }, "-2147483648"},
      {[] { WriteReal(0.125, 0, 2); }, "0.13"},
      {[] { WriteReal(-0.125, 6, 2); }, " -0.13"},
      {[] { WriteReal(2.5, 0, 0); }, "3"},
      {[] { WriteReal(-2.5, 0, 0); }, "-3"},
      {[] { WriteReal(0.5, 3, 0); }, "  1"},
      {[] { WriteReal(1.005, 0, 2); }, "1.00"},  // 1.005 is a little less in binary
      {[] { WriteReal(3.14159, 8, 2); }, "    3.14"},
      {[] { WriteReal(1234.5, 3, 1); }, "1234.5"},
      {[] { WriteReal(-99.95, 5, 1); }, "-100.0"},
      {[] { WriteReal(0.0, 4, 1); }, " 0.0"},
      {[] { WriteReal(7.0, 0, 3); }, "7.000"},
  };
  for (const Case& c : cases) {
    TestMachine tm;
    MachineScope scope(*tm.machine);
    WriteText("[");
    c.write();
    WriteText("]");
    EXPECT_EQ(tm.RowText(1).substr(0, c.text.size() + 3), "[" + c.text + "] ");
  }
}

// Every integer as all its digits, at each count of digits (around each power of ten and of
// two), the ends of the 64-bit range and random ones, in fields narrower and wider than the digits.
TEST(Console, IntegersAreWrittenWithAllTheirDigits) {
  std::vector<int64_t> values = {0, 1, -1, INT64_MAX, INT64_MIN, INT64_MIN + 1};
  for (int64_t p = 1; p <= INT64_MAX / 10; p *= 10) {
    for (int64_t v : {p - 1, p, p + 1, 10 * p - 1, -p, -(p + 1)}) values.push_back(v);
  }
  for (int k = 1; k < 63; ++k) {
    for (int64_t v : {(int64_t{1} << k) - 1, int64_t{1} << k, -(int64_t{1} << k)}) {
      values.push_back(v);
    }
  }
  std::mt19937_64 random(7);
  for (int i = 0; i < 2000; ++i) {
    values.push_back(static_cast<int64_t>(random() >> (random() % 64)) * (i % 3 ? 1 : -1));
  }
  for (int64_t v : values) {
    for (int width : {0, 1, 5, 9, 21, 300}) {
      const std::string digits = std::to_string(v);
      const size_t shown = std::max(digits.size(), static_cast<size_t>(std::min(width, 255)));
      const std::string want = std::string(shown - digits.size(), ' ') + digits;
      char out[kNumberTextMax];
      ASSERT_EQ(std::string(out, FormatInt(v, width, out)), want) << v << " " << width;
      if (v >= 0) {
        ASSERT_EQ(std::string(out, FormatUnsigned(static_cast<uint64_t>(v), width, out)), want);
      }
    }
  }
  for (uint64_t v : {uint64_t{9999999999999999999u}, uint64_t{10000000000000000000u},
                     uint64_t{1} << 63, uint64_t{UINT64_MAX}}) {
    char out[kNumberTextMax];
    const std::string digits = std::to_string(v);
    EXPECT_EQ(std::string(out, FormatUnsigned(v, 22, out)),
              std::string(22 - digits.size(), ' ') + digits);
  }
}

// A real rounded half away from zero on its exact binary value, from its full decimal
// expansion: glibc prints every digit of a double when asked for enough of them.
std::string ExactlyRounded(double x, int decimals) {
  std::vector<char> text(1600);
  std::snprintf(text.data(), text.size(), "%.1100f", std::fabs(x));
  std::string exact = text.data();
  size_t point = exact.find('.');
  std::string digits = "0" + exact.substr(0, point) + exact.substr(point + 1, decimals);
  if (exact[point + 1 + decimals] >= '5') {
    size_t i = digits.size();
    while (digits[--i] == '9') digits[i] = '0';
    ++digits[i];
  }
  if (digits.size() - decimals > 1 && digits[0] == '0') digits.erase(0, 1);
  if (decimals) digits.insert(digits.size() - decimals, ".");
  return (std::signbit(x) ? "-" : "") + digits;
}

TEST(Console, RealsAreRoundedOnTheirExactValue) {
  // Ties, values just off a tie in binary, zeros, the smallest and the largest.
  const double edges[] = {0.0,   -0.0,   0.125,      2.5,    1.005,
                          2.675, -99.95, 999999.995, 1e-300, 5e-324,
                          1e17,  1e18,   1e19,       1e300,  4503599627370495.5};
  std::vector<std::pair<double, int>> reals;
  for (double x : edges) {
    for (int d : {0, 1, 2, 3, 7, 17, 18, 30}) reals.emplace_back(x, d);
  }
  std::mt19937_64 random(21);
  for (int i = 0; i < 20000; ++i) {
    // Rates, times and sizes: from tiny to beyond what fits 64 bits at their decimals, and
    // figures that sit on a tie of their last decimal.
    double x =
        std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 120) - 100);
    if (i % 4 == 0) x = (static_cast<double>(random() % 2000000) + 0.5) / 1000;
    if (i % 7 == 0) x = -x;
    reals.emplace_back(x, static_cast<int>(random() % 6));
  }
  for (auto [x, decimals] : reals) {
    char out[kNumberTextMax];
    int n = FormatReal(x, 0, decimals, out);
    ASSERT_EQ(std::string(out, n), ExactlyRounded(x, decimals))
        << std::hexfloat << x << " " << decimals;
  }
}

}  // namespace
}  // namespace vorn
