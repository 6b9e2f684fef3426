/*
 * Makes real directories and files under a fresh /tmp directory and switches the current directory
 * for a scope; failed set-up calls throw, while the destructors ignore errors.
 */
#include "temp_tree.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <stdexcept>
#include <vector>

namespace vorn {
namespace {

// A nonzero result from remove ends the nftw walk, leaving the remaining entries in place.
int RemoveOne(const char* path, const struct stat*, int, struct FTW*) {
  return remove(path);
}

void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("test tree: cannot " + what);
}

}  // namespace

TempTree::TempTree() {
  char name[] = "/tmp/dendrow_test.XXXXXX";
  // mkdtemp fills in the X's of name itself, hence the writable array.
  Check(mkdtemp(name) != nullptr, "make a temporary directory");
  root_ = name;
}

TempTree::~TempTree() {
  // FTW_DEPTH visits contents before their directory, so remove finds it empty; FTW_PHYS keeps
  // symbolic links from being followed.
  nftw(root_.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

void TempTree::Dir(const std::string& rel) const {
  Check(mkdir((root_ + "/" + rel).c_str(), 0755) == 0, "make " + rel);
}

void TempTree::File(const std::string& rel, int64_t size, bool sparse) const {
  std::string path = root_ + "/" + rel;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Check(fd >= 0, "create " + rel);
  if (sparse) {
    Check(ftruncate(fd, size) == 0, "size " + rel);
  } else {
    std::vector<char> bytes(static_cast<size_t>(size), 'x');
    Check(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
          "write " + rel);
  }
  close(fd);
}

ChangeDir::ChangeDir(const std::string& dir) {
  char cwd[PATH_MAX];
  Check(getcwd(cwd, sizeof cwd) != nullptr, "read the current directory");
  previous_ = cwd;
  Check(chdir(dir.c_str()) == 0, "change to " + dir);
}

ChangeDir::~ChangeDir() {
  (void)!chdir(previous_.c_str());
}

std::string Row80(const std::string& text) {
  // Text must not exceed 80 characters, as the subtraction is unsigned.
  return text + std::string(80 - text.size(), ' ');
}

}  // namespace vorn
