// DOS wildcards and the fault rules that use them.
#include <gtest/gtest.h>

#include "engine/dos/faults.h"

namespace vorn {
namespace {

// Checks WildcardMatch, FaultRules and LastName by their results alone. A table of masks and names
// drives the matcher, while rule lists go through Parse before Check is asked for the code of an
// operation on a name. Check counts matches from call to call, so the order of calls decides the
// codes expected.
struct MatchCase {
  const char* mask;
  const char* name;
  bool match;
};

TEST(WildcardTest, MatchesAsDosDoesWithoutCase) {
  // A final ".*" also accepts a name without a dot: "README.*" takes "README" but not "READMEX".
  const MatchCase cases[] = {
      {"*.*", "readme.txt", true},
      {"*.*", "README", true},
      {"*.*", ".profile", true},
      {"*.*", "a.b.c", true},
      {"*", "noext", true},
      {"*.TXT", "a.txt", true},
      {"*.txt", "A.TXT", true},
      {"*.TXT", "a.txt.bak", false},
      {"*.TXT", "atxt", false},
      {"A?C.DAT", "abc.dat", true},
      {"A?C.DAT", "ac.dat", false},
      {"A?C.DAT", "abbc.dat", false},
      {"????", "abcd", true},
      {"????", "abc", false},
      {"LONGERMASK.TXT", "L.TXT", false},
      {"ABCDEFGH.TXT", "ABC", false},
      {"A*", "a", true},
      {"*A*B*", "xxaxxbxx", true},
      {"*A*B*", "xxbxxaxx", false},
      {"README.*", "README", true},
      {"README.*", "readme.md", true},
      {"README.*", "READMEX", false},
      {"*.", "noext", true},
      {"*.", "has.ext", false},
      {"CAF\x82.*", "caf\x82.txt", true},
      {"caf\x82.*", "CAF\x90.TXT", false},  // only a-z fold
      {"", "", true},
      {"", "a", false},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(WildcardMatch(c.mask, c.name), c.match) << c.mask << " against " << c.name;
  }
}

TEST(WildcardTest, ManyStarsStayFast) {
  std::string name(4000, 'a');
  // With no 'b' in the name, naive backtracking would try a vast number of star placements before
  // failing.
  EXPECT_FALSE(WildcardMatch("*a*a*a*a*a*a*a*b", name));
}

TEST(FaultRulesTest, ParsesRulesAndRefusesMalformedOnes) {
  FaultRules rules;
  EXPECT_TRUE(rules.Parse("open:A.TXT:2,read:*.DAT:154:2,find:SUB:152:0:1"));
  EXPECT_FALSE(rules.Empty());
  // The first bad list follows a good one, so Empty also shows that a failed Parse drops earlier
  // rules.
  for (const char* bad : {"open", "open:A", "seek:A:2", "open:A:0", "open:A:256", "open:A:x",
                          "open:A:2:x", "open:A:2:0:0", "open:A:2:1:2:3", "read:A:2,open"}) {
    EXPECT_FALSE(rules.Parse(bad)) << bad;
    EXPECT_TRUE(rules.Empty()) << bad;
  }
}

TEST(FaultRulesTest, AfterAndTimesCountMatchingOperations) {
  FaultRules rules;
  // After the code come the matches let through, then how often it fails: "161:1:2" gives 0, 161,
  // 161, then 0. Without the last number it keeps failing.
  ASSERT_TRUE(rules.Parse("read:big.dat:154:2,find:SUB:161:1:2"));
  const int reads[] = {0, 0, 154, 154, 154};
  for (int want : reads) EXPECT_EQ(rules.Check(FaultOp::kRead, "BIG.DAT"), want);
  EXPECT_EQ(rules.Check(FaultOp::kRead, "OTHER.DAT"), 0);
  EXPECT_EQ(rules.Check(FaultOp::kOpen, "BIG.DAT"), 0);
  const int finds[] = {0, 161, 161, 0, 0};
  for (int want : finds) EXPECT_EQ(rules.Check(FaultOp::kFind, "sub"), want);
}

TEST(FaultRulesTest, LastNameIsAfterTheLastSeparator) {
  EXPECT_EQ(LastName("C:\\DATA\\BIG.DAT"), "BIG.DAT");
  EXPECT_EQ(LastName("D:/x/y"), "y");
  EXPECT_EQ(LastName("D:NAME"), "NAME");
  EXPECT_EQ(LastName("PLAIN"), "PLAIN");
  EXPECT_EQ(LastName("D:\\DIR\\"), "");
}

}  // namespace
}  // namespace vorn
