// Plain mode with the keys typed on a terminal (standard output a pipe, standard input the
// terminal) under tmux: keys reach the program as they are typed, Esc alone at once and nothing
// echoed, and the terminal's settings come back exactly as they were however the program ends
// (a key, Ctrl-C, SIGTERM), and when it is stopped with Ctrl-Z; fg takes the keys again, bg
// leaves the shell's settings alone.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/testing/shell.h"
#include "engine/testing/temp_dir.h"
#include "engine/testing/tmux_pane.h"
#include "engine/testing/wait_for.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A file's content once a shell has written its line: a redirection makes the file first.
std::string Written(const fs::path& path) {
  std::string text;
  EXPECT_TRUE(WaitFor([&] {
    text = ReadFile(path);
    return !text.empty() && text.back() == '\n';
  })) << path;
  return text;
}

// The pane's text without the blank lines a capture ends with.
std::string Shown(const TmuxPane& pane) {
  std::string text = pane.Capture();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

TEST(PlainKeys, KeysComeAsTypedAndTheTerminalIsGivenBackHoweverTheProgramEnds) {
  if (std::system("command -v tmux > /dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  struct Case {
    const char* what;
    const char* keys;  // typed once the program has the keys; "" for none
    int signal;        // then sent to the program; 0 for none
    const char* status;
    const char* out;  // what standard output holds after the screen's first lines
  } cases[] = {
      {"a key", "x", 0, "0\n", "Press a key\nKey 120\n"},
      {"Esc alone", "Escape", 0, "0\n", "Press a key\nKey 27\n"},
      {"Ctrl-C", "C-c", 0, "130\n", nullptr},  // which ends the pipe's reader too
      {"SIGTERM", "", SIGTERM, "143\n", "Press a key\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir temp;
    const fs::path dir = temp.Root();
    const std::string run = TmuxPane::WriteScript(
        dir.string(), {.before = "trap 'echo interrupted > trap.txt' INT\n",
                       .command = std::string("sh -c 'echo $$ > pid.txt; exec \"$0\" box' '") +
                                  VORN_CONSOLE_DEMO + "' | cat > out.txt",
                       .status = "${PIPESTATUS[0]}",
                       .code_file = "status.txt"});
    TmuxPane pane(dir, run, 100, 30);
    ASSERT_TRUE(pane.Started());
    ASSERT_TRUE(WaitFor([&] { return !pane.InLineMode(); })) << "the keys were never taken";
    if (*c.keys) pane.Keys(c.keys);
    if (c.signal) {
      ASSERT_EQ(kill(std::stoi(Written(dir / "pid.txt")), c.signal), 0);
    }
    ASSERT_TRUE(pane.Ended()) << pane.Capture();
    EXPECT_EQ(ReadFile(dir / "status.txt"), c.status);
    if (c.out) {
      EXPECT_EQ(ReadFile(dir / "out.txt"),
                std::string("\n  Yellow on blue   White on red\n\n"
                            "  \u2554\u2550\u2550\u2550\u2550\u2550\u2550\u2557\n"
                            "  \u2551 Box  \u2551\n"
                            "  \u255A\u2550\u2550\u2550\u2550\u2550\u2550\u255D\n\n") +
                    c.out);
    }
    EXPECT_EQ(ReadFile(dir / "stty-after.txt"), ReadFile(dir / "stty-before.txt"));
    EXPECT_EQ(Shown(pane), "") << "a key was echoed";
  }
}

// The state of process `pid` as /proc tells it ('R', 'S', 'T' stopped, ...); 0 when gone.
char ProcessState(const std::string& pid) {
  std::string stat = ReadFile("/proc/" + pid + "/stat");
  size_t end = stat.rfind(") ");
  return end == std::string::npos ? 0 : stat[end + 2];
}

// Whether process `pid` is in its terminal's foreground process group: after fg, once the shell
// has given it the terminal (a job run on with bg is not stopped, so its state alone does not
// tell, and the shell's own line editing has the terminal out of line mode as well).
bool InForeground(const std::string& pid) {
  std::string stat = ReadFile("/proc/" + pid + "/stat");
  size_t end = stat.rfind(") ");
  if (end == std::string::npos) return false;
  std::istringstream fields(stat.substr(end + 2));
  std::string state, parent, group, session, tty, foreground;
  fields >> state >> parent >> group >> session >> tty >> foreground;
  return !group.empty() && group == foreground;
}

// In an interactive shell: Ctrl-Z gives the terminal's settings back as the program stops; fg
// takes its keys again; bg lets it run on without taking them, or reading what is typed at the
// shell, until fg. The shell's own line editing also takes the terminal out of its line mode
// while it reads a command: the program's taking is waited for only once the shell has given it
// the terminal.
TEST(PlainKeys, StoppedWithCtrlZTheSettingsComeBackAndFgTakesTheKeysAgain) {
  if (std::system("command -v tmux > /dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  for (bool bg_first : {false, true}) {
    SCOPED_TRACE(bg_first ? "bg, then fg" : "fg");
    TempDir temp;
    const fs::path dir = temp.Root();
    TmuxPane pane(dir, "cd '" + dir.string() + "' && PS1='$ ' exec bash --norc --noprofile -i",
                  100, 30);
    ASSERT_TRUE(pane.Shows("$")) << pane.Capture();
    pane.Text("stty -g > before.txt; sh -c 'echo $$ > pid.txt; exec \"$0\" busy' '" +
              std::string(VORN_CONSOLE_DEMO) + "' | cat > out.txt; stty -g > stopped.txt");
    pane.Keys("Enter");
    std::string pid = Written(dir / "pid.txt");
    pid.pop_back();
    ASSERT_TRUE(WaitFor([&] { return !pane.InLineMode(); })) << "the keys were never taken";
    pane.Keys("C-z");
    ASSERT_TRUE(pane.Shows("Stopped")) << pane.Capture();
    EXPECT_EQ(Written(dir / "stopped.txt"), ReadFile(dir / "before.txt"));
    if (bg_first) {
      pane.Text("bg; until jobs -r | grep -q .; do :; done; stty -g > bg.txt");
      pane.Keys("Enter");
      EXPECT_EQ(Written(dir / "bg.txt"), ReadFile(dir / "before.txt"));
      // A command typed while it runs on is the shell's: the program does not read it, which
      // would stop it (tty input) at every key.
      pane.Text("echo " + std::string(300, 'a') +
                " > /dev/null; { jobs -s; echo; } > bg-stopped.txt");
      pane.Keys("Enter");
      EXPECT_EQ(Written(dir / "bg-stopped.txt"), "\n");
    }
    pane.Text("fg");
    pane.Keys("Enter");
    ASSERT_TRUE(WaitFor(
        [&] { return ProcessState(pid) != 'T' && InForeground(pid) && !pane.InLineMode(); }))
        << "fg did not take the keys";
    pane.Keys("x");
    ASSERT_TRUE(WaitFor([&] { return ReadFile(dir / "out.txt") == "Working done\n"; }))
        << ReadFile(dir / "out.txt");
    pane.Text("stty -g > after.txt");
    pane.Keys("Enter");
    EXPECT_EQ(Written(dir / "after.txt"), ReadFile(dir / "before.txt"));
  }
}

// Keys from a terminal that is not the program's own (it was started in a session of its own,
// so the terminal has no foreground group to ask): what is typed there reaches it, as from a
// pipe, while it works.
TEST(PlainKeys, ATerminalThatIsNotTheProgramsOwnGivesItsKeys) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(write(master, "x\n", 2), 2);  // typed ahead, in the terminal's line mode
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    dup2(slave, 0);
    dup2(out[1], 1);
    execl(VORN_CONSOLE_DEMO, VORN_CONSOLE_DEMO, "busy", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);
  close(out[1]);
  int status = 0;
  const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; });
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  std::string shown;
  char buf[256];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) shown.append(buf, n);
  close(out[0]);
  close(master);
  EXPECT_TRUE(ended) << "the key typed never reached the program";
  EXPECT_EQ(shown, "Working done\n");
}

}  // namespace
}  // namespace vorn
