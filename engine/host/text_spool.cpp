// The spools of inputs that cannot be read twice.
#include "engine/host/text_spool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "engine/host/dos_path.h"

namespace vorn {
namespace {

int Failed(Machine& m, int error) {
  if (m.io_result == 0) m.io_result = DosCodeOfErrno(error);
  return -1;
}

// An unlinked temporary file for reading and writing, or -1 with errno set.
int AnonymousFile() {
  const char* dir = std::getenv("TMPDIR");
  std::string where = dir && *dir ? dir : "/tmp";
  int fd = open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string name = where + "/vorn-spool-XXXXXX";
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

// Copies everything `from` delivers to `to`; 0 or the errno of the failure.
int CopyAll(int from, int to) {
  char block[1 << 16];
  while (true) {
    ssize_t n = read(from, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(to, block + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return w < 0 ? errno : ENOSPC;
      done += w;
    }
  }
}

// A reader of the spool with its own position, so that two opens never share one.
int OpenSpool(Machine& m, int spool_fd) {
  std::string self = "/proc/self/fd/" + std::to_string(spool_fd);
  int fd = open(self.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failed(m, errno);
  return fd;
}

}  // namespace

SpoolFile::~SpoolFile() {
  if (fd >= 0) close(fd);
}

int ReadableAgain(Machine& m, int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int error = errno;
    close(fd);
    return Failed(m, error);
  }
  if (!S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode)) return fd;
  for (const auto& spool : m.spools) {
    if (spool->device == st.st_dev && spool->inode == st.st_ino) {
      close(fd);
      return OpenSpool(m, spool->fd);
    }
  }
  int spool_fd = AnonymousFile();
  int error = spool_fd < 0 ? errno : CopyAll(fd, spool_fd);
  close(fd);
  if (error != 0) {
    if (spool_fd >= 0) close(spool_fd);
    return Failed(m, error);
  }
  auto spool = std::make_unique<SpoolFile>();
  spool->device = st.st_dev;
  spool->inode = st.st_ino;
  spool->fd = spool_fd;
  m.spools.push_back(std::move(spool));
  return OpenSpool(m, spool_fd);
}

}  // namespace vorn
