// dendrow on a tree of names that DOS names could never hold as they are: its totals are what
// `find` counts, in the test machine and as the real binary through a pipe.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dendrow/dendrow.h"
#include "engine/testing/hostile_tree.h"
#include "engine/testing/programs.h"
#include "engine/testing/shell.h"
#include "engine/testing/test_machine.h"

namespace vorn {
namespace {

// The totals of the report's two lines; all -1 when they do not read as a report.
FindTotals Reported(const std::string& found_line, const std::string& clusters_line) {
  FindTotals t;
  long long bytes = -1, clusters = -1;
  if (std::sscanf(found_line.c_str(), " Found: %u files, %u dirs; %lld B", &t.files, &t.dirs,
                  &bytes) != 3 ||
      std::sscanf(clusters_line.c_str(), "  CD Clusters (2048): %lld =>", &clusters) != 1) {
    return FindTotals{0, 0, -1, -1};
  }
  t.bytes = bytes;
  t.clusters = clusters;
  return t;
}

TEST(DendrowHostileNames, TotalsAreWhatFindCounts) {
  HostileTree tree;
  FindTotals found = FindTotalsOf(tree.Root());
  ASSERT_GT(found.files, 20u);
  TestMachine tm;
  tm.machine->drives['D' - 'A'] = tree.Root();
  ASSERT_EQ(tm.Run(kDendrow, {"D:\\"}), 0);
  EXPECT_EQ(Reported(tm.RowText(4), tm.RowText(5)), found) << tm.PlainText();
}

TEST(DendrowHostileNames, TheBinaryTotalsWhatFindCounts) {
  HostileTree tree;
  FindTotals found = FindTotalsOf(tree.Root());
  ShellRun run = RunShell("VORN_DRIVE_D='" + tree.Root() + "' " +
                          ShellQuoted(ProgramPath("dendrow")) + " 'D:\\' </dev/null");
  ASSERT_EQ(run.exit_code, 0);
  size_t found_at = run.out.find(" Found: ");
  ASSERT_NE(found_at, std::string::npos) << run.out;
  size_t clusters_at = run.out.find("\n", found_at) + 1;
  EXPECT_EQ(Reported(run.out.substr(found_at), run.out.substr(clusters_at)), found) << run.out;
}

}  // namespace
}  // namespace vorn
