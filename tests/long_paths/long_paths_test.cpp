// A first parameter longer than the 80 characters a DOS command line could hold: dendrow and
// brenik decide everything by the whole parameter, show a long one shortened in the middle, and
// take one past the 255 characters of a DOS path as a path that names nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brenik/brenik.h"
#include "dendrow/dendrow.h"
#include "engine/testing/programs.h"
#include "engine/testing/shell.h"
#include "engine/testing/temp_dir.h"
#include "engine/testing/test_machine.h"

namespace vorn {
namespace {

// Below a directory of the length a case asks for:
//   f1 (1)   s1/  f2 (2)   s1/s2/  f3 (3)   s3/
// so that a whole walk finds 3 files, 3 directories and 6 bytes.
const char* const kShortName = "Short";

// A relative directory path of exactly `length` characters, names of at most 60 joined by "\".
std::string LongDir(int length) {
  std::string path;
  while (static_cast<int>(path.size()) < length) {
    int left = length - static_cast<int>(path.size()) - (path.empty() ? 0 : 1);
    int n = left > 60 ? 60 : left;
    if (left - n == 1) --n;  // the next name would have no room after its separator
    if (!path.empty()) path += '\\';
    path += std::string(n, 'd');
  }
  return path;
}

std::string HostPath(std::string dos) {
  for (char& c : dos) {
    if (c == '\\') c = '/';
  }
  return dos;
}

void MakeTree(const TempDir& tree, const std::string& dir) {
  std::string host = HostPath(dir);
  tree.File(host + "/f1", 1);
  tree.File(host + "/s1/f2", 2);
  tree.File(host + "/s1/s2/f3", 3);
  tree.Dir(host + "/s3");
}

// How a case's parameter is formed from the directory path.
enum class Form { kDirSlash, kDir, kAllFiles };

std::string Param(const std::string& dir, Form form) {
  switch (form) {
    case Form::kDirSlash:
      return dir + "\\";
    case Form::kDir:
      return dir;
    case Form::kAllFiles:
      return dir + "\\*.*";
  }
  return dir;
}

const char* FormName(Form form) {
  switch (form) {
    case Form::kDirSlash:
      return "dir\\";
    case Form::kDir:
      return "dir";
    case Form::kAllFiles:
      return "dir\\*.*";
  }
  return "";
}

const int kLengths[] = {79, 80, 81, 200, 254, 256};

// What a path of that length can still name. Up to 200 characters the whole tree fits DOS's
// 254-character paths. At 254 the directory itself is still a name of a search, but nothing
// below it is: its listing's pattern passes 255 characters. At 256 no DOS path can hold it.
enum class Reach { kWhole, kNameOnly, kNothing };

Reach ReachOf(int length) {
  if (length <= 200) return Reach::kWhole;
  return length <= 254 ? Reach::kNameOnly : Reach::kNothing;
}

// --- dendrow ---

struct DendrowRun {
  std::string heading;  // rows 3 and 4, trailing blanks removed
  std::string found;    // the report's first line, up to its byte figure
  std::vector<std::string> host_lines;
};

std::string Trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

DendrowRun RunDendrow(const std::string& param) {
  TestMachine tm;
  EXPECT_EQ(tm.Run(kDendrow, {param}), 0);
  DendrowRun run;
  // A heading of one row leaves the report on row 4.
  int report_row = tm.RowText(4).rfind(" Found:", 0) == 0 ? 4 : 5;
  if (tm.RowText(4).rfind(" Interrupted.", 0) == 0) report_row = 4;
  run.heading = Trimmed(tm.RowText(3));
  if (report_row == 5) run.heading += "|" + Trimmed(tm.RowText(4));
  run.found = Trimmed(tm.RowText(report_row));
  if (run.found.rfind(" Found:", 0) == 0) run.found = run.found.substr(0, 42);
  run.host_lines = tm.machine->host_lines;
  return run;
}

// The parameter as the heading shows it: whole up to 80 characters, else its first 62, "..."
// and its last 15; wrapped at column 80 after "Scanning: ".
std::string ShownHeading(const std::string& param, bool recursive) {
  std::string shown =
      param.size() <= 80 ? param : param.substr(0, 62) + "..." + param.substr(param.size() - 15);
  std::string text = "Scanning: " + shown + (recursive ? " and SubDirectories" : "");
  if (text.size() <= 80) return Trimmed(text);
  return text.substr(0, 80) + "|" + Trimmed(text.substr(80));
}

TEST(LongParameter, DendrowScansWhatTheWholeParameterNames) {
  TempDir tree;
  ChangeDir in(tree.Root());
  MakeTree(tree, kShortName);
  const DendrowRun short_whole = RunDendrow(Param(kShortName, Form::kDirSlash));
  const DendrowRun short_name = RunDendrow(Param(kShortName, Form::kDir));
  ASSERT_EQ(short_whole.found, " Found:  3 files, 3 dirs;              6 B");
  ASSERT_EQ(short_name.found, " Found:  0 files, 1 dirs;              0 B");

  for (int length : kLengths) {
    const std::string dir = LongDir(length);
    ASSERT_EQ(static_cast<int>(dir.size()), length);
    MakeTree(tree, dir);
    for (Form form : {Form::kDirSlash, Form::kDir}) {
      const std::string param = Param(dir, form);
      SCOPED_TRACE(std::to_string(length) + " characters, " + FormName(form));
      const DendrowRun run = RunDendrow(param);
      const bool recursive = form == Form::kDirSlash;
      EXPECT_EQ(run.heading, ShownHeading(param, recursive));
      const Reach reach = ReachOf(length);
      if (reach == Reach::kNothing) {
        EXPECT_EQ(run.found, " Found:  0 files, 0 dirs;              0 B");
        EXPECT_EQ(run.host_lines, std::vector<std::string>{param + ": path not found"});
      } else if (recursive && reach == Reach::kNameOnly) {
        // The walk would miss what it cannot list, so it stops as a refused one does.
        EXPECT_EQ(run.found, " Interrupted. Error 3 occured: Such scanning not implemented");
      } else {
        EXPECT_EQ(run.found, (recursive ? short_whole : short_name).found);
        EXPECT_TRUE(run.host_lines.empty());
      }
    }
  }
}

// --- brenik ---

struct BrenikRun {
  std::string tested;   // the summary's line " Tested N files. ..."
  std::string heading;  // the main frame's rows 2 and 3, columns 1 to 80, at the credits' wait
  std::vector<std::string> host_lines;
};

// Keeps the screen of the credits panel's wait, the last key the run reads.
class LastScreenKeyboard : public Keyboard {
 public:
  explicit LastScreenKeyboard(TestMachine& tm) : tm_(tm) {}
  bool KeyWaiting() override { return tm_.keyboard.KeyWaiting(); }
  uint8_t ReadKeyCode() override {
    heading.clear();
    for (int row = 2; row <= 3; ++row) {
      for (int col = 1; col <= 80; ++col) heading += static_cast<char>(tm_.Char(col, row));
    }
    return tm_.keyboard.ReadKeyCode();
  }
  bool EndOfInput() override { return tm_.keyboard.EndOfInput(); }
  bool Typed() const override { return tm_.keyboard.Typed(); }
  std::string heading;

 private:
  TestMachine& tm_;
};

BrenikRun RunBrenik(const std::string& param) {
  TestMachine tm;
  LastScreenKeyboard keys(tm);
  tm.machine->keyboard = &keys;
  EXPECT_EQ(tm.Run(kBrenik, {param, "/d"}), 0);
  BrenikRun run;
  for (int row = 1; row <= 25; ++row) {
    if (tm.RowText(row).rfind(" Tested ", 0) == 0) run.tested = Trimmed(tm.RowText(row));
  }
  run.heading = keys.heading;
  run.host_lines = tm.machine->host_lines;
  return run;
}

TEST(LongParameter, BrenikTestsWhatTheWholeParameterNames) {
  TempDir tree;
  ChangeDir in(tree.Root());
  MakeTree(tree, kShortName);
  const BrenikRun short_run = RunBrenik(Param(kShortName, Form::kAllFiles));
  ASSERT_EQ(short_run.tested.substr(0, 15), " Tested 3 files");

  for (int length : kLengths) {
    const std::string dir = LongDir(length);
    MakeTree(tree, dir);
    for (Form form : {Form::kAllFiles, Form::kDirSlash}) {
      const std::string param = Param(dir, form);
      SCOPED_TRACE(std::to_string(length) + " characters, " + FormName(form) + " /d");
      const BrenikRun run = RunBrenik(param);
      if (ReachOf(length) == Reach::kWhole) {
        EXPECT_EQ(run.tested, short_run.tested);
        EXPECT_TRUE(run.host_lines.empty());
      } else {
        EXPECT_EQ(run.tested.substr(0, 15), " Tested 0 files");
      }
      if (static_cast<int>(param.size()) > 255) {
        EXPECT_EQ(run.host_lines, std::vector<std::string>{param + ": path not found"});
      }
      // The frame's borders stay whole beside the heading's rows.
      ASSERT_EQ(run.heading.size(), 160u);
      EXPECT_EQ(run.heading[0], run.heading[80]) << "left border, rows 2 and 3";
      EXPECT_EQ(run.heading[79], run.heading[159]) << "right border, rows 2 and 3";
      std::string upper_dir = dir;
      for (char& c : upper_dir) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
      const std::string row2 = run.heading.substr(2, 76);
      if (param.size() <= 80) {
        // Shown whole, running on into the row below.
        EXPECT_EQ(row2, ("Test All File(s) in " + upper_dir).substr(0, 76));
      } else {
        // Shortened to fit its row, and ending with the directory's end.
        EXPECT_EQ(row2.substr(0, 20), "Test All File(s) in ");
        const std::string end =
            upper_dir.substr(upper_dir.size() - 10) + "\\ Directory and Subdirectories";
        EXPECT_EQ(row2.substr(76 - end.size()), end);
      }
    }
  }
}

// --- the real programs ---

TEST(LongParameterBinary, BothProgramsGiveTheShortNamesTotals) {
  TempDir tree;
  MakeTree(tree, kShortName);
  auto run = [&](const std::string& program, const std::string& param, const char* more) {
    return RunShell("cd " + ShellQuoted(tree.Root()) + " && " + ShellQuoted(ProgramPath(program)) +
                    " " + ShellQuoted(param) + more + " </dev/null 2>&1");
  };
  auto line = [](const std::string& out, const std::string& start) {
    size_t at = out.find(start);
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
  };
  const std::string short_found = line(run("dendrow", "Short\\", "").out, " Found:");
  const std::string short_tested = line(run("brenik", "Short\\*.*", " /d").out, " Tested ");
  ASSERT_EQ(short_found.substr(0, 25), " Found:  3 files, 3 dirs;");
  ASSERT_EQ(short_tested.substr(0, 15), " Tested 3 files");

  for (int length : {81, 200}) {
    SCOPED_TRACE(std::to_string(length) + " characters");
    const std::string dir = LongDir(length);
    MakeTree(tree, dir);
    ShellRun dendrow = run("dendrow", dir + "\\", "");
    EXPECT_EQ(dendrow.exit_code, 0);
    EXPECT_EQ(line(dendrow.out, " Found:"), short_found);
    EXPECT_NE(dendrow.out.find(" and SubDirectories\n"), std::string::npos) << dendrow.out;
    ShellRun brenik = run("brenik", dir + "\\*.*", " /d");
    EXPECT_EQ(brenik.exit_code, 0);
    EXPECT_EQ(line(brenik.out, " Tested "), short_tested);
  }
  const std::string too_long = LongDir(256) + "\\";
  ShellRun refused = run("dendrow", too_long, "");
  EXPECT_EQ(line(refused.out, " Found:").substr(0, 25), " Found:  0 files, 0 dirs;");
  EXPECT_NE(refused.out.find("dendrow: " + too_long + ": path not found"), std::string::npos);
}

}  // namespace
}  // namespace vorn
