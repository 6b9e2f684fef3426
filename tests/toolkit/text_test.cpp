// The toolkit's path and text routines as tables of input and expected result.
#include "engine/toolkit/text.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/testing/test_machine.h"

namespace vorn {
namespace {

// The cut falls after the last backslash, slash or colon, so dir keeps its separator and dir
// followed by mask gives the path again. The text alone decides: "C:\DATA" yields the mask "DATA"
// even if that names a directory.
TEST(SplitPath, Table) {
  struct Case {
    const char* path;
    const char* dir;
    const char* mask;
  };
  const Case cases[] = {
      {"C:\\TOOLS\\*.EXE", "C:\\TOOLS\\", "*.EXE"},
      {"A:*.*", "A:", "*.*"},
      {"README.TXT", "", "README.TXT"},
      {"C:\\TOOLS\\", "C:\\TOOLS\\", ""},
      {"", "", ""},
      {"C:", "C:", ""},
      {"\\", "\\", ""},
      {"C:\\DATA", "C:\\", "DATA"},
      {"C:\\x:y\\z", "C:\\x:y\\", "z"},
      // "/" separates as "\" does, alone or mixed with it.
      {"a/b/c.txt", "a/b/", "c.txt"},
      {"C:/TOOLS/*.EXE", "C:/TOOLS/", "*.EXE"},
      {"C:/DATA", "C:/", "DATA"},
      {"./", "./", ""},
      {"/", "/", ""},
      {"C:\\x/y\\z/w", "C:\\x/y\\z/", "w"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Both outputs start non-empty, so a case that expects "" fails if SplitPath leaves that
    // output untouched.
    ShortStr dir = "old", mask = "old";
    SplitPath(c.path, dir, mask);
    EXPECT_EQ(dir, c.dir);
    EXPECT_EQ(mask, c.mask);
  }
}

// Each output in turn is the same object as the input. Writing one part before the other has been
// taken from the path would spoil the result.
TEST(SplitPath, PathMayBeOneOfTheOutputs) {
  ShortStr path = "C:\\TOOLS\\*.EXE";
  ShortStr mask;
  SplitPath(path, path, mask);
  EXPECT_EQ(path, "C:\\TOOLS\\");
  EXPECT_EQ(mask, "*.EXE");
  ShortStr dir, other = "D:\\X\\Y";
  SplitPath(other, dir, other);
  EXPECT_EQ(dir, "D:\\X\\");
  EXPECT_EQ(other, "Y");
}

TEST(IsDirEntry, Bit4) {
  SearchEntry entry;
  // 39 is 32 + 7, and no value here contains 16. In the next list 18 and 54 combine 16 with other
  // bits, so a comparison with 16 instead of a bit test would fail.
  for (int attr : {0, 1, 2, 4, 8, 32, 39}) {
    entry.attr = static_cast<uint8_t>(attr);
    EXPECT_FALSE(IsDirEntry(entry)) << attr;
  }
  for (int attr : {16, 18, 54, 255}) {
    entry.attr = static_cast<uint8_t>(attr);
    EXPECT_TRUE(IsDirEntry(entry)) << attr;
  }
}

// UpperStr changes its argument and also returns the result. The characters {, ` and @ lie just
// outside the letter ranges, and the bytes above 127 must stay as they are.
TEST(UpperStr, ChangesOnlyAToZAndTheStringItself) {
  ShortStr s = "abc xyz {}`@ \x84\x94\x81 AZ09";
  ShortStr copy = UpperStr(s);
  EXPECT_EQ(s, "ABC XYZ {}`@ \x84\x94\x81 AZ09");
  EXPECT_EQ(copy, s);
}

// Character i, counted from 1, is the last digit of i, so Digits(12) is "123456789012" and a cut
// can be located from the text.
std::string Digits(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += static_cast<char>('0' + i % 10);
  return s;
}

// A string longer than max_len becomes its first max_len - 18 characters, "..." and its last 15.
// For 37 that is 19 + 3 + 15; a string of 38 therefore loses characters 20 to 23, four for the
// three dots. Strings of fewer than 15 characters are kept whole behind the dots, so the result
// can outgrow the input.
TEST(ShortenMiddle, Table) {
  const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
  const std::string thirty = Digits(30);
  struct Case {
    std::string s;
    int max_len;
    std::string expected;
  };
  const Case cases[] = {
      // Characters 1 to 19 and 26 to 40 around "...".
      {forty, 37, forty.substr(0, 19) + "..." + forty.substr(25)},
      {forty.substr(0, 37), 37, forty.substr(0, 37)},
      {forty.substr(0, 38), 37, forty.substr(0, 19) + "..." + forty.substr(23, 15)},
      {forty, 40, forty},
      {forty, 18, "..." + forty.substr(25)},
      {forty, 19, forty.substr(0, 1) + "..." + forty.substr(25)},
      // Below 18 the head is empty and the result longer than max_len.
      {forty, 10, "..." + forty.substr(25)},
      {thirty, 0, "..." + thirty.substr(15)},
      {"ABCDEFGHIJ", 5, "...ABCDEFGHIJ"},
      {"ABCDEFGHIJKLMN", 13, "...ABCDEFGHIJKLMN"},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.s << "\" " << c.max_len);
    EXPECT_EQ(ShortenMiddle(ShortStr(c.s), c.max_len), c.expected);
  }
  EXPECT_EQ(ShortenMiddle(ShortStr(forty), 37).Length(), 37);
}

TEST(IntToStr, Table) {
  struct Case {
    int64_t n;
    const char* text;
  };
  // The values include both ends of the signed 32-bit range; the text carries a minus sign where
  // needed and no padding.
  const Case cases[] = {{0, "0"},
                        {-5, "-5"},
                        {7, "7"},
                        {65535, "65535"},
                        {-100, "-100"},
                        {2147483647, "2147483647"},
                        {-2147483648LL, "-2147483648"}};
  for (const Case& c : cases) EXPECT_EQ(IntToStr(c.n), c.text) << c.n;
}

// Without case sensitivity just the letters a to z are folded. "[" and "{" differ by 0x20, as
// upper and lower case letters do, so folding by that bit without a range check would wrongly
// match "a[" and "A{".
TEST(EqualStr, Table) {
  struct Case {
    const char* a;
    const char* b;
    bool case_sensitive;
    bool equal;
  };
  const Case cases[] = {
      {"abc", "ABC", false, true},    {"abc", "ABC", true, false},
      {"same", "same", true, true},   {"same", "same", false, true},
      {"\x84", "\x8E", false, false}, {"\x84", "\x8E", true, false},  // CP437 a and A umlaut
      {"\x8E", "\x84", false, false}, {"abc", "abcd", false, false},
      {"", "", true, true},           {"", "a", false, false},
      {"a[", "A{", false, false},     {"Hello World", "hELLO wORLD", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.a << "\" \"" << c.b << "\" " << c.case_sensitive);
    ShortStr a = c.a, b = c.b;
    EXPECT_EQ(EqualStr(a, b, c.case_sensitive), c.equal);
    // Unlike UpperStr, EqualStr must leave its arguments as they were, so any folding has to
    // happen on copies or character by character.
    EXPECT_EQ(a, c.a);
    EXPECT_EQ(b, c.b);
  }
}

}  // namespace
}  // namespace vorn
