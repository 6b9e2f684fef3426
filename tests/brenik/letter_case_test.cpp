// The test directory as typed is the one tested, also where the host holds directories whose
// names differ only in letter case; what brenik shows of it (heading, protocol, the path of the
// file being read and of the fastest one, the pre-scan's line) stays upper-cased.
#include "tests/brenik/brenik_fixture.h"

namespace vorn {
namespace {

class LetterCase : public BrenikTest {};

TEST_F(LetterCase, TheDirectoryTypedIsTestedWhereAnotherDiffersOnlyInCase) {
  MakeFile("data/lower.txt", 10);
  MakeFile("DATA/upper.txt", 20);
  struct Case {
    const char* typed;
    const char* tested;  // the table's name
    const char* size;
  } cases[] = {{"D:\\data\\", "lower.txt", "       10"}, {"D:\\DATA\\", "upper.txt", "       20"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Start(25, 200);
    tm_->KeyAfterPolls(27, 3);  // past the pre-scan's ".", ".." and the file: after its block
    tm_->Keys("x");             // the pause dialog goes on
    ASSERT_EQ(Run({c.typed, "/f"}), 0);
    ASSERT_EQ(keys_->shots.size(), 3u);
    EXPECT_EQ(Text(keys_->shots[0], 3, 23, 18), std::string("D:\\DATA\\") + c.tested + " ");
    EXPECT_EQ(Text(Credits(), 3, 2, 38), "Test All File(s) in D:\\DATA\\ Directory");
    EXPECT_EQ(Text(Credits(), 37, 1, 25), std::string(" Found: 1 Files, 0 Dirs; "));
    EXPECT_EQ(Text(Credits(), 4, 5, 9), c.tested);
    EXPECT_EQ(Text(Credits(), 27, 5, 9), c.size);
    std::vector<std::string> lines = ProtocolLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], "Test *.* in D:\\DATA\\ directory");
    EXPECT_EQ(lines[3], std::string("   ") + c.tested + "   O.K.");
    std::vector<std::string> final = FinalLines();
    ASSERT_GE(final.size(), 5u);
    EXPECT_NE(final[4].find(std::string("[D:\\DATA\\") + c.tested + "]"), std::string::npos)
        << final[4];
  }
}

// The subdirectories too are those of the directory typed: the pre-scan's line shows the
// subdirectory below the upper-cased test directory, the Local Tree its name as listed.
TEST_F(LetterCase, TheSubdirectoriesOfTheDirectoryTypedAreTested) {
  MakeFile("data/sub/lower.txt", 10);
  MakeFile("DATA/SUB/upper.txt", 20);
  Start();
  tm_->KeyAfterPolls('x', 3);  // past ".", ".." and "sub": at the first entry of sub
  ASSERT_EQ(Run({"D:\\data\\", "/d"}), 0);
  ASSERT_EQ(keys_->shots.size(), 2u);
  EXPECT_EQ(Text(keys_->shots[0], 3, 23, 12), "D:\\DATA\\sub ");
  EXPECT_EQ(Text(Credits(), 37, 1, 25), " Found: 1 Files, 1 Dirs; ");
  EXPECT_EQ(Text(Credits(), 4, 5, 9), "lower.txt");
  EXPECT_EQ(Text(Credits(), 28, 18, 6), "\\sub\\ ");
  EXPECT_EQ(Text(Credits(), 28, 19, 2), "\\ ");
}

// A directory typed in other letters than the host's is still found where the host has only
// that one.
TEST_F(LetterCase, ADirectoryTypedInOtherLettersIsFound) {
  MakeFile("data/lower.txt", 10);
  for (const char* typed : {"D:\\DATA\\", "D:\\Data\\", "d:\\dAtA\\"}) {
    SCOPED_TRACE(typed);
    Start();
    ASSERT_EQ(Run({typed, "/d"}), 0);
    EXPECT_EQ(Text(Credits(), 3, 2, 38), "Test All File(s) in D:\\DATA\\ Directory");
    EXPECT_EQ(Text(Credits(), 4, 5, 9), "lower.txt");
    EXPECT_EQ(Text(Credits(), 3, 6, 30), "1 file(s) found to test. Done.");
  }
}

}  // namespace
}  // namespace vorn
