// Runs of a small program of the suite (console_demo) on real displays: in a terminal under
// tmux (drawing, keys, the terminal given back after a key, after Ctrl-C and after every signal
// that ends the program with its files' whole lines kept, a redraw at once after Ctrl-Z and fg,
// a terminal too small), on a pseudo-terminal (bells), through a pipe or a file (plain mode:
// the same signals, output that cannot be written), settings, and the screen height chosen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/host/console/terminal.h"
#include "engine/testing/pty_run.h"
#include "engine/testing/shell.h"
#include "engine/testing/temp_dir.h"
#include "engine/testing/tmux_pane.h"
#include "engine/testing/wait_for.h"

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
  // After the program: the terminal's settings are exactly the ones it had before.
  void ExpectSettingsAsBefore() const {
    EXPECT_FALSE(File("stty-before.txt").empty());
    EXPECT_EQ(File("stty-after.txt"), File("stty-before.txt"));
  }

 private:
  static std::string Script(const fs::path& dir, const std::string& demo_args) {
    return TmuxPane::WriteScript(
        dir.string(),
        {.before = "trap 'echo interrupted' INT\necho before the program\n",
         .command = std::string("sh -c 'echo $$ > pid.txt; exec \"$0\" \"$@\"' '") +
                    VORN_CONSOLE_DEMO + "' " + demo_args,
         .code_file = "status.txt",
         .after = "stty -a > stty.txt\n"});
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

// Ended by a signal while the terminal is too small, the program leaves its final screen as text
// just as it does when it ends by itself there.
TEST(TerminalRun, ASignalOnATerminalTooSmallLeavesTheScreenAsText) {
  struct Case {
    const char* name;
    int signal;  // 0: Ctrl-C typed
    const char* status;
  } cases[] = {{"TERM", SIGTERM, "143\n"}, {"ALRM", SIGALRM, "142\n"}, {"Ctrl-C", 0, "130\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoPane pane("box", 70, 20);
    ASSERT_TRUE(pane.Shows("Terminal too small: 70 x 20, needs 80 x 25.")) << pane.Capture();
    if (c.signal != 0) {
      ASSERT_EQ(kill(std::stoi(pane.File("pid.txt")), c.signal), 0);
    } else {
      pane.Tmux().Keys("C-c");
    }
    ASSERT_TRUE(pane.Finished()) << pane.Capture();
    EXPECT_EQ(pane.File("status.txt"), c.status);
    std::string screen = pane.Capture();
    EXPECT_NE(screen.find("  Yellow on blue   White on red\n"
                          "\n"
                          "  \u2554\u2550\u2550\u2550\u2550\u2550\u2550\u2557\n"
                          "  \u2551 Box  \u2551\n"
                          "  \u255A\u2550\u2550\u2550\u2550\u2550\u2550\u255D\n"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("Press a key"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Terminal too small"), std::string::npos) << screen;
    pane.ExpectTerminalGivenBack();
    pane.ExpectSettingsAsBefore();
  }
}

// A terminal that says it cannot address the cursor (TERM=dumb) is given the screen as plain
// text, as a pipe is: no cursor addressing and no colours; keys come from it as they are typed,
// without an echo.
TEST(PlainRun, ADumbTerminalGetsPlainText) {
  TempDir temp;
  TmuxPane tmux(temp.Root(),
                std::string("echo before the program; TERM=dumb '") + VORN_CONSOLE_DEMO +
                    "' box; echo rc=$?; " + TmuxPane::EndMark() + "; exec sleep 60",
                100, 30);
  ASSERT_TRUE(tmux.Started());
  ASSERT_TRUE(tmux.Shows("before the program")) << tmux.Capture();
  ASSERT_TRUE(WaitFor([&] { return !tmux.InLineMode(); })) << "the keys were never taken";
  tmux.Text("x");
  ASSERT_TRUE(tmux.Ended()) << tmux.Capture();
  std::string screen = tmux.Capture("-e");
  EXPECT_NE(screen.find("before the program\n"
                        "\n"
                        "  Yellow on blue   White on red\n"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("Press a key\nKey 120\nrc=0"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("\x1B["), std::string::npos) << screen;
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

// A screen dump that cannot be written is a malformed setting: a name that cannot be opened for
// writing (a missing directory, a directory) stops the program before it runs, a write that
// fails at the end (a full device) after it ran; a message naming the setting and its file,
// exit code 2. A file that exists is replaced by the dump, not merely written over.
TEST(PlainRun, AScreenDumpThatCannotBeWrittenEndsWithCode2) {
  TempDir temp;
  fs::create_directory(temp.Host("dir"));
  std::ofstream(temp.Host("old")) << std::string(9000, 'o');
  struct Case {
    std::string path;
    int exit_code;
    bool ran;
  } cases[] = {
      {temp.Host("missing/dump"), 2, false}, {temp.Host("dir"), 2, false}, {"/dev/full", 2, true},
      {temp.Host("new"), 0, true},           {temp.Host("old"), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string command = "VORN_SCREEN_DUMP='" + c.path + "' '" + VORN_CONSOLE_DEMO +
                          "' box </dev/null >'" + temp.Host("out") + "' 2>'" + temp.Host("err") +
                          "'";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
    std::string err = ReadFile(temp.Host("err"));
    EXPECT_EQ(ReadFile(temp.Host("out")).find("Key 27") != std::string::npos, c.ran);
    if (c.exit_code == 0) {
      EXPECT_EQ(err, "");
      EXPECT_EQ(ReadFile(c.path).size(), 25u * 80u * 2u);
    } else {
      EXPECT_NE(err.find("VORN_SCREEN_DUMP"), std::string::npos) << err;
      EXPECT_NE(err.find(c.path), std::string::npos) << err;
    }
  }
  EXPECT_FALSE(fs::exists(temp.Host("missing")));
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

// Signals whose default action ends the process: the terminal's drawing takes none of them.
struct EndingSignal {
  int signal;
  const char* name;
};
const EndingSignal kEndingSignals[] = {
    {SIGTERM, "TERM"}, {SIGHUP, "HUP"},     {SIGQUIT, "QUIT"},   {SIGUSR1, "USR1"},
    {SIGUSR2, "USR2"}, {SIGXFSZ, "XFSZ"},   {SIGXCPU, "XCPU"},   {SIGVTALRM, "VTALRM"},
    {SIGPROF, "PROF"}, {SIGPWR, "PWR"},     {SIGSYS, "SYS"},     {SIGIO, "IO"},
    {SIGINT, "INT"},   {SIGRTMIN, "RTMIN"}, {SIGRTMAX, "RTMAX"}, {SIGALRM, "ALRM"},
};
const char kLogWholeLines[] = "line 1\r\nline 2\r\nline 3\r\n";

// console_demo started by the test itself (so that no shell has set its SIGINT to be ignored),
// its keys from a pipe the test holds open, its standard output into a file.
class PlainDemo {
 public:
  PlainDemo(const std::vector<std::string>& args, const std::string& out) {
    int keys[2];
    if (pipe(keys) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(keys[0], 0);
      int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 1);
      std::vector<char*> argv{const_cast<char*>(VORN_CONSOLE_DEMO)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(VORN_CONSOLE_DEMO, argv.data());
      _exit(127);
    }
    close(keys[0]);
    keys_ = keys[1];
  }
  ~PlainDemo() {
    if (keys_ >= 0) close(keys_);
    if (pid_ > 0 && !waited_) waitpid(pid_, nullptr, 0);
  }
  // The signal that ended it, or -1 when it exited.
  int SignalAndWait(int sig) {
    kill(pid_, sig);
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int keys_ = -1;
  bool waited_ = false;
};

// Whatever signal ends a program, its text files keep every whole line written (and nothing of
// a line begun), and standard output gets what left the screen and then the screen.
TEST(PlainRun, EverySignalThatEndsTheProgramKeepsTheWholeLinesOfItsFiles) {
  for (const EndingSignal& s : kEndingSignals) {
    SCOPED_TRACE(s.name);
    TempDir temp;
    PlainDemo demo({"log", temp.Host("log.txt")}, temp.Host("out"));
    ASSERT_TRUE(
        WaitFor([&] { return ReadFile(temp.Host("out")).find("Logged") != std::string::npos; }));
    EXPECT_EQ(ReadFile(temp.Host("log.txt")), "");  // still buffered
    EXPECT_EQ(demo.SignalAndWait(s.signal), s.signal);
    EXPECT_EQ(ReadFile(temp.Host("log.txt")), kLogWholeLines);
    std::string out = ReadFile(temp.Host("out"));
    const std::string last = "filler 24\n";
    EXPECT_TRUE(out.size() >= last.size() &&
                out.compare(out.size() - last.size(), last.size(), last) == 0)
        << out;
  }
}

// In a terminal too: the files' whole lines, the final screen shown and the terminal given back.
TEST(TerminalRun, EverySignalThatEndsTheProgramKeepsTheFilesAndGivesTheTerminalBack) {
  for (const EndingSignal& s : kEndingSignals) {
    SCOPED_TRACE(s.name);
    DemoPane pane("log log.txt", 100, 30);
    ASSERT_TRUE(pane.Shows("filler 24")) << pane.Capture();
    ASSERT_EQ(kill(std::stoi(pane.File("pid.txt")), s.signal), 0);
    ASSERT_TRUE(pane.Finished()) << pane.Capture();
    EXPECT_EQ(pane.File("status.txt"), std::to_string(128 + s.signal) + "\n");
    EXPECT_EQ(pane.File("log.txt"), kLogWholeLines);
    pane.ExpectTerminalGivenBack();
    EXPECT_NE(pane.Capture().find("filler 24"), std::string::npos) << pane.Capture();
  }
}

TEST(TerminalRun, CtrlCKeepsTheWholeLinesOfTheFiles) {
  DemoPane pane("log log.txt", 100, 30);
  ASSERT_TRUE(pane.Shows("filler 24")) << pane.Capture();
  pane.Tmux().Keys("C-c");
  ASSERT_TRUE(pane.Finished()) << pane.Capture();
  EXPECT_EQ(pane.File("status.txt"), "130\n");
  EXPECT_EQ(pane.File("log.txt"), kLogWholeLines);
  pane.ExpectTerminalGivenBack();
}

// Stopped with Ctrl-Z while it works without writing anything, then resumed with fg: the screen
// is back at once, not only when the program next writes. Sent on with bg first, it stops again
// as it takes the terminal, and leaves the shell's settings alone until fg.
TEST(TerminalRun, ResumedAfterCtrlZTheScreenIsDrawnAtOnce) {
  for (bool bg_first : {false, true}) {
    SCOPED_TRACE(bg_first ? "bg, then fg" : "fg");
    TempDir temp;
    TmuxPane pane(temp.Root(), "PS1='$ ' exec bash --norc --noprofile -i", 100, 30);
    ASSERT_TRUE(pane.Shows("$")) << pane.Capture();  // the prompt
    pane.Text(std::string(VORN_CONSOLE_DEMO) + " busy");
    pane.Keys("Enter");
    ASSERT_TRUE(pane.Shows("Working")) << pane.Capture();
    pane.Keys("C-z");
    ASSERT_TRUE(pane.Shows("Stopped")) << pane.Capture();
    if (bg_first) {
      pane.Text("bg; until jobs -s | grep -q .; do :; done; stty -a | grep -o -- '-*icanon'");
      pane.Keys("Enter");
      ASSERT_TRUE(WaitFor([&] {
        std::string screen = pane.Capture();
        return screen.find("\nicanon\n") != std::string::npos ||
               screen.find("-icanon\n") != std::string::npos;
      })) << pane.Capture();
      EXPECT_EQ(pane.Capture().find("-icanon"), std::string::npos) << pane.Capture();
    }
    pane.Text("fg");
    pane.Keys("Enter");
    ASSERT_TRUE(WaitFor([&] {
      std::string screen = pane.Capture();
      return screen.rfind("Working", 0) == 0 && screen.find("Stopped") == std::string::npos;
    })) << pane.Capture();
    pane.Keys("x");
    ASSERT_TRUE(pane.Shows("Working done")) << pane.Capture();
  }
}

// Runs console_demo on a pseudo-terminal of 100 x 30 (terminal mode) and answers each "Rung" it
// shows with a key; gives everything it wrote to the terminal.
std::string RunDemoOnPty(const std::vector<std::string>& args, int rungs) {
  std::vector<std::string> argv{VORN_CONSOLE_DEMO};
  argv.insert(argv.end(), args.begin(), args.end());
  int answered = 0;
  size_t seen_from = 0;
  auto answer = [&](const std::string& out, int master) {
    for (size_t at; (at = out.find("Rung", seen_from)) != std::string::npos;) {
      seen_from = at + 4;
      if (answered < rungs && write(master, "x", 1) == 1) ++answered;
    }
  };
  return RunOnPty(argv, {}, 100, 30, answer).out;
}

TEST(TerminalRun, ALineOfBellsRingsOncePerFrame) {
  std::string out = RunDemoOnPty({"bells", "5000"}, 2);
  ASSERT_NE(out.find("Rung"), std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), 2);
}

// Where the screen is drawn in the VGA colours (24-bit SGR) rather than the terminal's 16: where
// COLORTERM says the terminal takes 24-bit colour, unless VORN_COLOURS forces either.
TEST(TerminalRun, ColoursAsTheTerminalAndTheSettingSay) {
  struct Case {
    const char* colorterm;
    const char* colours;
    bool vga;
  } cases[] = {
      {"truecolor", "", true}, {"24bit", "", true},        {"", "", false},
      {"256color", "", false}, {"truecolor", "16", false}, {"", "vga", true},
  };
  auto any_key = [](const std::string& out, int master) {
    if (out.find("Press") != std::string::npos) (void)!write(master, "x", 1);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("COLORTERM=") + c.colorterm + " VORN_COLOURS=" + c.colours);
    PtyRun run = RunOnPty(
        {VORN_CONSOLE_DEMO, "box"},
        {std::string("COLORTERM=") + c.colorterm, std::string("VORN_COLOURS=") + c.colours}, 100,
        30, any_key);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.out.find("120"), std::string::npos) << run.out;  // "Key 120": the key arrived
    // "Yellow on blue" (attribute 0x1E) and nothing in the other palette.
    if (c.vga) {
      EXPECT_NE(run.out.find("38;2;255;255;85;48;2;0;0;170m"), std::string::npos) << run.out;
      EXPECT_FALSE(std::regex_search(run.out, std::regex("[\\[;](3|4|9)[0-7]m"))) << run.out;
    } else {
      EXPECT_NE(run.out.find("\x1B[93;44m"), std::string::npos) << run.out;
      EXPECT_EQ(run.out.find("38;2;"), std::string::npos) << run.out;
    }
  }
}

// A signal handler draws in the display's palette: after Ctrl-C the final frame, drawn from
// scratch by the handler between its two cancelling CAN bytes, has the colours of the screen.
TEST(TerminalRun, ASignalHandlerDrawsInTheDisplaysPalette) {
  for (const char* colours : {"16", "vga"}) {
    SCOPED_TRACE(colours);
    bool interrupted = false;
    auto ctrl_c = [&](const std::string& out, int master) {
      if (!interrupted && out.find("Working") != std::string::npos) {
        interrupted = write(master, "\x03", 1) == 1;
      }
    };
    PtyRun run = RunOnPty({VORN_CONSOLE_DEMO, "busy"}, {std::string("VORN_COLOURS=") + colours},
                          100, 30, ctrl_c);
    ASSERT_TRUE(interrupted) << run.out;
    size_t given_back = run.out.rfind('\x18');
    ASSERT_NE(given_back, std::string::npos) << run.out;
    size_t drawn = run.out.rfind('\x18', given_back - 1);
    ASSERT_NE(drawn, std::string::npos) << run.out;
    std::string frame = run.out.substr(drawn, given_back - drawn);
    EXPECT_NE(frame.find("Working"), std::string::npos) << frame;
    EXPECT_NE(frame.find(std::string(colours) == "vga" ? "\x1B[0;38;2;170;170;170;48;2;0;0;0m"
                                                       : "\x1B[0;37;40m"),
              std::string::npos)
        << frame;
  }
}

// Malformed settings end the run before it starts, with a message naming the setting and exit
// code 2; good ones are taken.
TEST(PlainRun, MalformedSettingsEndTheRunWithCode2) {
  TempDir temp;
  std::ofstream(temp.Host("file")) << "not a directory";
  fs::create_directory(temp.Host("dir"));
  struct Case {
    std::string setting;
    int exit_code;
  } cases[] = {
      {"VORN_CACHE=keep", 0},
      {"VORN_CACHE=yes", 2},
      {"VORN_CACHE=KEEP", 2},
      {"VORN_TIMING=fine", 0},
      {"VORN_TIMING=coarse", 2},
      {"VORN_TIMING=FINE", 2},
      {"VORN_COLOURS=16", 0},
      {"VORN_COLOURS=vga", 0},
      {"VORN_COLOURS=VGA", 2},
      {"VORN_COLOURS=256", 2},
      {"VORN_DRIVE_D='" + temp.Host("dir") + "'", 0},
      {"VORN_DRIVE_D='" + temp.Host("dir") + "/'", 0},
      {"VORN_DRIVE_D='" + temp.Host("missing") + "'", 2},
      {"VORN_DRIVE_Q='" + temp.Host("file") + "'", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    std::string command = c.setting + " '" + VORN_CONSOLE_DEMO + "' box </dev/null >'" +
                          temp.Host("out") + "' 2>'" + temp.Host("err") + "'";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
    if (c.exit_code != 0) {
      std::string name = c.setting.substr(0, c.setting.find('='));
      EXPECT_NE(ReadFile(temp.Host("err")).find(name), std::string::npos)
          << ReadFile(temp.Host("err"));
      EXPECT_EQ(ReadFile(temp.Host("out")), "");
    }
  }
}

// Runs console_demo with its standard output on `fd`; its exit code and standard error.
ShellRun RunWithOutput(const std::vector<std::string>& args, int fd, const std::string& err) {
  ShellRun run;
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(fd, 1);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(e, 2);
    std::vector<char*> argv{const_cast<char*>(VORN_CONSOLE_DEMO)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(VORN_CONSOLE_DEMO, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  run.out = ReadFile(err);
  return run;
}

// Standard output that cannot be written ends the run with a message and the DOS code of the
// failure (101: the disk is full); a reader that is gone is no failure.
TEST(PlainRun, OutputThatCannotBeWrittenIsReportedAndAClosedPipeIsNot) {
  TempDir temp;
  int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  ShellRun run = RunWithOutput({"lines"}, full, temp.Host("err"));
  close(full);
  EXPECT_EQ(run.exit_code, 101);
  EXPECT_NE(run.out.find("cannot write standard output: No space left on device"),
            std::string::npos)
      << run.out;

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);  // the reader is gone before the first line
  run = RunWithOutput({"lines"}, ends[1], temp.Host("err"));
  close(ends[1]);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "");
}

// The same on a file system that fills up, where one can be mounted.
TEST(PlainRun, AFullFileSystemBehindStandardOutputIsReported) {
  TempDir temp;
  fs::create_directory(temp.Host("small"));
  if (RunShell("mount -t tmpfs -o size=64k tmpfs '" + temp.Host("small") + "' 2>/dev/null")
          .exit_code != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here";
  }
  // Filled up first, so that the run's few lines do not fit.
  RunShell("head -c 1000000 /dev/zero > '" + temp.Host("small/filler") + "' 2>/dev/null");
  int out = open(temp.Host("small/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ShellRun run = RunWithOutput({"lines"}, out, temp.Host("err"));
  close(out);
  RunShell("umount '" + temp.Host("small") + "'");
  EXPECT_EQ(run.exit_code, 101);
  EXPECT_NE(run.out.find("No space left on device"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace vorn
