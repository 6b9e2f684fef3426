// brenik on names that DOS names could never hold as they are: every file of such a tree is
// tested exactly once, and such names show in the table and the protocol in their escaped form
// without moving the cursor, breaking a frame or sending a control byte anywhere.
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/codec/dos_names.h"
#include "engine/testing/hostile_tree.h"
#include "engine/testing/programs.h"
#include "engine/testing/shell.h"
#include "tests/brenik/brenik_fixture.h"

namespace vorn {
namespace {

// The files the protocol lines name with "O.K.", as paths below the test directory; every
// other file line is counted in `others`.
std::multiset<std::string> OkFiles(const std::vector<std::string>& lines, int* others) {
  const std::string subdir = "* SubDirectory: \\";
  const std::string ok = "   O.K.";
  std::multiset<std::string> files;
  std::string dir;
  *others = 0;
  // Between the header's three lines and the blank line before the footer.
  for (size_t i = 3; i < lines.size() && !lines[i].empty(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind(subdir, 0) == 0) {
      dir = line.substr(subdir.size());
    } else if (line.size() > ok.size() && line.substr(line.size() - ok.size()) == ok) {
      std::string name = line.substr(0, line.size() - ok.size());
      files.insert(dir + name.substr(name.find_first_not_of(' ')));
    } else {
      ++*others;
    }
  }
  return files;
}

// True when the only control bytes of `text` are its CR LF line ends.
bool OnlyLineEndsAreControls(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<uint8_t>(text[i]);
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
    } else if (c < 32 || c == 127) {
      return false;
    }
  }
  return true;
}

class HostileNames : public BrenikTest {
 protected:
  void ExpectEveryFileTestedOnce(const HostileTree& tree, const std::string& protocol) {
    EXPECT_TRUE(OnlyLineEndsAreControls(protocol));
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = protocol.find("\r\n", at)) != std::string::npos; at = end + 2)
      lines.push_back(protocol.substr(at, end - at));
    int others = 0;
    std::multiset<std::string> tested = OkFiles(lines, &others);
    std::set<std::string> files = tree.DosFilePaths();
    EXPECT_EQ(tested, std::multiset<std::string>(files.begin(), files.end()));
    EXPECT_EQ(others, 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Tested " + std::to_string(files.size()) + " files. Error files: 0");
  }
};

TEST_F(HostileNames, EveryFileOfTheTreeIsTestedOnce) {
  HostileTree tree;
  Start();
  tm_->machine->drives['D' - 'A'] = tree.Root();
  ASSERT_EQ(Run({"D:\\", "/d", "/f"}), 0);
  FindTotals found = FindTotalsOf(tree.Root());
  std::vector<std::string> final_lines = FinalLines();
  ASSERT_GE(final_lines.size(), 4u);
  EXPECT_EQ(final_lines[2], " Tested " + std::to_string(found.files) + " files. Error files: 0");
  EXPECT_EQ(final_lines[3],
            "  " + std::to_string(found.bytes) + " bytes read in less than 1 second.");
  ExpectEveryFileTestedOnce(tree, temp_.Content("work/Brenik.Txt"));
}

TEST_F(HostileNames, TheBinaryTestsEveryFileOnceAndPrintsOnlyItsSummary) {
  HostileTree tree;
  ShellRun run = RunShell("cd '" + work_ + "' && VORN_DRIVE_D='" + tree.Root() + "' " +
                          ShellQuoted(ProgramPath("brenik")) + " 'D:\\' /d /f </dev/null");
  ASSERT_EQ(run.exit_code, 0);
  FindTotals found = FindTotalsOf(tree.Root());
  std::vector<std::string> out;
  std::istringstream text(run.out);
  for (std::string line; std::getline(text, line);) out.push_back(line);
  // No row of a frame leaked out: the screen that stays is the summary alone.
  ASSERT_EQ(out.size(), 5u) << run.out;
  EXPECT_EQ(out[2], " Tested " + std::to_string(found.files) + " files. Error files: 0");
  EXPECT_EQ(out[3], "  " + std::to_string(found.bytes) + " bytes read in less than 1 second.");
  ExpectEveryFileTestedOnce(tree, temp_.Content("work/Brenik.Txt"));
}

// A name holding a control byte shows exactly as a name of ordinary characters of the same
// length would: the screen at the credits and the lines that scrolled away are those of a run
// on a file whose name has "_" where the escaped form has "|".
TEST_F(HostileNames, ControlBytesShowEscapedAndLeaveTheLayoutAlone) {
  for (const char* host : {"line\nfeed", "cr\rname", "bs\bname", "esc\x1B[2J", "bell\a!"}) {
    std::string dos = DosNameFromHost(host);
    SCOPED_TRACE(dos);
    std::string twin = dos;
    for (char& c : twin) c = c == '|' ? '_' : c;
    struct Seen {
      Screen credits;
      std::vector<std::string> scrolled, final_lines;
    } seen[2];
    int k = 0;
    for (const std::string& name : {std::string(host), twin}) {
      ClearData();
      MakeFile(name, 1000);
      Start();
      ASSERT_EQ(Run({"D:\\", "/f"}), 0);
      seen[k++] = {Credits(), tm_->ScrolledOff(), FinalLines()};
    }
    EXPECT_EQ(Text(seen[0].credits, 4, 5, static_cast<int>(dos.size())), dos);
    int differing = 0;
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) {
        Cell a = seen[0].credits.At(col, row), b = seen[1].credits.At(col, row);
        if (a.ch == b.ch && a.attr == b.attr) continue;
        ++differing;
        EXPECT_TRUE(a.ch == '|' && b.ch == '_' && a.attr == b.attr) << col << "," << row;
      }
    }
    EXPECT_GT(differing, 0);
    EXPECT_EQ(seen[0].scrolled, seen[1].scrolled);
    EXPECT_EQ(seen[0].final_lines, seen[1].final_lines);
    EXPECT_TRUE(OnlyLineEndsAreControls(temp_.Content("work/Brenik.Txt")));
  }
}

}  // namespace
}  // namespace vorn
