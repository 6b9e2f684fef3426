// Runs of a small program of the suite (console_demo) on real displays: in a terminal under
// tmux (drawing, keys, the terminal given back after a key and after Ctrl-C, a terminal too
// small), through a pipe (plain mode), and the screen height chosen for a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "engine/host/terminal.h"
#include "engine/testing/shell.h"
#include "engine/testing/temp_dir.h"
#include "engine/testing/tmux_pane.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

std::string Shell(const std::string& command) {
  return RunShell(command).out;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// console_demo in a tmux pane of its own, run by `sh run.sh` in a temporary directory that also
// receives the program's process id, its exit status and the terminal's settings after it.
class DemoPane {
 public:
  DemoPane(const std::string& demo_args, int columns, int rows)
      : dir_(temp_.Root()), tmux_(temp_.Root(), Script(dir_, demo_args), columns, rows) {}

  const TmuxPane& Tmux() const { return tmux_; }
  std::string Capture(const std::string& flags = "") const { return tmux_.Capture(flags); }
  std::string Format(const std::string& format) const { return tmux_.Format(format); }
  bool Shows(const std::string& text) const { return tmux_.Shows(text); }
  // Waits until the program has ended and the pane shows all it wrote.
  bool Finished() const { return tmux_.Ended(); }
  std::string File(const char* name) const { return ReadFile(dir_ / name); }

  // After the program: the terminal's settings are the shell's again and its cursor shows.
  void ExpectTerminalGivenBack() const {
    std::string stty = File("stty.txt");
    EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
    EXPECT_EQ(stty.find("-icanon"), std::string::npos) << stty;
    EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
    EXPECT_NE(stty.find(" icrnl"), std::string::npos) << stty;
    EXPECT_NE(stty.find(" ixon"), std::string::npos) << stty;
    EXPECT_EQ(Format("#{cursor_flag}"), "1");
  }

 private:
  static std::string Script(const fs::path& dir, const std::string& demo_args) {
    std::ofstream(dir / "run.sh") << "cd '" << dir.string() << "'\n"
                                  << "trap 'echo interrupted' INT\n"
                                  << "echo before the program\n"
                                  << "sh -c 'echo $$ > pid.txt; exec \"$0\" \"$@\"' '"
                                  << VORN_CONSOLE_DEMO << "' " << demo_args << "\n"
                                  << "echo $? > status.txt\n"
                                  << "stty -a > stty.txt\n"
                                  << TmuxPane::EndMark() << "\n"
                                  << "sleep 60\n";
    return "sh " + (dir / "run.sh").string();
  }

  TempDir temp_;
  fs::path dir_;
  TmuxPane tmux_;
};

TEST(TerminalRun, DrawsWaitsForAKeyAndGivesTheTerminalBack) {
  DemoPane pane("box", 100, 30);
  ASSERT_TRUE(pane.Shows("Press a key")) << pane.Capture();
  std::string screen = pane.Capture();
  EXPECT_NE(screen.find("  Yellow on blue   White on red"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\u2554\u2550\u2550\u2550\u2550\u2550\u2550\u2557"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("\u2551 Box  \u2551"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\u255A\u2550\u2550\u2550\u2550\u2550\u2550\u255D"), std::string::npos)
      << screen;
  // The earlier output went up into the scrollback, not away.
  EXPECT_EQ(screen.find("before the program"), std::string::npos) << screen;
  EXPECT_NE(pane.Capture("-S -200").find("before the program"), std::string::npos);
  std::string colours = pane.Capture("-e");
  EXPECT_TRUE(std::regex_search(colours, std::regex("\x1B\\[[0-9;]*44m[^\x1B]*Yellow"))) << colours;
  EXPECT_TRUE(std::regex_search(colours, std::regex("\x1B\\[[0-9;]*41m[^\x1B]*White"))) << colours;
  // The cursor after "Press a key" (the text may show before the cursor has moved).
  EXPECT_TRUE(pane.Tmux().Reaches("#{cursor_x},#{cursor_y}", "11,7"))
      << pane.Format("#{cursor_x},#{cursor_y}");

  pane.Tmux().Keys("Up");
  ASSERT_TRUE(pane.Shows("Extended key 72")) << pane.Capture();
  ASSERT_TRUE(pane.Finished()) << pane.Capture();
  EXPECT_EQ(pane.File("status.txt"), "0\n");
  pane.ExpectTerminalGivenBack();
  // The final screen stays; the prompt's line is the one after the DOS cursor (row 10).
  screen = pane.Capture();
  EXPECT_NE(screen.find("\u2551 Box  \u2551"), std::string::npos) << screen;
  EXPECT_EQ(pane.Format("#{cursor_x},#{cursor_y}"), "0,10");
}

TEST(TerminalRun, CtrlCEndsAtOnceWithTheTerminalGivenBack) {
  DemoPane pane("box", 100, 30);
  ASSERT_TRUE(pane.Shows("Press a key")) << pane.Capture();
  pane.Tmux().Keys("C-c");
  ASSERT_TRUE(pane.Finished()) << pane.Capture();
  EXPECT_EQ(pane.File("status.txt"), "130\n");
  pane.ExpectTerminalGivenBack();
  std::string screen = pane.Capture();
  EXPECT_NE(screen.find("Press a key"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Key "), std::string::npos) << screen;
}

TEST(TerminalRun, TermHupAndQuitGiveTheTerminalBack) {
  struct Case {
    int signal;
    const char* status;
  } cases[] = {{SIGTERM, "143\n"}, {SIGHUP, "129\n"}, {SIGQUIT, "131\n"}};
  for (const Case& c : cases) {
    DemoPane pane("box", 100, 30);
    ASSERT_TRUE(pane.Shows("Press a key")) << pane.Capture();
    ASSERT_EQ(kill(std::stoi(pane.File("pid.txt")), c.signal), 0);
    ASSERT_TRUE(pane.Finished()) << c.signal << "\n" << pane.Capture();
    EXPECT_EQ(pane.File("status.txt"), c.status) << c.signal;
    pane.ExpectTerminalGivenBack();
    EXPECT_NE(pane.Capture().find("\u2551 Box  \u2551"), std::string::npos) << c.signal;
  }
}

TEST(TerminalRun, TooSmallTerminalGetsAMessageAndTheScreenWhenItGrows) {
  DemoPane pane("box", 60, 20);
  ASSERT_TRUE(pane.Shows("Terminal too small: 60 x 20, needs 80 x 25.")) << pane.Capture();
  pane.Tmux().Resize(100, 30);
  ASSERT_TRUE(pane.Shows("Press a key")) << pane.Capture();
  EXPECT_EQ(pane.Capture().find("Terminal too small"), std::string::npos) << pane.Capture();
  pane.Tmux().Resize(70, 30);
  ASSERT_TRUE(pane.Shows("Terminal too small: 70 x 30, needs 80 x 25.")) << pane.Capture();
  pane.Tmux().Keys("x");
  ASSERT_TRUE(pane.Finished()) << pane.Capture();
  // Ended on a terminal too small: the final screen is printed as text.
  std::string screen = pane.Capture();
  EXPECT_NE(screen.find("  Yellow on blue   White on red"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Key 120"), std::string::npos) << screen;
  pane.ExpectTerminalGivenBack();
}

TEST(PlainRun, EveryLineInOrderAndNoOverwrittenProgress) {
  std::string out = Shell(std::string("'") + VORN_CONSOLE_DEMO + "' lines </dev/null | cat");
  std::string expected;
  for (int i = 1; i <= 60; ++i) expected += "Line " + std::to_string(i) + "\n";
  EXPECT_EQ(out, expected);
  EXPECT_EQ(out.find("progress"), std::string::npos);
}

TEST(PlainRun, ScreenDumpHoldsTheCells) {
  TempDir temp;
  std::string out = Shell("VORN_SCREEN_DUMP='" + temp.Host("dump") + "' '" + VORN_CONSOLE_DEMO +
                          "' box </dev/null");
  EXPECT_NE(out.find("Key 27"), std::string::npos) << out;  // closed input gives Esc at once
  std::string cells = temp.Content("dump");
  ASSERT_EQ(cells.size(), 25u * 80u * 2u);
  auto at = [&](int col, int row) { return ((row - 1) * 80 + (col - 1)) * 2; };
  EXPECT_EQ(cells[at(3, 2)], 'Y');
  EXPECT_EQ(static_cast<uint8_t>(cells[at(3, 2) + 1]), 0x1E);
  EXPECT_EQ(static_cast<uint8_t>(cells[at(3, 4)]), 0xC9);
  EXPECT_EQ(static_cast<uint8_t>(cells[at(3, 4) + 1]), 0x0A);
}

// Screen heights through VORN_ROWS in plain mode: 25, 43 and 50 are taken, any other value
// ends the run at once with exit code 2 and a message naming the setting.
TEST(PlainRun, RowsSettingTakesOnly25Or43Or50) {
  struct Case {
    const char* value;
    int exit_code;
    size_t dump_rows;  // 0: no run, so no dump
  } cases[] = {{"25", 0, 25}, {"43", 0, 43}, {"50", 0, 50}, {"0", 2, 0},
               {"24", 2, 0},  {"51", 2, 0},  {"x", 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("VORN_ROWS=") + c.value);
    TempDir temp;
    std::string command = std::string("VORN_ROWS=") + c.value + " VORN_SCREEN_DUMP='" +
                          temp.Host("dump") + "' '" + VORN_CONSOLE_DEMO + "' box </dev/null >'" +
                          temp.Host("out") + "' 2>'" + temp.Host("err") + "'";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
    EXPECT_EQ(ReadFile(temp.Host("dump")).size(), c.dump_rows * 80u * 2u);
    if (c.exit_code != 0) {
      EXPECT_NE(ReadFile(temp.Host("err")).find("VORN_ROWS"), std::string::npos);
      EXPECT_EQ(ReadFile(temp.Host("out")), "");
    }
  }
}

TEST(TerminalRows, TallestScreenThatFitsUnlessRequested) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int tty = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(tty, 0);
  struct Case {
    int terminal_rows, requested, expected;
  } cases[] = {{24, 0, 25}, {25, 0, 25}, {42, 0, 25},  {43, 0, 43}, {49, 0, 43},
               {50, 0, 50}, {60, 0, 50}, {60, 25, 25}, {30, 43, 43}};
  for (const Case& c : cases) {
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = static_cast<unsigned short>(c.terminal_rows);
    ASSERT_EQ(ioctl(tty, TIOCSWINSZ, &ws), 0);
    EXPECT_EQ(TerminalScreenRows(tty, c.requested), c.expected)
        << c.terminal_rows << " rows, requested " << c.requested;
  }
  close(tty);
  close(master);
}

}  // namespace
}  // namespace vorn
