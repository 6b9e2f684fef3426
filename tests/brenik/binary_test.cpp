// The real brenik binary: once through a pipe (plain mode) with a protocol file checked line by
// line, and once in a terminal under tmux.

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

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
  const char* bin = std::getenv("VORN_BIN");
  return std::string(bin ? bin : "build/bin") + "/brenik";
}

class Binary : public BrenikTest {};

TEST_F(Binary, PlainModeWithProtocol) {
  MakeDir("S");
  MakeFile("S/B.DAT", 204800);
  MakeFile("A.DAT", 0);
  std::string command = "printf q | VORN_TICK=200 VORN_DRIVE_D=" + data_ + " " + ::vorn::Binary() +
                        " 'd:\\' /f /d > " + work_ + "/out.txt; echo $? > " + work_ + "/rc.txt";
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
// stays after it ends.
TEST_F(Binary, TerminalUnderTmux) {
  if (std::system("command -v tmux > /dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  MakeFile("A.DAT", 204800);
  // The server's socket in the test's directory: tmux leaves it behind when the server ends.
  std::string tmux = "tmux -S " + temp_.Host("tmux.socket") + " ";
  std::string start = tmux + "new-session -d -x 100 -y 30 -s s 'cd " + work_ +
                      " && VORN_TICK=200 VORN_DRIVE_D=" + data_ + " " + ::vorn::Binary() +
                      " D:\\\\ ; echo rc=$?; sleep 30'";
  ASSERT_EQ(std::system(start.c_str()), 0);
  std::string capture = tmux + "capture-pane -p -t s > " + work_ + "/pane.txt";
  auto pane = [&] {
    std::system(capture.c_str());
    return ReadAll(work_ + "/pane.txt");
  };
  std::string screen;
  for (int i = 0; i < 50 && screen.find("Statistics") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    screen = pane();
  }
  EXPECT_NE(screen.find("╔═ The Vorn Brenik v1.08f... ═"), std::string::npos) << screen;
  EXPECT_NE(screen.find("A.DAT"), std::string::npos) << screen;
  std::system((tmux + "send-keys -t s q").c_str());
  for (int i = 0; i < 50 && screen.find("rc=") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    screen = pane();
  }
  EXPECT_NE(screen.find(" Tested 1 files. Error files: 0"), std::string::npos) << screen;
  EXPECT_NE(screen.find("rc=0"), std::string::npos) << screen;
  std::system((tmux + "kill-server").c_str());
}

}  // namespace
}  // namespace vorn
