// Inputs that cannot be read twice (a pipe, a FIFO, a process substitution, a socket), read
// once into a spool: an unlinked temporary file that this and every later open of the same
// input read instead, each from its start, so that every pass over it sees the same lines.
#pragma once

#include "engine/dos/machine.h"

namespace vorn {

// Takes over `fd`, just opened for reading a text file: gives it back when it can be read again
// from its start (a regular file, a device), otherwise a new descriptor on the input's spool,
// made now when the input has none yet. -1 with the DOS code left pending when the spool cannot
// be made (101 for a full disk).
int ReadableAgain(Machine& m, int fd);

}  // namespace vorn
