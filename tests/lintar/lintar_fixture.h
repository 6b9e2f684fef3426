// In-process runs of the comparer on a test machine whose drive D: is a fresh temporary
// directory: writing the input files, running, and reading what the screen and the output
// file show.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dos/program.h"
#include "engine/testing/temp_dir.h"
#include "engine/testing/test_machine.h"
#include "lintar/lintar_main.h"

namespace vorn {

// CR LF text of the given lines.
std::string DosLines(const std::vector<std::string>& lines);
// The lines of a CR LF text (the last line end included).
std::vector<std::string> SplitDosLines(const std::string& text);

// The comparer with the searches that its indexes stand for (the list item by item, the second
// file read again from its start), to check the indexes against.
extern const Program kLintarReference;
// The comparer through its indexes with `probe` in force (its hash in place of the run's keyed
// one, if it names one); the run fills in the probe's counts. The probe must outlive the runs.
const Program& ProbedLintar(SearchProbe& probe);

struct LintarRun {
  int code = -1;
  std::vector<std::string> lines;  // every console line: scrolled off, then the screen's
  std::vector<std::string> trace;  // the cursor's row after every console write, when it changed
  int bells = 0;                   // bells rung on the console (traced runs)
  // The first console line that starts with `prefix`, or "" when none does.
  std::string LineStartingWith(const std::string& prefix) const;
  bool Shows(const std::string& prefix) const { return !LineStartingWith(prefix).empty(); }
};

class LintarTest : public ::testing::Test {
 protected:
  LintarTest();
  ~LintarTest() override;

  // A file on drive D: (name relative to its root, "\" or "/" separated on the host side).
  void WriteFile(const std::string& name, const std::string& content);
  std::string ReadFile(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // Removes a file of drive D: if it is there, so that a later run must write it anew.
  void Remove(const std::string& name) const;
  std::string HostPath(const std::string& name) const;

  struct Options {
    uint32_t heap_bytes = kRealModeHeapBytes;
    const Program* program = nullptr;       // default: Lintar
    bool trace = false;                     // record the cursor row after every write, and bells
    std::string faults;                     // fault rules of the machine
    void (*setup)(TestMachine&) = nullptr;  // keys and other changes before the run
  };
  LintarRun Run(const std::vector<std::string>& args, const Options& options);
  LintarRun Run(const std::vector<std::string>& args) { return Run(args, Options{}); }

  TempDir temp_;
  std::string dir_;  // the host directory of drive D:
};

}  // namespace vorn
