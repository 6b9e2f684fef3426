// The real dendrow binary from build/bin: plain mode through a pipe (standard output and exit
// code), and terminal mode inside a tmux pane (the frame while scanning, Esc, the terminal
// given back).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/testing/mount_namespace.h"
#include "engine/testing/programs.h"
#include "engine/testing/sanitized.h"
#include "engine/testing/shell.h"
#include "engine/testing/temp_dir.h"
#include "engine/testing/tmux_pane.h"
#include "engine/testing/wait_for.h"

namespace vorn {
namespace {

std::string Binary() {
  return ProgramPath("dendrow");
}

const char* const kBanner = "The \xE2\x96\xA0Vorn Engine v1.13+";
const char* const kTitle = "The Vorn Dendrow v1.06...  (C) 1996-1997 Vorn Tools\n";

struct PlainCase {
  const char* name;
  const char* stdin_bytes;  // printf format of what standard input holds
  const char* param;
  const char* rest;  // standard output after the banner and title lines
};

TEST(DendrowBinary, PlainModeWritesTheScreenAndExitsWith0) {
  TempDir tree;
  tree.Dir("Src");
  tree.File("Src/main.c", 2049);
  tree.File("Src/empty", 0);
  tree.Dir("Src/Lib");
  tree.File("Src/Lib/lib.c", 100);
  tree.Dir("M\xC3\xBCll");
  tree.File("M\xC3\xBCll/\xC3\xA4.txt", 5);
  const PlainCase cases[] = {
      {"a tree", "", "D:\\Src\\",
       "Scanning: D:\\Src\\ and SubDirectories\n"
       " Found:  3 files, 1 dirs;           2149 B   (2.1 kB)   0.00 MB\n"
       "  CD Clusters (2048):  4 =>         8192 B   (8.0 kB)   0.01 MB\n"},
      {"one directory entry", "", "D:\\Src",
       "Scanning: D:\\Src\n"
       " Found:  0 files, 1 dirs;              0 B   (0.0 kB)   0.00 MB\n"
       "  CD Clusters (2048):  0 =>            0 B   (0.0 kB)   0.00 MB\n"},
      {"a parameter typed with a character of the code page", "", "D:\\M\xC3\xBCll\\",
       "Scanning: D:\\M\xC3\xBCll\\ and SubDirectories\n"
       " Found:  1 files, 0 dirs;              5 B   (0.0 kB)   0.00 MB\n"
       "  CD Clusters (2048):  1 =>         2048 B   (2.0 kB)   0.00 MB\n"},
      {"Esc on standard input", "\\033", "D:\\Src\\",
       "Scanning: D:\\Src\\ and SubDirectories\n"
       " Interrupted. Error 1 occured: ESC pressed\n"},
      {"a parameter past 80 characters whose 80th is a separator", "",
       "D:\\Src\\Lib\\..\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\."
       "\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\*.c",
       "Scanning: D:\\Src\\Lib\\..\\.\\.\\.\\.\\.\\.\\.\\."
       "\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\....\\.\\.\n"
       "\\.\\.\\.\\*.c\n"
       " Found:  1 files, 0 dirs;           2049 B   (2.0 kB)   0.00 MB\n"
       "  CD Clusters (2048):  2 =>         4096 B   (4.0 kB)   0.00 MB\n"},
  };
  for (const PlainCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Keys from a file, not a pipe: a pipe's writer may not have written yet when the scan of
    // this small tree is already over.
    std::string keys = ShellQuoted(tree.Host("keys"));
    std::string command = "printf " + ShellQuoted(c.stdin_bytes) + " > " + keys +
                          " && VORN_DRIVE_D=" + ShellQuoted(tree.Root()) + " " +
                          ShellQuoted(Binary()) + " " + ShellQuoted(c.param) + " < " + keys;
    ShellRun run = RunShell(command);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_EQ(run.out.rfind(kBanner, 0), 0u) << run.out;
    size_t title = run.out.find('\n') + 1;
    EXPECT_EQ(run.out.substr(title), std::string(kTitle) + c.rest);
  }
}

// "/" separates a path as "\\" does, also at its end, which asks for the subdirectories. The tree
// holds a file of one name twice, one level apart, so that a count of the wrong level shows.
TEST(DendrowBinary, ASlashSeparatesAsABackslashDoes) {
  TempDir tree;
  tree.File("small/f1.dat", 4096);
  tree.File("f1.dat", 5000000, true);
  const char* const whole = " Found:  2 files, 1 dirs;        5004096 B";
  const char* const small = " Found:  1 files, 0 dirs;           4096 B";
  struct Case {
    const char* param;
    const char* heading;
    const char* found;
  } cases[] = {
      {"./", "Scanning: ./ and SubDirectories", whole},
      {".\\", "Scanning: .\\ and SubDirectories", whole},
      {"small/", "Scanning: small/ and SubDirectories", small},
      {"D:/small/", "Scanning: D:/small/ and SubDirectories", small},
      {"D:/", "Scanning: D:/ and SubDirectories", whole},
      {"small/f1.dat", "Scanning: small/f1.dat\n", small},
      {"D:/small/*.*", "Scanning: D:/small/*.*\n", small},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param);
    ShellRun run =
        RunShell("cd " + ShellQuoted(tree.Root()) + " && VORN_DRIVE_D=" + ShellQuoted(tree.Root()) +
                 " " + ShellQuoted(Binary()) + " " + ShellQuoted(c.param) + " </dev/null");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.out.find(c.heading), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.found), std::string::npos) << run.out;
  }
}

// Standard output a pipe whose reader has already gone: the screen's lines are dropped and the
// run still ends as it should, with exit code 0, not killed by the broken pipe.
TEST(DendrowBinary, OutputToAClosedPipeStillEndsWith0) {
  TempDir tree;
  tree.File("a", 10);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  std::string drive = "VORN_DRIVE_D=" + tree.Root();
  std::string binary = Binary();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGPIPE, SIG_DFL);  // as a shell starts it, whatever this test process does
    dup2(ends[1], STDOUT_FILENO);
    putenv(drive.data());
    execl(binary.c_str(), binary.c_str(), "D:\\", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_FALSE(WIFSIGNALED(status)) << "signal " << WTERMSIG(status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

std::string LineWith(const std::string& text, const std::string& part, int offset = 0) {
  std::istringstream lines(text);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].find(part) != std::string::npos) {
      size_t j = i + offset;
      return j < all.size() ? all[j] : "";
    }
  }
  return "";
}

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// With few files that may be open, reading ahead must leave the walk the descriptors it needs:
// the totals are those of a run without the limit.
TEST(DendrowBinary, FewOpenFilesGiveTheSameTotals) {
  TempDir tree;
  for (int d = 0; d < 40; ++d) {
    std::string dir = "D" + std::to_string(d);
    tree.Dir(dir);
    for (int s = 0; s < 5; ++s) {
      tree.Dir(dir + "/S" + std::to_string(s));
      for (int f = 0; f < 3; ++f)
        tree.File(dir + "/S" + std::to_string(s) + "/f" + std::to_string(f), f);
    }
  }
  std::string run =
      "cd " + ShellQuoted(tree.Root()) + " && " + ShellQuoted(Binary()) + " </dev/null";
  ShellRun free = RunShell(run);
  ShellRun limited = RunShell("ulimit -n 40; " + run);
  ASSERT_EQ(free.exit_code, 0);
  EXPECT_NE(free.out.find(" Found: 600 files, 240 dirs;"), std::string::npos) << free.out;
  EXPECT_EQ(limited.exit_code, 0);
  EXPECT_EQ(limited.out, free.out);
}

// A limit on open files set before dendrow starts, lower than the tree is deep: the levels that
// wait give their directories' handles back, read on into memory, and the totals are those of
// a run without the limit, down to the lowest limit at which the program starts at all.
TEST(DendrowBinary, TreesDeeperThanTheOpenFileLimitGiveTheSameTotals) {
  if (kSanitizedBuild) {
    GTEST_SKIP() << "the sanitizers' runtime needs file handles of its own at any moment, and a "
                    "walk deeper than the limit takes every handle the limit leaves";
  }
  struct Case {
    int levels;
    int files;  // in each level
    const char* found;
  };
  const Case cases[] = {{40, 1, " Found: 40 files, 40 dirs;"},
                        {100, 3, " Found: 300 files, 100 dirs;"}};
  for (const Case& c : cases) {
    TempDir tree;
    tree.Chain("deep", c.levels, c.files);
    std::string run =
        "cd " + ShellQuoted(tree.Root()) + " && exec " + ShellQuoted(Binary()) + " 'deep\\'";
    ShellRun free = RunShell(run + " </dev/null");
    ASSERT_EQ(free.exit_code, 0);
    ASSERT_NE(free.out.find(c.found), std::string::npos) << free.out;
    for (int limit : {4, 5, 6, 8, 12, 16, 20, 32, 64}) {
      SCOPED_TRACE(testing::Message() << c.levels << " levels, ulimit -n " << limit);
      ShellRun limited = RunShellLimited(run, RLIMIT_NOFILE, limit);
      EXPECT_EQ(limited.exit_code, 0);
      EXPECT_EQ(limited.out, free.out);
    }
  }
}

// A limit on address space set before dendrow starts: reading ahead starts as many threads as
// the limit leaves room for, each with a small stack and, under a tight limit, no malloc arena
// of its own; a thread that cannot start is left out. The scan needs a few MB by itself: from
// 8 MB on, every run ends with the totals of a run without the limit.
TEST(DendrowBinary, TightMemoryLimitsGiveTheSameTotals) {
  if (kSanitizedBuild) {
    GTEST_SKIP() << "the sanitizers' runtime reserves terabytes of address space";
  }
  TempDir tree;
  for (int d = 0; d < 30; ++d) {
    for (int f = 0; f < 60; ++f) {
      tree.File("D" + std::to_string(d) + "/S" + std::to_string(f % 3) + "/f" + std::to_string(f),
                f * 1000, true);
    }
  }
  tree.AgeDirectories();
  std::string run = "cd " + ShellQuoted(tree.Root()) + " && exec " + ShellQuoted(Binary());
  ShellRun free = RunShell(run + " </dev/null");
  ASSERT_EQ(free.exit_code, 0);
  ASSERT_NE(free.out.find(" Found: 1800 files, 120 dirs;"), std::string::npos) << free.out;
  for (int kib : {8000, 12000, 20000, 30000, 40000, 60000, 100000, 160000, 200000, 300000}) {
    SCOPED_TRACE(testing::Message() << "ulimit -v " << kib);
    for (int again = 0; again < 3; ++again) {
      ShellRun limited = RunShellLimited(run, RLIMIT_AS, uint64_t{1024} * kib);
      EXPECT_EQ(limited.exit_code, 0);
      EXPECT_EQ(limited.out, free.out);
    }
  }
}

// Only a byte total that would pass the largest 64-bit value stops the scan with error 2. A
// tmpfs, mounted in a private mount namespace, holds files large enough: in "exact" their sizes
// add up to that value, in "past" to one byte more. Figures that do not fit in a line of 79
// columns even with single blanks between them go on, whole, in the next row at column 34.
TEST(DendrowBinary, OnlyATotalPastTheLargest64BitValueOverflows) {
  std::string why_not;
  if (!CanMakeMountNamespace(&why_not)) GTEST_SKIP() << why_not;
  TempDir tree;
  tree.Dir("big");
  std::string dendrow = ShellQuoted(Binary());
  ShellRun run = RunInMountNamespace(
      "cd " + ShellQuoted(tree.Root()) +
      " && { mount -t tmpfs vorn-test big || { echo 'cannot mount a tmpfs'; exit 77; }; }"
      " && mkdir big/exact big/past"
      " && truncate -s 4611686018427387904 big/exact/a && truncate -s 4611686018427387903 "
      "big/exact/b"
      " && truncate -s 9223372036854775807 big/past/c && truncate -s 1 big/past/d"
      " && " +
      dendrow + " 'big\\exact\\' </dev/null && " + dendrow + " 'big\\past\\' </dev/null");
  if (run.exit_code == kCannotMount) GTEST_SKIP() << run.out;
  ASSERT_EQ(run.exit_code, 0) << run.out;
  EXPECT_NE(run.out.find(
                "Scanning: big\\exact\\ and SubDirectories\n"
                " Found:  2 files, 0 dirs; 9223372036854775807 B (9007199254740992.0 kB)\n"
                "                                 8796093022208.00 MB\n"
                "  CD Clusters (2048): 4503599627370496 => 9223372036854775808 B\n"
                "                                 (9007199254740992.0 kB) 8796093022208.00 MB\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Scanning: big\\past\\ and SubDirectories\n"
                         " Interrupted. Error 2 occured: TotalSize overflow\n"),
            std::string::npos)
      << run.out;
}

// A kernel file system met below the starting directory (proc, sysfs) is counted as a
// directory and not entered; a tmpfs is walked as any directory; a scan that starts inside proc
// walks it.
TEST(DendrowBinary, KernelFileSystemsBelowTheStartAreCountedNotEntered) {
  std::string why_not;
  if (!CanMakeMountNamespace(&why_not)) GTEST_SKIP() << why_not;
  TempDir tree;
  std::string dendrow = "timeout 60 " + ShellQuoted(Binary());
  ShellRun run =
      RunInMountNamespace("cd " + ShellQuoted(tree.Root()) + " && " +
                          KernelMountsScript(dendrow + " 't\\' </dev/null > before.txt",
                                             dendrow + " 't\\' </dev/null > after.txt && " +
                                                 dendrow + " 't\\proc\\' </dev/null > inside.txt"));
  if (run.exit_code == kCannotMount) GTEST_SKIP() << run.out;
  ASSERT_EQ(run.exit_code, 0) << run.out;
  const char* totals = "  CD Clusters (2048):  2 =>         4096 B   (4.0 kB)   0.00 MB\n";
  EXPECT_NE(
      tree.Content("before.txt")
          .find(std::string(" Found:  2 files, 2 dirs;              5 B   (0.0 kB)   0.00 MB\n") +
                totals),
      std::string::npos)
      << tree.Content("before.txt");
  EXPECT_NE(
      tree.Content("after.txt")
          .find(std::string(" Found:  2 files, 4 dirs;              5 B   (0.0 kB)   0.00 MB\n") +
                totals),
      std::string::npos)
      << tree.Content("after.txt");
  std::string inside = tree.Content("inside.txt");
  size_t found = inside.find(" Found: ");
  ASSERT_NE(found, std::string::npos) << inside;
  EXPECT_GT(std::stoul(inside.substr(found + 8)), 100u) << inside;
}

// The keys are typed before dendrow starts: the pane's shell waits, with the terminal's input
// kept (its echo, Esc as ^[, shows that the keys have arrived), until the test tells it to go, and
// dendrow takes the waiting keys when it switches the terminal to raw input. Each key other than
// Esc costs the scan a pause of 99 ms, so the frame stays up for kHeldKeys such pauses whatever the
// machine's speed, and the Esc after them is certain to meet the scan. Esc Esc, because a lone
// Esc becomes a key only after a pause with no further byte, which the scan may not wait for.
TEST(DendrowTerminal, FrameWhileScanningEscStopsTerminalRestored) {
  if (system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  constexpr int kHeldKeys = 40;
  TempDir tree;
  for (int d = 0; d < 100; ++d) {
    std::string dir = "D" + std::to_string(d);
    tree.Dir(dir);
    for (int f = 0; f < 200; ++f) tree.File(dir + "/f" + std::to_string(f), f);
  }
  std::string root = ShellQuoted(tree.Root());
  std::string script = "cd " + root +
                       "; stty echoctl; stty -g > .before; until [ -e .go ]; do sleep 0.01; done;" +
                       " VORN_DRIVE_D=" + root + " " + ShellQuoted(Binary()) +
                       " 'D:\\'; stty -g > .after; " + TmuxPane::EndMark() + "; exec sleep 60";
  TmuxPane tmux(tree.Root(), script, 100, 30);
  ASSERT_TRUE(tmux.Started());
  ASSERT_TRUE(WaitFor([&] { return access(tree.Host(".before").c_str(), F_OK) == 0; }));
  std::string held(kHeldKeys, 'x');
  tmux.Text(held);
  tmux.Keys("Escape Escape");
  ASSERT_TRUE(tmux.Shows(held + "^[^[")) << tmux.Capture();
  tree.Write(".go", "");

  std::string pane;
  bool framed = WaitFor([&] {
    pane = tmux.Capture();
    return !LineWith(pane, "\xE2\x95\x94\xE2\x95\x90 Scanning... \xE2\x95\x90").empty();
  });
  ASSERT_TRUE(framed) << pane;
  std::string top = LineWith(pane, " Scanning... ");
  EXPECT_EQ(top.rfind("\xE2\x95\x94\xE2\x95\x90 Scanning... \xE2\x95\x90", 0), 0u) << pane;
  std::string middle = LineWith(pane, " Scanning... ", 1);
  EXPECT_EQ(middle.rfind("\xE2\x95\x91 D:\\", 0), 0u) << pane;
  EXPECT_NE(middle.find("Files/Dirs: "), std::string::npos) << pane;
  EXPECT_EQ(LineWith(pane, " Scanning... ", 2).rfind("\xE2\x95\x9A\xE2\x95\x90", 0), 0u) << pane;
  EXPECT_NE(LineWith(pane, "Scanning: D:\\ and SubDirectories", -2).find(kBanner),
            std::string::npos)
      << pane;

  ASSERT_TRUE(tmux.Ended()) << tmux.Capture();
  pane = tmux.Capture();
  EXPECT_EQ(LineWith(pane, "Scanning: D:\\ and SubDirectories", 1),
            " Interrupted. Error 1 occured: ESC pressed")
      << pane;
  EXPECT_EQ(pane.find(" Scanning... "), std::string::npos) << pane;
  EXPECT_EQ(FileText(tree.Host(".after")), FileText(tree.Host(".before")));
  EXPECT_EQ(tmux.Format("#{cursor_flag}"), "1");
}

}  // namespace
}  // namespace vorn
