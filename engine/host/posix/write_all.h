// The one loop that writes a run of bytes out whole: it goes on after EINTR and short writes,
// and says how far it got and why it stopped. Async-signal-safe (write and poll only), so the
// handlers that write out lines and screens when a signal ends the program use it too.
#pragma once

#include <cstddef>

namespace vorn::posix {

// What a write into an output left non-blocking by whoever set it up does when that is full.
enum class WhenFull {
  kFail,        // stops with EAGAIN
  kWaitASecond,  // waits up to a second for room, then stops with EAGAIN
  kWait,        // waits for room as long as it takes
};

struct Written {
  size_t bytes = 0;  // written before it stopped
  int error = 0;     // 0: all written; else the errno it stopped at (ENOSPC: a write wrote nothing)
};

// A WriteAll that reports each write(2): `before(done)` runs before each with the bytes
// written so far, `after(done)` after each (whatever it wrote). Both must be
// async-signal-safe where the caller is.
template <class Before, class After>
Written WriteAllTold(int fd, const void* data, size_t length, WhenFull full, Before before,
                     After after);

// Writes data[0, length) to `fd`.
Written WriteAll(int fd, const void* data, size_t length, WhenFull full = WhenFull::kFail);

namespace write_detail {
// The outcome of one write(2) of `length` bytes: bytes written, or -1 to try again, or -2 with
// `*error` set to stop.
long WriteOnce(int fd, const char* data, size_t length, WhenFull full, int* error);
}  // namespace write_detail

template <class Before, class After>
Written WriteAllTold(int fd, const void* data, size_t length, WhenFull full, Before before,
                     After after) {
  const char* bytes = static_cast<const char*>(data);
  Written w;
  while (w.bytes < length) {
    before(w.bytes);
    long n = write_detail::WriteOnce(fd, bytes + w.bytes, length - w.bytes, full, &w.error);
    if (n > 0) w.bytes += static_cast<size_t>(n);
    after(w.bytes);
    if (n == -2) break;
  }
  return w;
}

}  // namespace vorn::posix
