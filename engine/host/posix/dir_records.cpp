// Reading directory records (see dir_records.h).
#include "engine/host/posix/dir_records.h"

#include <cerrno>

namespace vorn::posix {

ssize_t ReadRecords(int fd, char* buffer, size_t size) {
  ssize_t n;
  do {
    n = getdents64(fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && errno == ENOENT) n = 0;
  if (n == 0) errno = 0;
  return n;
}

}  // namespace vorn::posix
