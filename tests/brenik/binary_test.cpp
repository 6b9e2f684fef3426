// The real brenik binary: once through a pipe (plain mode) with a protocol file checked line by
// line, and once in a terminal under tmux.

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/testing/programs.h"
#include "engine/testing/shell.h"
#include "engine/testing/tmux_pane.h"
#include "tests/brenik/brenik_fixture.h"

namespace vorn {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

std::string Binary() {
  return ShellQuoted(ProgramPath("brenik"));
}

class Binary : public BrenikTest {};

TEST_F(Binary, PlainModeWithProtocol) {
  MakeDir("S");
  MakeFile("S/B.DAT", 204800);
  MakeFile("A.DAT", 0);
  // The key from a file, not a pipe, so that it is there from the start: one arriving later
  // would meet the run at another point.
  std::string command = "printf q > " + work_ + "/keys; VORN_TICK=200 VORN_DRIVE_D=" + data_ + " " +
                        ::vorn::Binary() + " 'd:\\' /f /d < " + work_ + "/keys > " + work_ +
                        "/out.txt; echo $? > " + work_ + "/rc.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadAll(work_ + "/rc.txt"), "0\n");
  std::vector<std::string> out;
  std::stringstream text(ReadAll(work_ + "/out.txt"));
  for (std::string line; std::getline(text, line);) out.push_back(line);
  ASSERT_EQ(out.size(), 6u) << ReadAll(work_ + "/out.txt");
  EXPECT_EQ(out[0], "The ■Vorn Engine v1.14-  (C) 1993-1997 Vorn");
  EXPECT_EQ(out[1], "The Vorn Brenik v1.08f...  (C) 1995-1997 Vorn");
  EXPECT_EQ(out[2], " Tested 2 files. Error files: 0");
  // 204800 bytes; the run from 0.00 to 8.00 s; the file from 2.00 to 4.00 s.
  EXPECT_EQ(out[3], "  Xfer Index =  0.17;    25.000 kB/s  (204800 B in 8.00 secs)");
  EXPECT_EQ(out[4], "   MaXfer Ix =  0.67;   100.000 kB/s  [D:\\S\\B.DAT]");
  EXPECT_EQ(out[5].rfind("By the Way, ", 0), 0u);
  std::vector<std::string> lines = ProtocolLines();
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "The Vorn Brenik v1.08f... Error Listing...",
                       "Test *.* in D:\\ directory and subdirectories", "", "* SubDirectory: \\S\\",
                       "       B.DAT   O.K.", "* SubDirectory: \\", "       A.DAT   O.K.", "",
                       "- End Of Listing -", "Tested 2 files. Error files: 0"}));
}

// In a terminal the screen shows the panels while brenik waits at its credits, and the summary
// stays after it ends. The key is typed only once the credits show: one typed earlier would be
// taken by the run.
TEST_F(Binary, TerminalUnderTmux) {
  if (std::system("command -v tmux > /dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  MakeFile("A.DAT", 204800);
  TmuxPane tmux(temp_.Root(),
                "cd " + work_ + " && VORN_TICK=200 VORN_DRIVE_D=" + data_ + " " + ::vorn::Binary() +
                    " 'D:\\'; echo rc=$?; " + TmuxPane::EndMark() + "; exec sleep 60",
                100, 30);
  ASSERT_TRUE(tmux.Started());
  ASSERT_TRUE(tmux.Shows("Thank you!")) << tmux.Capture();
  std::string screen = tmux.Capture();
  EXPECT_NE(screen.find("╔═ The Vorn Brenik v1.08f... ═"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Statistics"), std::string::npos) << screen;
  EXPECT_NE(screen.find("A.DAT"), std::string::npos) << screen;
  tmux.Keys("q");
  ASSERT_TRUE(tmux.Ended()) << tmux.Capture();
  screen = tmux.Capture();
  EXPECT_NE(screen.find(" Tested 1 files. Error files: 0"), std::string::npos) << screen;
  EXPECT_NE(screen.find("rc=0"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Thank you!"), std::string::npos) << screen;
}

}  // namespace
}  // namespace vorn
