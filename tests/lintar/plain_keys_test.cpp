// The real lintar in plain mode with its keys typed on a terminal (tmux, standard output a
// pipe): Esc stops the comparison at the next progress check, without Enter; Ctrl-C and SIGTERM
// end it; and the terminal's settings are as before however it ends. The pass is held where
// the test wants it by its output file, a FIFO that the test reads only once it has acted.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "engine/testing/programs.h"
#include "engine/testing/shell.h"
#include "engine/testing/tmux_pane.h"
#include "engine/testing/wait_for.h"
#include "tests/lintar/lintar_fixture.h"

namespace vorn {
namespace {

class LintarPlainKeys : public LintarTest {};

// Everything a FIFO's writers send until the last of them has gone, read from `fd` (opened
// without blocking); false when that takes longer than any working run.
bool ReadUntilWritersGo(int fd, std::string* all) {
  return WaitFor([&] {
    char buf[65536];
    while (true) {
      ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) {
        all->append(buf, static_cast<size_t>(n));
        continue;
      }
      return n == 0;
    }
  });
}

TEST_F(LintarPlainKeys, EscStopsThePassAtOnceAndTheTerminalIsGivenBackHoweverItEnds) {
  if (std::system("command -v tmux > /dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  constexpr int kLines = 200000;
  std::string lines;
  for (int i = 1; i <= kLines; ++i) lines += "line " + std::to_string(i) + "\n";
  WriteFile("A.TXT", lines);
  WriteFile("B.TXT", "none\n");
  struct Case {
    const char* what;
    const char* keys;  // typed while the pass is held; "" for none
    int signal;        // sent to lintar then; 0 for none
    const char* rc;
  } cases[] = {
      {"Esc", "Escape", 0, "0\n"},
      {"Ctrl-C", "C-c", 0, "130\n"},
      {"SIGTERM", "", SIGTERM, "143\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Remove("rc.txt");
    Remove("pid.txt");
    Remove("OUT");
    const std::string fifo = HostPath("OUT");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int capacity = fcntl(reader, F_GETPIPE_SZ);
    const std::string run = TmuxPane::WriteScript(
        dir_, {.before = "trap : INT\n",
               .command = "VORN_DRIVE_D='" + dir_ +
                          "' sh -c 'echo $$ > pid.txt; exec \"$0\" \"$@\"' " +
                          ShellQuoted(ProgramPath("lintar")) +
                          " 'D:\\A.TXT' 'D:\\B.TXT' 'D:\\OUT' | tail -3",
               .status = "${PIPESTATUS[0]}"});
    std::string pane_dir = HostPath(std::string("pane-") + std::to_string(&c - cases));
    std::filesystem::create_directories(pane_dir);
    TmuxPane tmux(pane_dir, run, 100, 30);
    ASSERT_TRUE(tmux.Started());
    // The FIFO all but full (it takes whole lines): lintar is held in its pass, past its first
    // progress checks, where it took the terminal's keys.
    ASSERT_TRUE(WaitFor([&] {
      int queued = 0;
      return ioctl(reader, FIONREAD, &queued) == 0 && queued > capacity - 4096;
    }));
    if (*c.keys) tmux.Keys(c.keys);
    if (c.signal) {
      ASSERT_EQ(kill(std::stoi(ReadFile("pid.txt")), c.signal), 0);
    }
    std::string out;
    EXPECT_TRUE(ReadUntilWritersGo(reader, &out));
    close(reader);
    ASSERT_TRUE(tmux.Ended()) << tmux.Capture();
    EXPECT_EQ(ReadFile("rc.txt"), c.rc);
    EXPECT_EQ(ReadFile("stty-after.txt"), ReadFile("stty-before.txt"));
    // Whole lines only, whatever ended the run.
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
    std::smatch marker;
    const bool esc = std::regex_search(
        out, marker, std::regex("\\*\\*\\*\\*\\* Esc Pressed\\. \\*\\*\\*\\*\\* \\(Line ([0-9]+)\\)\r\n$"));
    EXPECT_EQ(esc, c.signal == 0 && std::string(c.keys) == "Escape") << out.substr(out.size() - 60);
    if (esc) {
      const int line = std::stoi(marker[1]);
      // Stopped at the progress check after the held lines, far from the end.
      EXPECT_LT(line, kLines / 2);
      EXPECT_NE(out.find("line " + std::to_string(line - 1) + "\r\n*****"), std::string::npos);
      EXPECT_NE(tmux.Capture().find("Esc Pressed (Line " + std::to_string(line) + "). Bye..."),
                std::string::npos)
          << tmux.Capture();
    }
  }
}

}  // namespace
}  // namespace vorn
