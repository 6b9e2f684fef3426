// A temporary directory under /tmp for one test, removed with everything in it when the object
// goes, with helpers to make directories and files in it and read files back; and a scope that
// makes another directory the current one for a while.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

// Every helper takes a path relative to the root, host names with "/" between them, and throws
// std::runtime_error when the host refuses what it asks.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The host path of the root (no trailing "/").
  const std::string& Root() const { return root_; }
  // The host path of `relative` below the root.
  std::string Host(std::string_view relative) const;
  // A directory, with any parents it lacks.
  void Dir(std::string_view relative) const;
  // A file of `size` bytes ('x' each), or with `sparse` only its length set; missing parent
  // directories are made.
  void File(std::string_view relative, int64_t size, bool sparse = false) const;
  // `levels` directories named "d", each in the one before, below `relative`; each of them
  // holds `files` files of 1 byte named f1, f2 ...
  void Chain(std::string_view relative, int levels, int files) const;
  // Sets the modification time of every directory below the root (and its own) an hour back, as
  // for a tree that has not changed for a while: a walk reads only such directories ahead.
  void AgeDirectories() const;
  // A file holding exactly `content`; missing parent directories are made.
  void Write(std::string_view relative, std::string_view content) const;
  // The whole content of a file.
  std::string Content(std::string_view relative) const;

 private:
  std::string root_;
};

// Makes `dir` the process's current directory for the scope's lifetime, and the one before it
// current again at the end (aborting if that fails, so that no later test runs elsewhere).
class ChangeDir {
 public:
  explicit ChangeDir(const std::string& dir);
  ~ChangeDir();
  ChangeDir(const ChangeDir&) = delete;
  ChangeDir& operator=(const ChangeDir&) = delete;

 private:
  std::string previous_;
};

}  // namespace vorn
