// A directory tree of real files under /tmp for one test, removed again when the test ends,
// and the small helpers the dendrow tests share around it.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // The host path of the tree's root (no trailing "/").
  const std::string& Root() const { return root_; }
  // Paths are relative to the root, with "/" between names; parents must exist.
  void Dir(const std::string& rel) const;
  // A file of `size` bytes; the bytes are written unless `sparse`, which only sets the length.
  void File(const std::string& rel, int64_t size, bool sparse = false) const;

 private:
  std::string root_;
};

// Makes the host's current directory `dir` for the scope's lifetime.
class ChangeDir {
 public:
  explicit ChangeDir(const std::string& dir);
  ~ChangeDir();
  ChangeDir(const ChangeDir&) = delete;
  ChangeDir& operator=(const ChangeDir&) = delete;

 private:
  std::string previous_;
};

// `text` padded with blanks to 80 characters: a whole screen row.
std::string Row80(const std::string& text);

}  // namespace vorn
