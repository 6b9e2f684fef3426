// dendrow's heading lines and the recursion rule they announce, on a real tree reached through
// drive D: or through the current directory.
#include <gtest/gtest.h>

#include "dendrow/dendrow.h"
#include "engine/testing/temp_dir.h"
#include "engine/testing/test_machine.h"
#include "row80.h"

namespace vorn {
namespace {

// Root:  Top.txt (4)
//        Data/  Notes.txt (10), Read.TXT (5), b.bin (3)
//               Sub.txt/  inner.txt (7)
class HeadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.File("Top.txt", 4);
    tree.Dir("Data");
    tree.File("Data/Notes.txt", 10);
    tree.File("Data/Read.TXT", 5);
    tree.File("Data/b.bin", 3);
    tree.Dir("Data/Sub.txt");
    tree.File("Data/Sub.txt/inner.txt", 7);
    tm.machine->drives['D' - 'A'] = tree.Root();
  }
  TempDir tree;
  TestMachine tm;
};

struct HeadingCase {
  const char* cwd;    // relative to the tree's root
  const char* param;  // nullptr: no parameter at all
  const char* heading;
  const char* found;  // the first report line
};

// The first report line puts its byte figures at column 34.
std::string Found(const std::string& counts, const std::string& figures) {
  return Row80(counts + std::string(33 - counts.size(), ' ') + figures);
}

TEST_F(HeadingTest, HeadingAndScopeFollowTheParameter) {
  const HeadingCase cases[] = {
      {"", nullptr, "Scanning Current Directory and SubDirectories",
       " Found:  5 files, 2 dirs;|     29 B   (0.0 kB)   0.00 MB"},
      {"Data", "", "Scanning Current Directory and SubDirectories",
       " Found:  4 files, 1 dirs;|     25 B   (0.0 kB)   0.00 MB"},
      {"", "D:\\", "Scanning: D:\\ and SubDirectories",
       " Found:  5 files, 2 dirs;|     29 B   (0.0 kB)   0.00 MB"},
      {"", "D:", "Scanning: D: and SubDirectories",
       " Found:  5 files, 2 dirs;|     29 B   (0.0 kB)   0.00 MB"},
      {"", "D:\\Data\\", "Scanning: D:\\Data\\ and SubDirectories",
       " Found:  4 files, 1 dirs;|     25 B   (0.0 kB)   0.00 MB"},
      {"", "D:\\data\\", "Scanning: D:\\data\\ and SubDirectories",
       " Found:  4 files, 1 dirs;|     25 B   (0.0 kB)   0.00 MB"},
      {"", "D:\\Data", "Scanning: D:\\Data",
       " Found:  0 files, 1 dirs;|      0 B   (0.0 kB)   0.00 MB"},
      {"", "D:\\Data\\*.TXT", "Scanning: D:\\Data\\*.TXT",
       " Found:  2 files, 1 dirs;|     15 B   (0.0 kB)   0.00 MB"},
      {"Data", "*.txt", "Scanning: *.txt",
       " Found:  2 files, 1 dirs;|     15 B   (0.0 kB)   0.00 MB"},
      {"", "D:\\Data\\*.*", "Scanning: D:\\Data\\*.*",
       " Found:  3 files, 1 dirs;|     18 B   (0.0 kB)   0.00 MB"},
      {"", "D:\\Nowhere\\", "Scanning: D:\\Nowhere\\ and SubDirectories",
       " Found:  0 files, 0 dirs;|      0 B   (0.0 kB)   0.00 MB"},
  };
  for (const HeadingCase& c : cases) {
    SCOPED_TRACE(std::string("parameter ") + (c.param ? c.param : "(none)") + " in ./" + c.cwd);
    TestMachine run;
    run.machine->drives['D' - 'A'] = tree.Root();
    ChangeDir in(tree.Root() + "/" + c.cwd);
    std::vector<std::string> args;
    if (c.param) args.push_back(c.param);
    EXPECT_EQ(run.Run(kDendrow, args), 0);
    std::string found = c.found;
    size_t bar = found.find('|');
    EXPECT_EQ(run.RowText(3), Row80(c.heading));
    EXPECT_EQ(run.RowText(4), Found(found.substr(0, bar), found.substr(bar + 1)));
  }
}

TEST_F(HeadingTest, BannerAndTitleInTheirColours) {
  EXPECT_EQ(tm.Run(kDendrow, {"D:\\"}), 0);
  EXPECT_EQ(tm.RowText(1), Row80("The \xFEVorn Engine v1.13+  (C) 1993-1997 Vorn"));
  EXPECT_EQ(tm.RowText(2), Row80("The Vorn Dendrow v1.06...  (C) 1996-1997 Vorn Tools"));
  for (int col = 1; col <= 26; ++col) EXPECT_EQ(tm.Attr(col, 2), 10) << "title column " << col;
  for (int col = 1; col <= 30; ++col) {
    EXPECT_EQ(tm.Attr(col, 1), 7) << "banner column " << col;
    EXPECT_EQ(tm.Attr(col, 3), 7) << "heading column " << col;
    EXPECT_EQ(tm.Attr(col, 4), 7) << "report column " << col;
  }
}

// The copy shown is cut at 80 characters; with its 80th character a "\" recursion stays on.
// Longer than 80 characters, the parameter is shown in 80: its first 62, "..." and its last 15.
// Its 80th character is "\", but its last decides: one directory's entries are counted.
TEST_F(HeadingTest, LongParameterIsShownShortenedInTheMiddle) {
  std::string name(76, 'N');
  tree.Dir(name);
  tree.File(name + "/f", 2);
  std::string param = "D:\\" + name + "\\*.*";  // 83 characters, the 80th is "\"
  EXPECT_EQ(tm.Run(kDendrow, {param}), 0);
  std::string shown = "Scanning: " + param.substr(0, 62) + "..." + param.substr(83 - 15);
  EXPECT_EQ(tm.RowText(3), shown.substr(0, 80));
  EXPECT_EQ(tm.RowText(4), Row80(shown.substr(80)));
  EXPECT_EQ(tm.RowText(5), Found(" Found:  1 files, 0 dirs;", "      2 B   (0.0 kB)   0.00 MB"));
}

}  // namespace
}  // namespace vorn
