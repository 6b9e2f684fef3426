// The tree of hostile names and the figures `find` gives for it.
#include "engine/testing/hostile_tree.h"

#include <filesystem>
#include <sstream>
#include <utility>
#include <vector>

#include "engine/codec/dos_names.h"
#include "engine/testing/shell.h"

namespace vorn {

// Builds a tree of awkward names and gives two views of it for tests to compare against: totals
// counted by find, and the set of DOS paths. The constructor fills the tree through the TempDir
// helpers, and DosFilePaths walks the disk anew on each call, so files added later are included.
// FindTotalsOf takes any root, but puts it between single quotes, so the path must not hold one
// itself.
FindTotals FindTotalsOf(const std::string& root) {
  // One line per entry, without its name, so that no name can break the lines.
  ShellRun run = RunShell("find '" + root +
                          "' -mindepth 1 \\( -type f -printf 'f %s\\n' \\) -o"
                          " \\( -type d -printf 'd\\n' \\)");
  FindTotals totals;
  std::istringstream lines(run.out);
  for (std::string kind; lines >> kind;) {
    if (kind == "d") {
      ++totals.dirs;
      continue;
    }
    int64_t size = 0;
    lines >> size;
    ++totals.files;
    totals.bytes += size;
    // Rounds up: 2048 bytes give 2047 / 2048 + 1 = 1 and 2049 give 2. For 0, -1 / 2048 truncates
    // to 0, so the result is still 1.
    totals.clusters += (size - 1) / 2048 + 1;
  }
  return totals;
}

std::ostream& operator<<(std::ostream& out, const FindTotals& t) {
  return out << t.files << " files, " << t.dirs << " dirs, " << t.bytes << " B, " << t.clusters
             << " clusters";
}

HostileTree::HostileTree() {
  const std::vector<std::pair<std::string, int64_t>> files = {
      {"x\\y/inner", 100},
      {"x/y/o1", 7},
      {"x/y/o2", 7},
      {"dir\\with/a.dat", 10},
      {"dir\\with/sub:dir/b.dat", 20},
      {"q:z/c.dat", 30},
      {"c:w/d.dat", 40},
      {"C:/e.dat", 50},
      {"\xC3\xA9.txt", 1},
      {"\x82.txt", 300000},
      {"\xC3\xA9\xE2\x82\xAC.txt", 3},
      {"\xE2\x94\x9C\xE2\x8C\x90\xCE\x93\xC3\xA9\xC2\xBC.txt", 4},
      {"line\nfeed", 5},
      {"cr\rname", 6},
      {"bs\bname", 7},
      {"\x1B[2Jesc", 8},
      {"bell\a", 9},
      {"del\x7F", 10},
      {"bad\xFF\xFE", 11},
      {"caf\xE9", 12},
      {"a|b", 13},
      {"|7C", 14},
      {"\xE4\xB8\xAD\xE6\x96\x87/\xE6\xB7\xB1/file", 15},
      {".hidden:x", 16},
      {"\n", 17},
      {"\\\\/::/||", 18},
  };
  for (const auto& [name, size] : files) File(name, size);
  // File makes only the parents of files, so an empty directory has to be asked for.
  Dir("::empty");
}

std::set<std::string> HostileTree::DosFilePaths() const {
  std::set<std::string> paths;
  for (const auto& e : std::filesystem::recursive_directory_iterator(Root())) {
    if (!e.is_regular_file()) continue;
    std::string dos;
    // The path is split at host slashes only, so a backslash within a name reaches DosNameFromHost
    // as part of that name.
    for (const auto& part : std::filesystem::relative(e.path(), Root())) {
      if (!dos.empty()) dos += '\\';
      dos += DosNameFromHost(part.string());
    }
    paths.insert(dos);
  }
  return paths;
}

}  // namespace vorn
