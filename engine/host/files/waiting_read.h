// Reads that may wait: the one place where the file layer reads a host file whose data may be
// slow to come or may never come (a stalled network or FUSE file, a pseudo-file such as
// /proc/kmsg, a FIFO whose writer comes later, a device), with the screen kept drawn and the
// keyboard heard meanwhile. Called on the program's thread only.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "engine/dos/machine.h"
#include "engine/host/files/mapped_file.h"

namespace vorn {

enum class WaitHow {
  // Read at once (a regular file, which poll(2) always calls ready): the frame ticker watches a
  // read that does not return, drawing the screen and, with keys, interrupting the read.
  kAtOnce,
  // Waited for in poll(2) a frame interval at a time (a pipe, FIFO, socket or device), the
  // screen drawn and the keyboard looked at after each.
  kPoll,
};

// One read(2) of up to `n` bytes of `fd`. With `keys`, a key that waits while the read waits
// ends it: *key_waiting is set, and the result is -1 with errno EINTR when nothing was read, or
// the count read so far. With `keys`, a regular file that answers EAGAIN (a pseudo-file opened
// without blocking, such as /proc/kmsg) is then waited for in poll(2); without, that is the
// result. Otherwise as read(2); EINTR of any other signal is a reason to read again.
ssize_t WaitingRead(Machine& m, int fd, WaitHow how, void* buf, size_t n, bool keys,
                    bool* key_waiting);

// Brings in the pages of [offset, offset + length) of a file mapped for reading, as a read of
// them would (MappedFile::Populate), watched by the frame ticker as a read at once is.
bool WaitingPopulate(Machine& m, const MappedFile& file, uint64_t offset, uint64_t length);

// Waits in poll(2) until `fd` can be read, drawing the screen and, with `keys`, looking at the
// keyboard after each frame interval; false (a key waits) when a key came first. `*hung_up`,
// when given, is set when the wait ended because the file's writer has gone (POLLHUP).
bool WaitReadable(Machine& m, int fd, bool keys, bool* hung_up = nullptr);

}  // namespace vorn
