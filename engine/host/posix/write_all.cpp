// Writing a run of bytes out whole (see write_all.h).
#include "engine/host/posix/write_all.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

namespace vorn::posix {

namespace write_detail {

long WriteOnce(int fd, const char* data, size_t length, WhenFull full, int* error) {
  ssize_t n = write(fd, data, length);
  // WriteAllTold calls this only while bytes remain, so a result of 0 is never an empty request
  // and ends below as ENOSPC.
  if (n > 0) return n;
  if (n < 0 && errno == EINTR) return -1;
  if (n < 0 && errno == EAGAIN && full != WhenFull::kFail) {
    pollfd p{fd, POLLOUT, 0};
    int ready = poll(&p, 1, full == WhenFull::kWait ? -1 : 1000);
    // An error on the descriptor also makes poll return a positive count; the retried write then
    // reports the actual errno. A timeout returns 0 and stops with EAGAIN.
    if (ready > 0 || (ready < 0 && errno == EINTR)) return -1;
    *error = EAGAIN;
    return -2;
  }
  *error = n < 0 ? errno : ENOSPC;
  return -2;
}

}  // namespace write_detail

Written WriteAll(int fd, const void* data, size_t length, WhenFull full) {
  return WriteAllTold(fd, data, length, full, [](size_t) {}, [](size_t) {});
}

}  // namespace vorn::posix
