// The real brenik binary: once through a pipe (plain mode) with a protocol file checked line by
// line, once in a terminal under tmux, and ended from outside at its credits in both.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <vector>

#include "engine/testing/mount_namespace.h"
#include "engine/testing/programs.h"
#include "engine/testing/sanitized.h"
#include "engine/testing/shell.h"
#include "engine/testing/tmux_pane.h"
#include "engine/testing/wait_for.h"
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

// "/" separates a path as "\\" does, for the test directory and the files opened in it; a
// parameter that begins with "/" is still a switch. The tree holds a file of one name twice,
// one level apart and of different sizes, so that a file read from the wrong level shows.
TEST_F(Binary, ASlashSeparatesAsABackslashDoes) {
  MakeFile("small/f1.dat", 4096);
  temp_.File("data/f1.dat", 5000000, true);
  const std::string small = " Tested 1 files. Error files: 0\n  4096 bytes read in less than";
  const std::string whole = " Tested 2 files. Error files: 0\n  5004096 bytes read in less than";
  struct Case {
    std::string params;
    std::string summary;
  } cases[] = {
      {"small/f1.dat", small},     {"D:/small/f1.dat", small}, {"d:/small/", small},
      {"'\\small/f1.dat'", small}, {"small/f1.dat /d", small}, {"./ /d", whole},
      {"-d D:/", whole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    ShellRun run = RunShell("cd " + data_ + " && VORN_TICK=0 VORN_DRIVE_C=" + data_ +
                            " VORN_DRIVE_D=" + data_ + " " + ::vorn::Binary() + " " + c.params +
                            " </dev/null");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.out.find(c.summary), std::string::npos) << run.out;
  }
}

// The directory typed is the one tested, where another one's name differs from it only in
// letter case; the protocol names it upper-cased.
TEST_F(Binary, TheDirectoryTypedIsTestedWhereAnotherDiffersOnlyInCase) {
  temp_.Write("data/data/lower.txt", "lower\n");
  temp_.Write("data/DATA/upper.txt", "UPPER\n");
  for (const char* typed : {"data", "DATA"}) {
    SCOPED_TRACE(typed);
    ShellRun run = RunShell("cd " + data_ + " && " + ::vorn::Binary() + " '" + typed +
                            "\\' /f </dev/null && cat Brenik.Txt");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.out.find(" Tested 1 files. Error files: 0\n  6 bytes read"), std::string::npos)
        << run.out;
    const std::string name = std::string(typed) == "data" ? "lower.txt" : "upper.txt";
    EXPECT_NE(run.out.find("Test *.* in DATA\\ directory\r\n\r\n   " + name + "   O.K.\r\n"),
              std::string::npos)
        << run.out;
  }
}

// A directory too deep for its listing's pattern to fit in 255 characters brings up the read
// error dialog with the search's code, 3; in plain mode standard error says which directory,
// and keys answer the dialog: the first retries (the dialog comes again), the second gives up,
// and the walk goes on. The keys are written only once the dialog has been said, into a pipe,
// so that no poll of the pre-scan takes them.
TEST_F(Binary, PlainModeReadErrorDialogForADirectoryTooDeepIsAnswered) {
  std::string deep;
  for (int k = 1; k <= 40; ++k) deep += "directory_" + std::to_string(k) + "/";
  MakeFile("deep2/" + deep + "f.txt", 10);
  MakeFile("deep2/top.txt", 10);
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  std::string binary = ProgramPath("brenik");
  std::string err = work_ + "/err.txt";
  pid_t pid = fork();
  if (pid == 0) {
    dup2(keys[0], 0);
    close(keys[1]);
    int out = open((work_ + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int errors = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(errors, 2);
    if (chdir(data_.c_str()) != 0) _exit(126);
    execl(binary.c_str(), binary.c_str(), "deep2\\", "/d", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(keys[0]);
  // A key written just as brenik ends must fail the test, not end it.
  struct sigaction ignore = {}, before = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &before);
  int status = 0;
  bool ended = false;
  // Until standard error has `lines` lines, or brenik has ended.
  auto said = [&](size_t lines) {
    return WaitFor([&] {
      if (!ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
      std::string text = ReadAll(err);
      return ended || static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines;
    });
  };
  bool answered = false;
  if (said(1) && !ended && write(keys[1], "r", 1) == 1 && said(2) && !ended) {
    answered = write(keys[1], "\x1b", 1) == 1;
  }
  close(keys[1]);
  sigaction(SIGPIPE, &before, nullptr);
  if (!answered && !ended) kill(pid, SIGKILL);
  if (!ended) waitpid(pid, &status, 0);
  EXPECT_TRUE(answered) << "brenik ended or went on without the dialog's two keys: " << ReadAll(err)
                        << ReadAll(work_ + "/out.txt");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string twenty;
  for (int k = 1; k <= 20; ++k) twenty += "directory_" + std::to_string(k) + "\\";
  const std::string line = "brenik: cannot list deep2\\" + twenty + ": Path Not Found (error 3)\n";
  EXPECT_EQ(ReadAll(err), line + line);
  EXPECT_NE(ReadAll(work_ + "/out.txt").find(" Tested 1 files. Error files: 0\n"),
            std::string::npos)
      << ReadAll(work_ + "/out.txt");
}

// A protocol that cannot be created, in plain mode: the dialog's question is answered by the
// end of standard input (Esc cancels the run), and standard error says why.
TEST_F(Binary, PlainModeSaysWhyTheProtocolCannotBeWritten) {
  MakeFile("A.DAT", 10);
  std::filesystem::create_directory(work_ + "/Brenik.Txt");  // no file can be made of that name
  ShellRun run = RunShell("cd " + work_ + " && VORN_DRIVE_D=" + data_ + " " + ::vorn::Binary() +
                          " 'D:\\' /f </dev/null 2>err.txt");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.out.find(" Tested 0 files. Error files: 0; Esc Pressed."), std::string::npos)
      << run.out;
  EXPECT_EQ(ReadAll(work_ + "/err.txt"),
            "brenik: cannot write the protocol file Brenik.Txt: Access Denied (?read-only) "
            "(error 5)\n");
}

// A limit on open files set before brenik starts, lower than the tree is deep: the pre-scan, the
// walk's levels and the directory whose files are read give back the handles of the
// directories that wait, and every file is tested, with and without the protocol file open.
// The lowest limit at which brenik starts at all, 4, leaves one handle, which the protocol file
// takes for the whole run.
TEST_F(Binary, TreesDeeperThanTheOpenFileLimitAreTestedWhole) {
  if (kSanitizedBuild) {
    GTEST_SKIP() << "the sanitizers' runtime needs file handles of its own at any moment, and a "
                    "walk deeper than the limit takes every handle the limit leaves";
  }
  struct Case {
    int levels;
    int files;  // in each level
    const char* tested;
  };
  const Case cases[] = {{40, 1, " Tested 40 files. Error files: 0\n  40 bytes read"},
                        {100, 3, " Tested 300 files. Error files: 0\n  300 bytes read"}};
  for (const Case& c : cases) {
    ClearData();
    temp_.Chain("data/deep", c.levels, c.files);
    for (const char* protocol : {"", " /f"}) {
      for (int limit : {4, 5, 6, 8, 12, 16, 20, 32}) {
        if (*protocol && limit == 4) continue;
        SCOPED_TRACE(testing::Message()
                     << c.levels << " levels" << protocol << ", ulimit -n " << limit);
        ShellRun run =
            RunShellLimited("cd " + work_ + " && VORN_TICK=0 VORN_DRIVE_D=" + data_ + " exec " +
                                ::vorn::Binary() + " 'D:\\deep\\' /d" + protocol,
                            RLIMIT_NOFILE, limit);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_NE(run.out.find(c.tested), std::string::npos) << run.out;
        if (*protocol) {
          std::vector<std::string> lines = ProtocolLines();
          EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                  [](const std::string& l) { return l.find(" O.K.") != l.npos; }),
                    c.levels * c.files);
        }
      }
    }
  }
}

// A limit on address space set before brenik starts: the pre-scan reads ahead with as many
// threads as the limit leaves room for, none if need be, and every file is tested.
TEST_F(Binary, TightMemoryLimitsTestEveryFile) {
  if (kSanitizedBuild) {
    GTEST_SKIP() << "the sanitizers' runtime reserves terabytes of address space";
  }
  for (int d = 0; d < 10; ++d) {
    for (int f = 0; f < 20; ++f) MakeFile("bt/D" + std::to_string(d) + "/f" + std::to_string(f), f);
  }
  temp_.AgeDirectories();
  for (int kib : {12000, 20000, 30000, 40000, 60000, 100000, 200000, 300000}) {
    SCOPED_TRACE(testing::Message() << "ulimit -v " << kib);
    ShellRun run = RunShellLimited("cd " + work_ + " && VORN_TICK=0 VORN_DRIVE_D=" + data_ +
                                       " exec " + ::vorn::Binary() + " 'D:\\bt\\*.*' /d",
                                   RLIMIT_AS, uint64_t{1024} * kib);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.out.find(" Tested 200 files. Error files: 0\n  1900 bytes read"),
              std::string::npos)
        << run.out;
  }
}

// A kernel file system met below the test directory (proc, sysfs) is not walked: the files
// tested with /d are those of the same tree without the mounts; a tmpfs is tested as any
// directory.
TEST_F(Binary, KernelFileSystemsBelowTheTestDirectoryAreNotTested) {
  std::string why_not;
  if (!CanMakeMountNamespace(&why_not)) GTEST_SKIP() << why_not;
  std::string brenik = "VORN_TICK=0 timeout 60 " + ::vorn::Binary() + " 't\\' /d /f </dev/null";
  ShellRun run =
      RunInMountNamespace("cd " + work_ + " && " +
                          KernelMountsScript(brenik + " > before.txt && mv Brenik.Txt before.Txt",
                                             brenik + " > after.txt"));
  if (run.exit_code == kCannotMount) GTEST_SKIP() << run.out;
  ASSERT_EQ(run.exit_code, 0) << run.out;
  std::vector<std::string> after = ProtocolLines();
  std::rename((work_ + "/before.Txt").c_str(), (work_ + "/Brenik.Txt").c_str());
  std::vector<std::string> before = ProtocolLines();
  EXPECT_EQ(after, before);
  EXPECT_EQ(std::count(after.begin(), after.end(), "           f   O.K."), 1);
  EXPECT_EQ(std::count(after.begin(), after.end(), "           g   O.K."), 1);
  EXPECT_EQ(after.back(), "Tested 2 files. Error files: 0");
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

// Standard output a pipe or a file while the keys come from a terminal (as under watch, or with
// the output redirected): brenik does not wait at the credits, which nobody sees, and asks its
// two questions on standard error, where the terminal shows them. The first is answered by a
// line typed in the terminal's own line mode, with its echo and editing (a character typed and
// rubbed out); Enter answers the second, a key, yes.
TEST_F(Binary, PlainModeFromATerminalAsksOnStandardErrorAndDoesNotWaitAtTheCredits) {
  if (std::system("command -v tmux > /dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  MakeFile("S/B.DAT", 300);
  MakeFile("A.DAT", 200);
  std::string run = "VORN_TICK=0 VORN_DRIVE_D=" + data_ + " " + ::vorn::Binary();
  TmuxPane tmux(temp_.Root(),
                "cd " + work_ + " && " + run + " 'D:\\' | cat; echo rc=$?; " + run +
                    " > out.txt; echo rc=$?; " + TmuxPane::EndMark() + "; exec sleep 60",
                100, 30);
  ASSERT_TRUE(tmux.Started());
  ASSERT_TRUE(tmux.Shows("What to test... [Enter = All]")) << tmux.Capture();
  std::string screen = tmux.Capture();
  EXPECT_NE(screen.find(" Tested 1 files. Error files: 0\n  200 bytes read"), std::string::npos)
      << screen;
  tmux.Text("D:\\x");
  tmux.Keys("BSpace Enter");
  ASSERT_TRUE(tmux.Shows("Test Subdirectories too? [Enter = Yes]")) << tmux.Capture();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.Ended()) << tmux.Capture();
  screen = tmux.Capture();
  EXPECT_NE(screen.find("What to test... [Enter = All] D:\\\n"
                        "Test Subdirectories too? [Enter = Yes]\nrc=0"),
            std::string::npos)
      << screen;
  std::string out = ReadAll(work_ + "/out.txt");
  EXPECT_NE(out.find(" Tested 2 files. Error files: 0\n  500 bytes read"), std::string::npos)
      << out;
}

// Whether the main thread of process `pid` (a number in a file's text) sleeps reading a pipe:
// a block read that a fault rule holds.
bool InPipeRead(const std::string& pid) {
  std::string wchan = ReadAll("/proc/" + pid + "/wchan");
  return wchan.find("pipe_read") != std::string::npos || wchan == "pipe_wait";
}

// Plain mode with the keys typed on a terminal: they reach brenik as they are typed, as in a
// terminal, without Enter and without an echo. Space while a block read waits (a fault rule
// holds it until a key) skips the rest of that file; Esc pauses, its question going to standard
// error and its line ending once a key answers it, and Esc again cancels the run. The
// terminal's settings are as before.
TEST_F(Binary, PlainModeFromATerminalKeysComeAsTheyAreTyped) {
  if (std::system("command -v tmux > /dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  MakeFile("A.DAT", 300000);
  const std::string pause = "Press Esc once more to Cancel testing. Any other key to Continue";
  struct Case {
    const char* what;
    std::vector<const char*> keys;  // each typed once the pane shows what the one before asks
    std::string pane;               // what the pane shows after them
    const char* summary;
  } cases[] = {
      {"Space", {"Space"}, "", " Tested 1 files. Error files: 0; Aborted: 1\n"},
      {"Esc, then Esc", {"Escape", "Escape"}, pause + "\n",
       " Tested 1 files. Error files: 0; Aborted: 1; Esc Pressed.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(work_ + "/pid.txt");
    std::filesystem::remove(work_ + "/rc.txt");
    const std::string run = TmuxPane::WriteScript(
        work_, {.command = "VORN_TICK=0 VORN_FAULTS=hold:A.DAT:0:1 VORN_DRIVE_D=" + data_ +
                           " sh -c 'echo $$ > pid.txt; exec \"$0\" \"$@\"' " +
                           ::vorn::Binary() + " 'D:\\' | cat > out.txt",
                .status = "${PIPESTATUS[0]}"});
    TmuxPane tmux(temp_.Root(), run, 100, 30);
    ASSERT_TRUE(tmux.Started());
    std::string pid;
    ASSERT_TRUE(WaitFor([&] {
      pid = ReadAll(work_ + "/pid.txt");
      if (pid.empty() || pid.back() != '\n') return false;
      pid.pop_back();
      return InPipeRead(pid);
    })) << "the first block read of A.DAT was not held";
    tmux.Keys(c.keys[0]);
    if (c.keys.size() > 1) {
      ASSERT_TRUE(tmux.Shows(pause)) << tmux.Capture();
      tmux.Keys(c.keys[1]);
    }
    ASSERT_TRUE(tmux.Ended()) << tmux.Capture();
    EXPECT_EQ(ReadAll(work_ + "/rc.txt"), "0\n");
    std::string shown = tmux.Capture();
    while (!shown.empty() && shown.back() == '\n') shown.pop_back();
    EXPECT_EQ(shown + (shown.empty() ? "" : "\n"), c.pane);
    std::string out = ReadAll(work_ + "/out.txt");
    EXPECT_NE(out.find(c.summary), std::string::npos) << out;
    EXPECT_EQ(ReadAll(work_ + "/stty-after.txt"), ReadAll(work_ + "/stty-before.txt"));
  }
}

// VORN_TIMING=fine on the real clock, in a terminal: files that are read in far less than a
// second (from the page cache) each get a rate, and so do the totals row and the summary.
TEST_F(Binary, FineTimingGivesEveryFileARate) {
  if (std::system("command -v tmux > /dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  for (const char* name : {"A.DAT", "B.DAT", "C.DAT"}) MakeFile(name, 8 << 20);
  TmuxPane tmux(temp_.Root(),
                "cd " + work_ + " && VORN_TIMING=fine VORN_CACHE=keep VORN_DRIVE_D=" + data_ + " " +
                    ::vorn::Binary() + " 'D:\\'; echo rc=$?; " + TmuxPane::EndMark() +
                    "; exec sleep 60",
                100, 30);
  ASSERT_TRUE(tmux.Started());
  ASSERT_TRUE(tmux.Shows("Thank you!")) << tmux.Capture();
  std::vector<std::string> rows;
  std::stringstream pane(tmux.Capture());
  // The rows by column: the frame's left border, three bytes of UTF-8, counted as one.
  for (std::string line; std::getline(pane, line);) {
    if (line.rfind("\u2551", 0) == 0) line.replace(0, 3, "|");
    rows.push_back(line + std::string(100, ' '));
  }
  ASSERT_GE(rows.size(), 8u);
  const std::regex rate(" *[0-9]+\\.[0-9]{3}\\*? *");
  for (int row = 5; row <= 7; ++row) {
    SCOPED_TRACE(rows[row - 1]);
    EXPECT_EQ(rows[row - 1].substr(4, 4), ".DAT");
    EXPECT_TRUE(std::regex_match(rows[row - 1].substr(51, 12), rate));
    EXPECT_EQ(rows[row - 1].substr(67, 6), "  O.K.");
  }
  EXPECT_TRUE(std::regex_match(rows[2].substr(51, 12), std::regex(" *[0-9]+\\.[0-9]{2} *")))
      << rows[2];
  tmux.Keys("q");
  ASSERT_TRUE(tmux.Ended()) << tmux.Capture();
  std::string screen = tmux.Capture();
  EXPECT_NE(screen.find("  Xfer Index = "), std::string::npos) << screen;
  EXPECT_NE(screen.find("   MaXfer Ix = "), std::string::npos) << screen;
  EXPECT_NE(screen.find("rc=0"), std::string::npos) << screen;
}

// Ended from outside while it waits at its credits, in a terminal: the protocol holds its header
// and the line of every file tested (no footer is made up), and the terminal is given back.
TEST_F(Binary, EndedFromOutsideTheProtocolKeepsItsLinesAndTheTerminalComesBack) {
  if (std::system("command -v tmux > /dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  MakeFile("A.DAT", 204800);
  MakeFile("B.DAT", 1000);
  struct Case {
    const char* how;  // keys typed, or a signal's name for kill
    bool keys;
    const char* rc;
  } cases[] = {{"C-c", true, "130"}, {"TERM", false, "143"}, {"USR1", false, "138"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    std::remove((work_ + "/Brenik.Txt").c_str());
    std::remove((work_ + "/rc.txt").c_str());
    std::ofstream(work_ + "/run.sh")
        << "cd " << work_ << "\n"
        << "trap 'echo interrupted' INT\n"
        << "VORN_TICK=200 VORN_DRIVE_D=" << data_
        << " sh -c 'echo $$ > pid.txt; exec \"$0\" \"$@\"' " << ::vorn::Binary() << " 'D:\\' /f\n"
        << "echo $? > rc.txt\n"
        << "stty -a > stty.txt\n"
        << TmuxPane::EndMark() << "\n"
        << "exec sleep 60\n";
    // A server of its own for each case: the last one may still be going away.
    std::string pane_dir = temp_.Host(std::string("pane-") + c.how);
    std::filesystem::create_directories(pane_dir);
    TmuxPane tmux(pane_dir, "sh " + work_ + "/run.sh", 100, 30);
    ASSERT_TRUE(tmux.Started());
    ASSERT_TRUE(tmux.Shows("Thank you!")) << tmux.Capture();
    if (c.keys) {
      tmux.Keys(c.how);
    } else {
      std::system(("kill -" + std::string(c.how) + " $(cat " + work_ + "/pid.txt)").c_str());
    }
    ASSERT_TRUE(tmux.Ended()) << tmux.Capture();
    EXPECT_EQ(ReadAll(work_ + "/rc.txt"), std::string(c.rc) + "\n");
    std::vector<std::string> lines = ProtocolLines();
    ASSERT_GE(lines.size(), 3u);
    std::sort(lines.begin() + 3, lines.end());  // the files in the host's order
    EXPECT_EQ(lines, (std::vector<std::string>{"The Vorn Brenik v1.08f... Error Listing...",
                                               "Test *.* in D:\\ directory", "",
                                               "       A.DAT   O.K.", "       B.DAT   O.K."}));
    std::string stty = ReadAll(work_ + "/stty.txt");
    EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
    EXPECT_EQ(stty.find("-echo "), std::string::npos) << stty;
    EXPECT_EQ(tmux.Format("#{cursor_flag}"), "1");
  }
}

// The line of the progress panel that holds the bytes read and the percentage, as the pane
// shows it ("" until it shows one).
std::string CounterLine(const TmuxPane& tmux) {
  std::stringstream screen(tmux.Capture());
  for (std::string line; std::getline(screen, line);) {
    if (line.find("%") != std::string::npos && line.find(",") != std::string::npos) return line;
  }
  return "";
}

// SIGALRM ends brenik in a terminal as every ending signal does (the terminal's drawing takes
// no signal), while the screen goes on being drawn as it reads: its counters move in the pane;
// also under an address-space limit far below what a thread's usual stack takes. A sparse file
// of a terabyte, read through the cache, lasts far longer than the test.
TEST_F(Binary, AlarmSignalEndsTheRunInATerminalWhileTheScreenKeepsBeingDrawn) {
  if (std::system("command -v tmux > /dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  { std::ofstream(data_ + "/HUGE.DAT"); }
  std::filesystem::resize_file(data_ + "/HUGE.DAT", uint64_t{1} << 40);
  std::vector<std::string> limits = {""};
#if defined(__SANITIZE_ADDRESS__)
  std::cout << "the address-sanitizer build reserves terabytes: no run under ulimit -v\n";
#else
  limits.push_back("ulimit -v 16000\n");
#endif
  for (const std::string& limit : limits) {
    SCOPED_TRACE(limit);
    std::remove((work_ + "/rc.txt").c_str());
    const std::string run = TmuxPane::WriteScript(
        work_, {.command = "(" + limit + "VORN_CACHE=keep VORN_DRIVE_D=" + data_ +
                           " sh -c 'echo $$ > pid.txt; exec \"$0\" \"$@\"' " +
                           ::vorn::Binary() + " 'D:\\HUGE.DAT')"});
    std::string pane_dir = temp_.Host(limit.empty() ? "pane" : "pane-limited");
    std::filesystem::create_directories(pane_dir);
    TmuxPane tmux(pane_dir, run, 100, 30);
    ASSERT_TRUE(tmux.Started());
    std::string first;
    ASSERT_TRUE(WaitFor([&] { return !(first = CounterLine(tmux)).empty(); })) << tmux.Capture();
    ASSERT_TRUE(WaitFor([&] {
      std::string now = CounterLine(tmux);
      return !now.empty() && now != first;
    })) << tmux.Capture();
    ASSERT_EQ(std::system(("kill -ALRM $(cat " + work_ + "/pid.txt)").c_str()), 0);
    ASSERT_TRUE(tmux.Ended()) << tmux.Capture();
    EXPECT_EQ(ReadAll(work_ + "/rc.txt"), "142\n");
    EXPECT_EQ(ReadAll(work_ + "/stty-after.txt"), ReadAll(work_ + "/stty-before.txt"));
    EXPECT_EQ(tmux.Format("#{cursor_flag}"), "1");
  }
}

// True once process `pid` sleeps in poll: brenik in plain mode waiting for a key, which it shows
// nowhere until it ends.
bool WaitsForAKey(pid_t pid) {
  return WaitFor([pid] {
    std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
    std::string wchan = ReadAll("/proc/" + std::to_string(pid) + "/wchan");
    size_t state = stat.rfind(") ");
    return state != std::string::npos && stat[state + 2] == 'S' &&
           wchan.find("poll") != std::string::npos;
  });
}

// In plain mode (standard output a file), SIGINT and SIGTERM while the pause dialog waits after
// the last file: the protocol keeps its header and the line of every file tested, and no footer
// is made up. The keys wait in the pipe from the start, so each poll takes the next one: the
// pre-scan's two (one per file), then three per file (after each of its two reads, and after
// it), so that the Esc, the eighth, is taken after the last file.
TEST_F(Binary, PlainModeEndedFromOutsideTheProtocolKeepsItsLines) {
  MakeFile("A.DAT", 1000);
  MakeFile("B.DAT", 1000);
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    std::remove((work_ + "/Brenik.Txt").c_str());
    int keys[2];
    ASSERT_EQ(pipe(keys), 0);
    ASSERT_EQ(write(keys[1], "xxxxxxx\x1b", 8), 8);
    std::string drive = "VORN_DRIVE_D=" + data_;
    std::string binary = ProgramPath("brenik");
    pid_t pid = fork();
    if (pid == 0) {
      dup2(keys[0], 0);
      int out = open((work_ + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      putenv(const_cast<char*>("VORN_TICK=200"));
      putenv(drive.data());
      execl(binary.c_str(), binary.c_str(), "D:\\", "/f", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(keys[0]);
    ASSERT_TRUE(WaitsForAKey(pid));
    EXPECT_EQ(ReadAll(work_ + "/Brenik.Txt"), "");  // still buffered
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    close(keys[1]);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), sig);
    std::vector<std::string> lines = ProtocolLines();
    ASSERT_GE(lines.size(), 3u);
    std::sort(lines.begin() + 3, lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"The Vorn Brenik v1.08f... Error Listing...",
                                               "Test *.* in D:\\ directory", "",
                                               "       A.DAT   O.K.", "       B.DAT   O.K."}));
    // The screen as it stood went to standard output.
    EXPECT_NE(ReadAll(work_ + "/out.txt").find("Press Esc once more to Cancel testing"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace vorn
