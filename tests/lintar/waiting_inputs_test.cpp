// The real lintar on inputs that keep it waiting, that never end or that are typed: a FIFO whose
// writer comes only once the test sees lintar waiting, or stays past a Ctrl-Z, in plain mode
// through a pipe with standard input at its end; in a terminal, Esc and other keys typed while
// it waits; /dev/zero, which never ends a line, in both modes; long lines of a pipe; the
// terminal itself as an input; and a spool on a small file system that never fills it.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/testing/programs.h"
#include "engine/testing/shell.h"
#include "engine/testing/tmux_pane.h"
#include "engine/testing/wait_for.h"
#include "tests/lintar/lintar_fixture.h"

namespace vorn {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// True while process `pid` sleeps in poll: waiting for its input (or a key).
bool InPoll(pid_t pid) {
  std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
  std::string wchan = ReadAll("/proc/" + std::to_string(pid) + "/wchan");
  size_t state = stat.rfind(") ");
  return state != std::string::npos && stat[state + 2] == 'S' &&
         wchan.find("poll") != std::string::npos;
}

// The bytes typed at the terminal `tty` that no program has read yet; -1 when unknown.
int UnreadInput(const std::string& tty) {
  int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  int queued = -1;
  if (ioctl(fd, FIONREAD, &queued) != 0) queued = -1;
  close(fd);
  return queued;
}

// Writes `text` to the FIFO at `path`, whose reader has it open.
void FeedFifo(const std::string& path, const std::string& text) {
  int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0) << "no reader has the FIFO open";
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
}

// Everything that can be read from `fd` until its writers have gone.
std::string ReadToEnd(int fd) {
  std::string all;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) all.append(buf, static_cast<size_t>(n));
  return all;
}

class WaitingInputs : public LintarTest {
 protected:
  // Starts lintar on D:\FIRST and D:\B.TXT in plain mode, standard input at its end and standard
  // output a pipe whose read end `*out` gets.
  pid_t StartPlain(const char* first, int* out) {
    int ends[2];
    EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const std::string lintar = ProgramPath("lintar");
    const std::string drive = "VORN_DRIVE_D=" + dir_;
    const std::string first_name = std::string("D:\\") + first;
    pid_t pid = fork();
    if (pid == 0) {
      int none = open("/dev/null", O_RDONLY);
      dup2(none, 0);
      dup2(ends[1], 1);
      putenv(const_cast<char*>(drive.c_str()));
      execl(lintar.c_str(), lintar.c_str(), first_name.c_str(), "D:\\B.TXT",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ends[1]);
    *out = ends[0];
    return pid;
  }
};

// `lintar FIFO B.TXT </dev/null | ...`: the end of standard input does not cut the wait short;
// the writer, started only once lintar waits, is read and is not left blocked.
TEST_F(WaitingInputs, AFifoWhoseWriterComesLaterIsWaitedForInPlainMode) {
  WriteFile("B.TXT", "kiwi\napple\n");
  const std::string fifo = HostPath("FIFO");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  int out = -1;
  pid_t pid = StartPlain("FIFO", &out);
  bool exited = false;
  int status = 0;
  ASSERT_TRUE(WaitFor([&] {
    exited = waitpid(pid, &status, WNOHANG) == pid;
    return exited || InPoll(pid);
  }));
  EXPECT_FALSE(exited) << "lintar did not wait for the FIFO's writer";
  if (!exited) {
    FeedFifo(fifo, "apple\nkiwi\n");
    waitpid(pid, &status, 0);
  }
  std::string shown = ReadToEnd(out);
  close(out);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(shown.find("Lines Read: 2:2  Turbo: ON\n"
                       " All 1st File Lines found in 2nd File.\n"
                       "  Number of Same Lines: 2\n"),
            std::string::npos)
      << shown;
}

// A Ctrl-Z ends the text of a FIFO whose writer stays and writes on: lintar ends without
// waiting for the writer to go, and the writer's next write finds no reader, as after `head`.
TEST_F(WaitingInputs, ACtrlZEndsAFifoWhoseWriterStays) {
  WriteFile("B.TXT", "kiwi\n");
  const std::string fifo = HostPath("FIFO");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  auto previous_sigpipe = signal(SIGPIPE, SIG_IGN);
  int out = -1;
  pid_t pid = StartPlain("FIFO", &out);
  // The writer comes once lintar waits for it.
  int writer = -1;
  ASSERT_TRUE(WaitFor([&] {
    writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return writer >= 0;
  }));
  const std::string text = "kiwi\n\x1A" "more\n";
  ASSERT_EQ(write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  int status = 0;
  const bool exited = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; });
  EXPECT_TRUE(exited) << "lintar went on reading past the Ctrl-Z";
  if (exited) {
    errno = 0;
    EXPECT_EQ(write(writer, "late\n", 5), -1);
    EXPECT_EQ(errno, EPIPE);
  }
  close(writer);
  if (!exited) waitpid(pid, &status, 0);
  std::string shown = ReadToEnd(out);
  close(out);
  signal(SIGPIPE, previous_sigpipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(shown.find("Lines Read: 1:1  Turbo: ON\n"
                       " All 1st File Lines found in 2nd File.\n"
                       "  Number of Same Lines: 1     (Identical)\n"),
            std::string::npos)
      << shown;
}

// In a terminal: keys typed while lintar waits for an input, or reads one that never ends a
// line. Esc ends the run as a pass stopped before its first line; another key lets it go on.
TEST_F(WaitingInputs, KeysTypedWhileAnInputKeepsLintarWaitingInATerminal) {
  if (std::system("command -v tmux > /dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  WriteFile("B.TXT", "kiwi\n");
  const std::string fifo = HostPath("FIFO");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  struct Case {
    const char* what;
    std::string inputs;  // lintar's two inputs, as the shell gets them
    const char* waiting;  // what the pane shows while lintar waits
    const char* keys;     // typed then; "" to type Esc ahead, before lintar shows anything
    bool feed;            // then the FIFO's writer comes
    const char* report;
  } cases[] = {
      {"Esc while the first file's writer is late", "'D:\\FIFO' 'D:\\B.TXT'",
       "1st File Preparing...", "Escape", false, "Esc Pressed (Line 1). Bye..."},
      {"Esc typed ahead of a slow process substitution", "<(cat FIFO) 'D:\\B.TXT'", nullptr, "",
       false, "Esc Pressed (Line 1). Bye..."},
      {"another key, then the second file's writer", "'D:\\B.TXT' 'D:\\FIFO'",
       "2nd File Preparing...", "x", true, "  Number of Same Lines: 1     (Identical)"},
      {"Esc while /dev/zero never ends its line", "'C:\\dev\\zero' 'D:\\B.TXT'",
       "1st File Preparing...", "Escape", false, "Esc Pressed (Line 1). Bye..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Remove("rc.txt");
    const std::string run = TmuxPane::WriteScript(
        dir_, {.command = "VORN_DRIVE_D='" + dir_ + "' " + ShellQuoted(ProgramPath("lintar")) +
                          " " + c.inputs});
    std::string pane_dir = HostPath(std::string("pane-") + std::to_string(&c - cases));
    std::filesystem::create_directories(pane_dir);
    TmuxPane tmux(pane_dir, run, 100, 30);
    ASSERT_TRUE(tmux.Started());
    if (c.waiting) {
      ASSERT_TRUE(tmux.Shows(c.waiting)) << tmux.Capture();
      tmux.Keys(c.keys);
    } else {
      tmux.Keys("Escape");
    }
    if (c.feed) {
      // The writer comes once lintar has taken the key from the terminal.
      ASSERT_TRUE(WaitFor([&] { return UnreadInput(tmux.Format("#{pane_tty}")) == 0; }));
      FeedFifo(fifo, "kiwi\n");
    }
    ASSERT_TRUE(tmux.Ended()) << tmux.Capture();
    EXPECT_NE(tmux.Capture().find(c.report), std::string::npos) << tmux.Capture();
    EXPECT_EQ(ReadFile("rc.txt"), "0\n");
    EXPECT_EQ(ReadFile("stty-after.txt"), ReadFile("stty-before.txt"));
  }
}

// A terminal named as the first file, in a terminal. In plain mode (standard output a pipe) what
// is typed on it is read once, in its own line mode with its echo, to its end of file (one Ctrl-D
// on an empty line, as `cat` takes it), and both passes see those lines. In terminal mode the
// terminal shows the screen and gives the keys: it is refused with the input's error line, and
// why on standard error. The terminal's settings are as before.
TEST_F(WaitingInputs, ATerminalAsAnInput) {
  if (std::system("command -v tmux > /dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  WriteFile("B.TXT", "apple\n");
  struct Case {
    const char* input;
    bool plain;
  } cases[] = {{"/dev/tty", true}, {"/dev/stdin", true}, {"/dev/tty", false},
               {"C:\\dev\\stdin", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + (c.plain ? ", plain mode" : ", terminal mode"));
    Remove("rc.txt");
    const std::string run = TmuxPane::WriteScript(
        dir_, {.command = "VORN_DRIVE_D='" + dir_ + "' " + ShellQuoted(ProgramPath("lintar")) +
                          " " + ShellQuoted(c.input) + " 'D:\\B.TXT' 2> err.txt" +
                          (c.plain ? " | cat" : ""),
               .status = "${PIPESTATUS[0]}"});
    std::string pane_dir = HostPath(std::string("pane-") + std::to_string(&c - cases));
    std::filesystem::create_directories(pane_dir);
    TmuxPane tmux(pane_dir, run, 100, 30);
    ASSERT_TRUE(tmux.Started());
    if (c.plain) {
      // Typed ahead, in the terminal's line mode, which reading it keeps.
      tmux.Text("kiwi");
      tmux.Keys("Enter");
      tmux.Text("apple");
      tmux.Keys("Enter C-d");
    }
    ASSERT_TRUE(tmux.Ended()) << tmux.Capture();
    const std::string screen = tmux.Capture();
    if (c.plain) {
      EXPECT_EQ(ReadFile("rc.txt"), "0\n");
      EXPECT_NE(screen.find("kiwi\napple\n"), std::string::npos) << screen;  // the echo
      EXPECT_NE(screen.find("Lines Read: 2:1  Turbo: ON\n"
                            "kiwi\n"
                            " Number of Different Lines: 1\n"
                            "  Number of Same Lines: 1\n"),
                std::string::npos)
          << screen;
      EXPECT_EQ(ReadFile("err.txt"), "");
    } else {
      EXPECT_EQ(ReadFile("rc.txt"), "1\n");
      EXPECT_NE(screen.find(std::string("Error 5: ") + c.input + " Access Denied (?read-only)"),
                std::string::npos)
          << screen;
      EXPECT_EQ(ReadFile("err.txt"),
                std::string("lintar: ") + c.input +
                    ": the terminal that shows the screen is not read as a text file; it is when "
                    "the output goes to a pipe or a file\n");
    }
    EXPECT_EQ(ReadFile("stty-after.txt"), ReadFile("stty-before.txt"));
  }
}

// Inputs without end, or with long lines, in plain mode with standard input at its end, where
// no key can come: a device's line that never ends is met as Esc; a pipe's lines are read to
// their end however long they run and however its writer is paced, at no more cost to the spool
// than a line each; a device read up to a Ctrl-Z ends there; endless lines stop their spool
// short of filling its file system, with the code of a full disk.
TEST_F(WaitingInputs, InputsWithoutEndOrWithLongLinesInPlainMode) {
  WriteFile("B.TXT", "apple\n");
  const std::string lintar = ShellQuoted(ProgramPath("lintar"));
  struct Case {
    const char* what;
    std::string command;  // in the test's directory, "small" a 1 MiB file system when mounted
    int code;
    std::string shown;
  } cases[] = {
      {"/dev/zero", "timeout 60 " + lintar + " 'C:\\dev\\zero' B.TXT", 0,
       "Esc Pressed (Line 1). Bye..."},
      {"/dev/urandom, to its first Ctrl-Z", "timeout 60 " + lintar + " 'C:\\dev\\urandom' B.TXT",
       0, "Done. Bye..."},
      {"a line of 50 MB from a pipe, spooled on a small file system",
       "TMPDIR=small timeout 60 " + lintar + " <(head -c 50000000 /dev/zero) B.TXT", 0,
       "Lines Read: 1:1  Turbo: ON\n" + std::string(255, '\0') + "\n Number of Different Lines: 1\n"},
      {"a line of 20 MB from a writer slower than the reader",
       "timeout 60 " + lintar +
           " <(echo first; head -c 20000000 /dev/zero | tr '\\0' a; echo; echo apple) B.TXT",
       0,
       "Lines Read: 3:1  Turbo: ON\nfirst\n" + std::string(255, 'a') +
           "\n Number of Different Lines: 2\n  Number of Same Lines: 1\n"},
      {"endless lines, spooled on a small file system",
       "TMPDIR=small timeout 60 " + lintar + " <(yes) B.TXT", 1,
       "Error 101: /dev/fd/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(HostPath("run.sh"))
        << "cd '" << dir_ << "'\n"
        << "mkdir -p small && { mount -t tmpfs -o size=1m tmpfs small 2>/dev/null || exit 99; }\n"
        << c.command << " </dev/null; code=$?\n"
        << "umount small\n"
        << "exit $code\n";
    ShellRun run = RunShell("bash '" + HostPath("run.sh") + "'");
    if (run.exit_code == 99) GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(run.exit_code, c.code) << run.out;
    EXPECT_NE(run.out.find(c.shown), std::string::npos) << run.out;
  }
}

// Standard input named as the first file, from a pipe whose writer pauses between two large
// bursts: the keys come from that same input in plain mode, so the reading into the spool
// looks at no keys, and no byte of the input is taken for one.
TEST_F(WaitingInputs, StandardInputAsAnInputIsNeverTakenForKeys) {
  std::string lines;
  for (int i = 0; i < 200000; ++i) lines += std::to_string(i) + "\n";
  WriteFile("A.TXT", lines);
  ShellRun run = RunShell("cd '" + dir_ + "' && { cat A.TXT; sleep 0.1; cat A.TXT; } | " +
                          ShellQuoted(ProgramPath("lintar")) + " 'C:\\dev\\stdin' A.TXT");
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_NE(run.out.find("Lines Read: 400000:"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  Number of Same Lines: 400000\n"), std::string::npos) << run.out;
}

// An input read once whose temporary file cannot be made (TMPDIR names nothing, or a file
// system without files of its own): the error line names the input, as for any input that
// cannot be read, and standard error says that it was the temporary file that failed.
TEST_F(WaitingInputs, ATemporaryFileThatCannotBeMadeIsSaidOnStandardError) {
  WriteFile("B.TXT", "kiwi\n");
  ASSERT_EQ(mkfifo(HostPath("FIFO").c_str(), 0644), 0);
  ShellRun run = RunShell("cd '" + dir_ + "' && TMPDIR=/nonexistent VORN_DRIVE_D='" + dir_ +
                          "' " + ShellQuoted(ProgramPath("lintar")) +
                          " 'D:\\FIFO' 'D:\\B.TXT' </dev/null 2> err.txt");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.out.find("Error 2: D:\\FIFO Not Found"), std::string::npos) << run.out;
  EXPECT_EQ(ReadFile("err.txt"),
            "lintar: D:\\FIFO: cannot be read into a temporary file in /nonexistent: No such "
            "file or directory\n");
}

}  // namespace
}  // namespace vorn
