// --help, -h and --version in each of the four programs: the usage or the version on standard
// output with exit code 0, before any DOS screen or terminal set-up and whatever the settings;
// every other first parameter is the program's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "engine/testing/programs.h"
#include "engine/testing/pty_run.h"
#include "tests/programs/program_run.h"

namespace vorn {
namespace {

struct ProgramCase {
  const char* name;
  const char* version;         // as the title line gives it
  const char* engine_version;  // as the toolkit's banner gives it
  const char* title;           // the title line of a run
  const char* page;            // its manual page in the build
};
const ProgramCase kPrograms[] = {
    {"brenik", "1.08f", "1.14-", "The Vorn Brenik v1.08f...", "brenik.1"},
    {"lintar", "1.07d", "1.13+", "The Vorn Lintary v1.07d...", "lintar.1"},
    {"lintar2", "1p.07d", "1.13+", "The Vorn Lintary v1p.07d...", "lintar.1"},
    {"dendrow", "1.06", "1.13+", "The Vorn Dendrow v1.06...", "dendrow.1"},
};

// The VORN_* names in the ENVIRONMENT section of a manual page.
std::set<std::string> PageSettings(const std::string& page) {
  std::ifstream in(std::string(VORN_MAN_DIR) + "/" + page);
  std::stringstream text;
  text << in.rdbuf();
  std::string all = text.str();
  size_t from = all.find(".SH ENVIRONMENT");
  size_t to = all.find(".SH ", from + 1);
  std::string section = from == std::string::npos ? "" : all.substr(from, to - from);
  std::set<std::string> names;
  std::regex name("VORN_[A-Z_]*[A-Z]_?");
  for (auto it = std::sregex_iterator(section.begin(), section.end(), name);
       it != std::sregex_iterator(); ++it) {
    names.insert(it->str());
  }
  return names;
}

TEST(HelpAndVersion, HelpOfEveryProgramOnStandardOutput) {
  for (const ProgramCase& p : kPrograms) {
    for (const char* ask : {"--help", "-h"}) {
      SCOPED_TRACE(std::string(p.name) + " " + ask);
      ProgramRun run = RunProgram(p.name, ask);
      EXPECT_EQ(run.exit_code, 0);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.out.rfind(std::string("Usage: ") + p.name + " ", 0), 0u) << run.out;
      EXPECT_NE(run.out.find(std::string(p.name) + " --help | -h | --version\n"), std::string::npos)
          << run.out;
      EXPECT_NE(run.out.find(std::string("Manual page: man ") + p.name + " "), std::string::npos)
          << run.out;
      // Every setting the manual page describes, and no DOS screen.
      std::set<std::string> settings = PageSettings(p.page);
      EXPECT_GE(settings.size(), 6u) << p.page;
      for (const std::string& setting : settings) {
        EXPECT_NE(run.out.find("  " + setting), std::string::npos) << setting << "\n" << run.out;
      }
      EXPECT_EQ(run.out.find("Vorn Engine"), std::string::npos) << run.out;
    }
  }
}

TEST(HelpAndVersion, VersionOfEveryProgramAndOfTheSuite) {
  for (const ProgramCase& p : kPrograms) {
    SCOPED_TRACE(p.name);
    ProgramRun run = RunProgram(p.name, "--version");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, std::string(p.name) + " " + p.version + " (Vorn Engine " + p.engine_version +
                           ")\nVorn console suite " VORN_SUITE_VERSION "\n");
    // The versions named are those that a run shows in its banner and title.
    ProgramRun shown = RunProgram(p.name, "");
    EXPECT_EQ(shown.out.find(std::string("Vorn Engine v") + p.engine_version + " "),
              shown.out.find("Vorn Engine"))
        << shown.out;
    EXPECT_NE(shown.out.find(p.title), std::string::npos) << shown.out;
  }
}

// Answered before the settings are read and before the terminal is taken: a malformed setting
// does not stop it, and a terminal receives the plain text alone, no control sequence.
TEST(HelpAndVersion, BeforeSettingsAndTerminal) {
  for (const ProgramCase& p : kPrograms) {
    SCOPED_TRACE(p.name);
    ProgramRun run = RunProgram(p.name, "--version", "VORN_ROWS=7 VORN_HEAP=x");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out.rfind(p.name, 0), 0u) << run.out;
    for (const char* ask : {"--help", "--version"}) {
      // A program that took the terminal for its DOS screen instead gets keys that end it.
      auto end_screen = [](const std::string& out, int master) {
        if (out.find("Vorn Engine") != std::string::npos) (void)!write(master, "\x1B\x1B\r", 3);
      };
      PtyRun tty = RunOnPty({ProgramPath(p.name), ask}, {}, 100, 30, end_screen);
      EXPECT_EQ(tty.exit_code, 0) << ask;
      EXPECT_EQ(tty.out.find('\x1B'), std::string::npos) << ask << ": " << tty.out;
      EXPECT_EQ(tty.out.rfind(std::string(ask) == "--help" ? "Usage: " : p.name, 0), 0u)
          << ask << ": " << tty.out;
    }
  }
}

// Only a first parameter that is exactly --help, -h or --version asks; everything else is the
// program's own: brenik's /? with its about block and exit code 1, lintar's own help text,
// dendrow's path.
TEST(HelpAndVersion, EveryOtherParameterIsTheProgramsOwn) {
  struct Case {
    const char* program;
    const char* args;
    int exit_code;
    const char* shows;  // a line the program's own screen holds
  } cases[] = {
      {"brenik", "/?", 1, "Syntax: BRENIK.EXE <what> [/d] [/f] [/?]\n"},
      {"brenik", "-?", 1, "Syntax: BRENIK.EXE <what> [/d] [/f] [/?]\n"},
      {"lintar", "", 1, "Usage: Lintar <TxFile1> <TxFile2> [/=] [/c] [Output_File]\n"},
      {"lintar", "a.txt --help", 1, "Error 2: a.txt Not Found"},
      {"lintar2", "--HELP", 1, "Usage: LintarP <TxFile1> <TxFile2> [/=] [/c] [Output_File]\n"},
      {"dendrow", "-help", 0, "Scanning: -help\n"},
      {"dendrow", "--help-me", 0, "Scanning: --help-me\n"},
      {"dendrow", "x --help", 0, "Scanning: x\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args);
    ProgramRun run = RunProgram(c.program, c.args);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_NE(run.out.find(c.shows), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("--version"), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace vorn
