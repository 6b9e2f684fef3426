// DOS paths to host paths: drives, rooted and relative paths, `..` at a drive's root, both
// separators, and names matched without case on a real tree.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/dos/files.h"
#include "engine/dos/search.h"
#include "engine/host/files/dos_path.h"
#include "temp_tree.h"

namespace vorn {
namespace {

struct PathCase {
  const char* dos;
  int error;
  const char* host;  // below the tree's root ("" is the root itself); "/..." an absolute path
};

class LexicalPathTest : public TempTree {};

TEST_F(LexicalPathTest, FormsTheHostPathOfEachDosPath) {
  const PathCase cases[] = {
      {"D:\\a\\b.txt", 0, "a/b.txt"},
      {"d:\\A\\B.TXT", 0, "A/B.TXT"},
      {"D:", 0, ""},
      {"D:\\", 0, ""},
      {"D:name.txt", 0, "name.txt"},
      {"D:\\..\\..\\x", 0, "x"},
      {"D:\\a\\..\\..\\..\\b", 0, "b"},
      {"D:..", 0, ""},
      {"D:\\.\\a\\.\\b", 0, "a/b"},
      {"D:/a/b", 0, "a/b"},
      {"D:\\a/b\\", 0, "a/b"},
      {"D:\\a\\\\b//", 0, "a/b"},
      {"D:\\my dir\\a b.txt", 0, "my dir/a b.txt"},
      {"D:\\caf\x82.txt", 0, "caf\xC3\xA9.txt"},
      {"D:\\\x9A"
       "ber\\\x84",
       0,
       "\xC3\x9C"
       "ber/\xC3\xA4"},
      {"\\etc\\hosts", 0, "/etc/hosts"},
      {"\\..\\..\\etc", 0, "/etc"},
      {"C:\\..", 0, "/"},
      {"E:\\x", 3, nullptr},
      {"e:", 3, nullptr},
      {"1:\\x", 3, nullptr},
  };
  for (const PathCase& c : cases) {
    HostPath p = LexicalHostPath(*tm.machine, c.dos);
    EXPECT_EQ(p.error, c.error) << c.dos;
    if (c.error != 0) continue;
    std::string want = c.host[0] == '/' ? std::string(c.host)
                       : *c.host        ? Root() + "/" + c.host
                                        : Root();
    EXPECT_EQ(p.path, want) << c.dos;
  }
}

TEST_F(LexicalPathTest, PathsOf255CharactersOrMoreOrWithNulAreRefused) {
  std::string fits = "D:\\" + std::string(251, 'a');
  ASSERT_EQ(fits.size(), 254u);
  EXPECT_EQ(LexicalHostPath(*tm.machine, fits).error, 0);
  EXPECT_EQ(LexicalHostPath(*tm.machine, fits + "b").error, 3);
  EXPECT_EQ(LexicalHostPath(*tm.machine, std::string(1000, '\\')).error, 3);
  EXPECT_EQ(LexicalHostPath(*tm.machine, std::string("D:\\a\0/../../x", 13)).error, 3);
}

TEST_F(LexicalPathTest, DriveRootIsKnownForRootedPaths) {
  EXPECT_TRUE(LexicalHostPath(*tm.machine, "D:\\").is_drive_root());
  EXPECT_TRUE(LexicalHostPath(*tm.machine, "D:\\sub\\..").is_drive_root());
  EXPECT_FALSE(LexicalHostPath(*tm.machine, "D:\\sub").is_drive_root());
}

// A relative path starts at the host's current directory; with C: mapped to a directory above
// it, `..` stops at C:'s root.
class RelativePathTest : public TempTree {
 protected:
  RelativePathTest() {
    Dir("top/deeper");
    tm.machine->drives['C' - 'A'] = Root() + "/top";
    in_deeper.emplace(Host("top/deeper"));
  }
  std::optional<ChangeDir> in_deeper;  // left before the tree is removed
};

TEST_F(RelativePathTest, RelativeAndRootedPathsUseTheCurrentDirectoryAndDriveC) {
  const PathCase cases[] = {
      {"x.txt", 0, "top/deeper/x.txt"},  {"sub\\x.txt", 0, "top/deeper/sub/x.txt"},
      {".\\x", 0, "top/deeper/x"},       {"..\\x", 0, "top/x"},
      {"..\\..\\..\\..\\x", 0, "top/x"}, {"\\x", 0, "top/x"},
      {"\\..\\x", 0, "top/x"},           {"C:x", 0, "top/x"},
  };
  for (const PathCase& c : cases) {
    HostPath p = LexicalHostPath(*tm.machine, c.dos);
    EXPECT_EQ(p.error, c.error) << c.dos;
    EXPECT_EQ(p.path, Root() + "/" + c.host) << c.dos;
  }
}

// With C: mapped away from the current directory, a relative path is held at the root of the
// drive whose directory holds the current directory (C: first), or at the current directory
// itself when no drive holds it: no path leaves the tree it started in.
TEST_F(LexicalPathTest, ARelativePathIsHeldAtTheRootOfTheDriveOfTheCurrentDirectory) {
  Dir("c_root");
  Dir("e/one/two");
  Dir("free/here");
  struct Case {
    const char* c_root;  // below the tree's root
    const char* cwd;
    const char* dos;
    const char* host;
    bool drive_root;
  } cases[] = {
      {"c_root", "e/one/two", "x", "e/one/two/x", false},
      {"c_root", "e/one/two", "..\\x", "e/one/x", false},
      {"c_root", "e/one/two", "..\\..\\..\\..\\x", "e/x", false},
      {"c_root", "e/one/two", "..\\..", "e", true},
      {"c_root", "free/here", "x", "free/here/x", false},
      {"c_root", "free/here", "..\\..\\..\\etc", "free/here/etc", false},
      {"c_root", "free/here", "", "free/here", true},
      {"c_root", "free/here", "\\x", "c_root/x", false},
      {"", "e/one", "..\\..\\..\\x", "x", false},  // C: holds it, above E:
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cwd) + " " + c.dos);
    tm.machine->drives['C' - 'A'] = *c.c_root ? Host(c.c_root) : Root();
    tm.machine->drives['D' - 'A'].clear();
    tm.machine->drives['E' - 'A'] = Host("e");
    ChangeDir in(Host(c.cwd));
    HostPath p = LexicalHostPath(*tm.machine, c.dos);
    EXPECT_EQ(p.error, 0);
    EXPECT_EQ(p.path, Host(c.host));
    EXPECT_EQ(p.is_drive_root(), c.drive_root);
  }
}

// A current directory that cannot be known leads nowhere: relative names give 3 in every file
// service, while paths with a drive or a leading "\" still work.
class LostCurrentDirectoryTest : public TempTree {
 protected:
  LostCurrentDirectoryTest() {
    Write("kept.txt", "kept\n");
    tm.machine->drives['C' - 'A'] = Root();
  }
  void ExpectRelativeNamesLeadNowhere() {
    EXPECT_EQ(LexicalHostPath(*tm.machine, "x.txt").error, 3);
    TextFile f;
    AssignText(f, "x.txt");
    OpenText(f);
    EXPECT_EQ(IoResult(), 3);
    AssignText(f, "out.txt");
    CreateText(f);
    EXPECT_EQ(IoResult(), 3);
    SearchEntry e;
    FindFirst("*.*", 54, e);
    EXPECT_EQ(SearchResult(), 3);
    for (const char* kept : {"D:\\kept.txt", "\\kept.txt"}) {
      AssignText(f, kept);
      OpenText(f);
      EXPECT_EQ(IoResult(), 0) << kept;
      CloseText(f);
    }
  }
};

TEST_F(LostCurrentDirectoryTest, RemovedWhileInIt) {
  Dir("gone");
  ChangeDir in(Host("gone"));
  ASSERT_EQ(rmdir(Host("gone").c_str()), 0);
  ExpectRelativeNamesLeadNowhere();
  EXPECT_FALSE(std::filesystem::exists(Host("out.txt")));
}

TEST_F(LostCurrentDirectoryTest, DeeperThanTheHostsPathLimit) {
  ChangeDir in(Root());
  const std::string name(200, 'd');
  int levels = 0;
  for (; levels * (name.size() + 1) <= PATH_MAX; ++levels) {
    ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
    ASSERT_EQ(chdir(name.c_str()), 0);
  }
  char cwd[PATH_MAX];
  ASSERT_EQ(getcwd(cwd, sizeof cwd), nullptr);
  ExpectRelativeNamesLeadNowhere();
  for (; levels > 0; --levels) {
    ASSERT_EQ(chdir(".."), 0);
    ASSERT_EQ(rmdir(name.c_str()), 0);
  }
}

// Names that exist with other letter cases are found; a missing name gives 2 when its directory
// exists and 3 when a directory on the way is missing.
class CaseTest : public TempTree {};

TEST_F(CaseTest, NamesMatchWithoutCase) {
  Dir("Sub/Inner");
  Write("Sub/Inner/File.TXT", "found\n");
  Write("Sub/caf\xC3\xA9.txt", "accent\n");
  struct Case {
    const char* dos;
    int code;
  } cases[] = {
      {"D:\\Sub\\Inner\\File.TXT", 0},  {"D:\\SUB\\INNER\\FILE.TXT", 0},
      {"d:/sub/inner/file.txt", 0},     {"D:\\sUB\\iNNER\\fILE.tXT", 0},
      {"D:\\SUB\\CAF\x82.TXT", 0},      {"D:\\SUB\\INNER\\NOPE.TXT", 2},
      {"D:\\NOPE\\INNER\\FILE.TXT", 3}, {"D:\\SUB\\NOPE\\FILE.TXT", 3},
  };
  for (const Case& c : cases) {
    TextFile f;
    AssignText(f, c.dos);
    OpenText(f);
    EXPECT_EQ(IoResult(), c.code) << c.dos;
    if (c.code == 0) CloseText(f);
  }
}

// A directory found without case is remembered for the run, as the names of each directory
// are: every file of it is then opened without looking the directory up again, even once
// another directory takes the exact spelling (the exact path of a file is still tried first).
TEST_F(CaseTest, ADirectoryFoundWithoutCaseIsRememberedForTheRun) {
  Write("Sub/a.txt", "a\n");
  Write("Sub/b.txt", "b\n");
  TextFile f;
  AssignText(f, "D:\\SUB\\A.TXT");
  OpenText(f);
  ASSERT_EQ(IoResult(), 0);
  CloseText(f);
  Write("SUB/a.txt", "exact\n");
  struct Case {
    const char* dos;
    int code;
    const char* line;
  } cases[] = {
      {"D:\\SUB\\b.txt", 0, "b"},      // in the directory found before
      {"D:\\SUB\\B.TXT", 0, "b"},      // and without case there
      {"D:\\SUB\\a.txt", 0, "exact"},  // the exact path first
      {"D:\\SUB\\c.txt", 2, ""},
  };
  for (const Case& c : cases) {
    AssignText(f, c.dos);
    OpenText(f);
    ASSERT_EQ(IoResult(), c.code) << c.dos;
    if (c.code != 0) continue;
    ShortStr line;
    ReadLine(f, line);
    EXPECT_EQ(line, c.line) << c.dos;
    CloseText(f);
  }
}

TEST_F(CaseTest, CreatingReusesANameThatDiffersInCaseAndIsFoundAgain) {
  Dir("Out");
  Write("Out/Report.Txt", "old");
  TextFile f;
  AssignText(f, "D:\\OUT\\REPORT.TXT");
  CreateText(f);
  WriteText(f, "new");
  CloseText(f);
  ASSERT_EQ(IoResult(), 0);
  EXPECT_EQ(Content("Out/Report.Txt"), "new");
  EXPECT_FALSE(std::filesystem::exists(Host("Out/REPORT.TXT")));

  // A file made by the program is found by another spelling at once.
  AssignText(f, "D:\\OUT\\Fresh.txt");
  CreateText(f);
  CloseText(f);
  AssignText(f, "d:\\out\\FRESH.TXT");
  OpenText(f);
  EXPECT_EQ(IoResult(), 0);
  CloseText(f);
}

}  // namespace
}  // namespace vorn
