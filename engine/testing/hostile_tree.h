// A tree whose file and directory names hold every kind of byte that a DOS name cannot hold as
// itself, with what `find` counts in it and the DOS paths of its files, for the programs'
// tests of such names.
#pragma once

#include <cstdint>
#include <ostream>
#include <set>
#include <string>

#include "engine/testing/temp_dir.h"

namespace vorn {

// Totals as dendrow forms them, taken from `find` over the same tree.
struct FindTotals {
  uint32_t files = 0;
  uint32_t dirs = 0;
  int64_t bytes = 0;
  int64_t clusters = 0;  // 2048-byte clusters; an empty file takes one
  friend bool operator==(const FindTotals&, const FindTotals&) = default;
};
std::ostream& operator<<(std::ostream& out, const FindTotals& t);

// Runs `find` below `root` (the entries below it, not `root` itself).
FindTotals FindTotalsOf(const std::string& root);

class HostileTree : public TempDir {
 public:
  HostileTree();
  // Every file's path below the root as DOS text: names in their DOS form, "\" between them.
  std::set<std::string> DosFilePaths() const;
};

}  // namespace vorn
