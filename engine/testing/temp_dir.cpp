// The temporary directory of the tests and the scope of a current directory.
#include "engine/testing/temp_dir.h"

#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "engine/host/posix/write_all.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Gives a test its own directory under /tmp, fills it with files and directories, and removes it
// when the object is destroyed. The helpers take paths relative to the root, which Host turns into
// full ones, and File and Write make missing parents first. Dir, File, Write and Content report
// failure through Check, which throws. ChangeDir is independent of TempDir and switches the
// current directory of the whole process for a scope.
void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("temporary directory: cannot " + what);
}

void MakeParents(const std::string& path) {
  std::error_code error;
  fs::create_directories(fs::path(path).parent_path(), error);
  Check(!error, "make the directories of " + path + ": " + error.message());
}

}  // namespace

TempDir::TempDir() {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array.
  char pattern[] = "/tmp/vorn_test.XXXXXX";
  Check(mkdtemp(pattern) != nullptr, "make a temporary directory");
  root_ = pattern;
}

TempDir::~TempDir() {
  // The overload with an error code keeps remove_all from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::string TempDir::Host(std::string_view relative) const {
  return root_ + "/" + std::string(relative);
}

void TempDir::Dir(std::string_view relative) const {
  std::error_code error;
  fs::create_directories(Host(relative), error);
  Check(!error, "make " + std::string(relative) + ": " + error.message());
}

void TempDir::File(std::string_view relative, int64_t size, bool sparse) const {
  std::string path = Host(relative);
  MakeParents(path);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Check(fd >= 0, "create " + path);
  bool ok = true;
  if (sparse) {
    // Sets the length without writing data, so a huge file takes hardly any disk space.
    ok = ftruncate(fd, size) == 0;
  } else {
    // 300000 bytes are written as four blocks of 65536 and a last part of 37856; for size 0 the
    // loop does not run.
    const std::string block(static_cast<size_t>(std::min<int64_t>(size, 65536)), 'x');
    for (int64_t left = size; ok && left > 0; left -= static_cast<int64_t>(block.size())) {
      const auto part = static_cast<size_t>(std::min<int64_t>(left, block.size()));
      ok = posix::WriteAll(fd, block.data(), part).error == 0;
    }
  }
  // Closed before Check, which may throw and would leak the descriptor.
  close(fd);
  Check(ok, "fill " + path);
}

// Two levels of three files below "c" give c/d/f1 to f3 and c/d/d/f1 to f3. With no files, no
// directories are made either.
void TempDir::Chain(std::string_view relative, int levels, int files) const {
  std::string dir(relative);
  for (int level = 0; level < levels; ++level) {
    dir += "/d";
    for (int f = 1; f <= files; ++f) File(dir + "/f" + std::to_string(f), 1);
  }
}

// Call this once the tree is filled: adding or removing an entry later sets its directory's
// modification time to the present again. FTW_PHYS keeps the walk from following symbolic links
// out of the tree.
void TempDir::AgeDirectories() const {
  nftw(
      root_.c_str(),
      [](const char* path, const struct stat* st, int, FTW*) {
        if (S_ISDIR(st->st_mode)) {
          timespec times[2];
          clock_gettime(CLOCK_REALTIME, &times[0]);
          times[0].tv_sec -= 3600;
          times[1] = times[0];
          utimensat(AT_FDCWD, path, times, AT_SYMLINK_NOFOLLOW);
        }
        return 0;
      },
      64, FTW_PHYS);
}

void TempDir::Write(std::string_view relative, std::string_view content) const {
  std::string path = Host(relative);
  MakeParents(path);
  std::ofstream out(path, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // Closing flushes the buffer, so a late write error still shows in the check below.
  out.close();
  Check(out.good(), "write " + path);
}

std::string TempDir::Content(std::string_view relative) const {
  std::string path = Host(relative);
  std::ifstream in(path, std::ios::binary);
  Check(in.is_open(), "open " + path);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

ChangeDir::ChangeDir(const std::string& dir) {
  std::error_code error;
  previous_ = fs::current_path(error).string();
  Check(!error, "read the current directory: " + error.message());
  Check(chdir(dir.c_str()) == 0, "change to " + dir);
}

ChangeDir::~ChangeDir() {
  if (chdir(previous_.c_str()) != 0) {
    std::fprintf(stderr, "cannot change back to %s\n", previous_.c_str());
    // A destructor should not throw, and going on would resolve relative paths in the wrong
    // directory.
    std::abort();
  }
}

}  // namespace vorn
