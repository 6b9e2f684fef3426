// What the programs say on standard error, each line beginning with the program's name: a path
// that names nothing (the screen and exit code as for any empty scan), and malformed settings.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "engine/testing/programs.h"
#include "engine/testing/sanitized.h"
#include "engine/testing/pty_run.h"
#include "engine/testing/shell.h"
#include "engine/testing/temp_dir.h"
#include "tests/programs/program_run.h"

namespace vorn {
namespace {

const char* const kDendrowZeros =
    " Found:  0 files, 0 dirs;              0 B   (0.0 kB)   0.00 MB\n"
    "  CD Clusters (2048):  0 =>            0 B   (0.0 kB)   0.00 MB\n";
const char* const kBrenikZeros =
    " Tested 0 files. Error files: 0\n"
    "  0 bytes read in less than 1 second.\n";

// The directory the programs run in: a file, an empty directory, a directory with a file, a
// FIFO and a link to that directory.
class PathNotFoundTest : public testing::Test {
 protected:
  PathNotFoundTest() {
    dir_.File("afile.txt", 3);
    dir_.Dir("empty");
    dir_.File("sub/inner.txt", 5);
    if (mkfifo(dir_.Host("fifo").c_str(), 0644) != 0 ||
        symlink("sub", dir_.Host("sublink").c_str()) != 0) {
      ADD_FAILURE() << "cannot make the FIFO and the link";
    }
  }
  TempDir dir_;
};

TEST_F(PathNotFoundTest, OneLineOnStandardErrorWhenThePathNamesNothing) {
  struct Case {
    const char* program;
    const char* param;     // as typed
    const char* switches;  // after it
    const char* err;       // standard error
  } cases[] = {
      // The starting directory does not exist, or is no directory.
      {"dendrow", "src\\", "", "dendrow: src\\: path not found\n"},
      {"dendrow", "src\\*.cpp", "", "dendrow: src\\*.cpp: path not found\n"},
      {"dendrow", "afile.txt\\", "", "dendrow: afile.txt\\: path not found\n"},
      {"dendrow", "Q:\\", "", "dendrow: Q:\\: path not found\n"},
      {"dendrow", "caf\xC3\xA9\\", "", "dendrow: caf\xC3\xA9\\: path not found\n"},
      {"brenik", "src\\", "", "brenik: src\\: path not found\n"},
      // With /d the listing of the starting directory fails first, as any listing can: its
      // dialog, answered by the end of standard input, is said too.
      {"brenik", "src\\*.txt", "/d",
       "brenik: cannot list src\\: Path Not Found (error 3)\nbrenik: src\\*.txt: path not found\n"},
      // A name without wildcards that names no entry.
      {"dendrow", "src", "", "dendrow: src: path not found\n"},
      {"dendrow", "sub\\missing.txt", "", "dendrow: sub\\missing.txt: path not found\n"},
      {"brenik", "nonexist.txt", "", "brenik: nonexist.txt: path not found\n"},
      {"brenik", "nonexist.txt", "/d", "brenik: nonexist.txt: path not found\n"},
      // Names that name something, and wildcards that match nothing in a directory that exists.
      {"dendrow", "*.xyz", "", ""},
      {"dendrow", "empty\\", "", ""},
      {"dendrow", "empty\\*.*", "", ""},
      {"brenik", "*.xyz", "", ""},
      {"brenik", "empty\\", "", ""},
      {"brenik", "sub", "", ""},  // a directory as a file name: tests nothing, but it is there
      // Names the host has that no listing returns, so that nothing is counted or tested.
      {"dendrow", "fifo", "", ""},
      {"brenik", "fifo", "", ""},
      {"dendrow", "sublink", "", ""},
      {"brenik", "sublink", "", ""},
      {"dendrow", "C:\\dev\\zero", "", ""},
      {"brenik", "C:\\dev\\zero", "", ""},
      {"brenik", "C:/dev/null", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.param + " " + c.switches);
    ProgramRun run = RunProgramIn(dir_.Root(), c.program, ShellQuoted(c.param) + " " + c.switches);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, c.err);
    // The screen is that of any run that finds nothing.
    std::string zeros = std::string(c.program) == "dendrow" ? kDendrowZeros : kBrenikZeros;
    EXPECT_NE(run.out.find(zeros), std::string::npos) << run.out;
  }
}

// In terminal mode the line comes after the terminal is given back, below the final screen.
TEST_F(PathNotFoundTest, AfterTheScreenInATerminal) {
  PtyRun run =
      RunOnPty({ProgramPath("dendrow"), "D:\\src\\"}, {"VORN_DRIVE_D=" + dir_.Root()}, 100, 30);
  EXPECT_EQ(run.exit_code, 0);
  size_t line = run.out.find("dendrow: D:\\src\\: path not found");
  ASSERT_NE(line, std::string::npos) << run.out;
  size_t given_back = run.out.rfind("\x1B[?25h");
  ASSERT_NE(given_back, std::string::npos) << run.out;
  EXPECT_LT(given_back, line) << run.out;
  EXPECT_EQ(run.out.find('\x1B', line), std::string::npos) << run.out;
}

// A malformed setting stops every program with a line that begins with its own name.
TEST(SettingMessages, BeginWithTheProgramsName) {
  for (const char* program : {"brenik", "lintar", "lintar2", "dendrow"}) {
    SCOPED_TRACE(program);
    ProgramRun run = RunProgram(program, "", "VORN_ROWS=7");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, std::string(program) + ": VORN_ROWS must be 25, 43 or 50\n");
    EXPECT_EQ(run.out, "");
  }
}

// The fault rules' message names both forms of a rule, each of which the setting takes.
TEST(SettingMessages, FaultRulesNameBothForms) {
  const std::string message =
      "brenik: VORN_FAULTS is not a comma-separated list of OP:MASK:CODE[:AFTER[:TIMES]] and "
      "hold:MASK[:AFTER[:TIMES]] rules\n";
  struct Case {
    const char* rules;
    bool taken;
  } cases[] = {{"open:*.DAT:5", true}, {"hold:*.DAT:1:2", true}, {"open:*.DAT:5,hold:A", true},
               {"open:*.DAT", false},  {"hold", false},          {"seek:A:5", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rules);
    ProgramRun run = RunProgram("brenik", "'/?'", "VORN_FAULTS=" + ShellQuoted(c.rules));
    EXPECT_EQ(run.err, c.taken ? "" : message);
    EXPECT_EQ(run.exit_code, c.taken ? 1 : 2);
  }
}

// A program started with its standard output closed says that it could not write it, as for
// a full disk, instead of ending as if its text had been read: the help, the version and a run
// in plain mode alike.
TEST(SettingMessages, AClosedStandardOutputIsReportedAsNotWritten) {
  struct Case {
    const char* program;
    const char* args;
    int exit_code;
    const char* err;
  } cases[] = {
      {"brenik", "--version", 1, "brenik: standard output: Bad file descriptor\n"},
      {"lintar2", "--help", 1, "lintar2: standard output: Bad file descriptor\n"},
      {"dendrow", "'.\\'", 6,
       "dendrow: cannot write standard output: Bad file descriptor (error 6)\n"},
      {"brenik", "'*.*'", 6,
       "brenik: cannot write standard output: Bad file descriptor (error 6)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args);
    ProgramRun run = RunProgram(c.program, std::string(c.args) + " >&-");
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.err, c.err);
  }
}

// With less memory than a program needs to start or to show its screen, it ends as it ends
// when its heap runs out, with Runtime error 203 on its screen or, where no screen could be
// made, on standard error: never an abort.
TEST(SettingMessages, TooLittleMemoryIsRuntimeError203) {
  if (kSanitizedBuild) GTEST_SKIP() << "the sanitizer's runtime cannot run under a data limit";
  for (const char* program : {"brenik", "lintar", "lintar2", "dendrow"}) {
    for (const char* limit : {"600", "700"}) {
      SCOPED_TRACE(std::string(program) + " under ulimit -d " + limit);
      ProgramRun run = RunProgram(program, "'x\\' y", std::string("ulimit -d ") + limit + ";");
      EXPECT_EQ(run.exit_code, 203);
      if (run.err.empty()) {
        EXPECT_NE(run.out.find("Runtime error 203"), std::string::npos) << run.out;
      } else {
        EXPECT_EQ(run.err, std::string(program) + ": not enough memory (Runtime error 203)\n");
      }
    }
  }
}

}  // namespace
}  // namespace vorn
