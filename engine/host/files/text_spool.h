// Inputs that cannot be read twice (a pipe, a FIFO, a process substitution, a socket, a
// character device, a terminal), read once into a spool: an unlinked temporary file that this
// and every later open of the same input read instead, each from its start, so that every pass
// over it sees the same lines.
//
// The input is read into the spool as it is opened, which is where such an input waits (a FIFO
// whose writer comes later, a slow process substitution) or goes on without end (/dev/zero):
// meanwhile the screen is drawn about 30 times a second and the keyboard looked at, and a key
// that waits stops the reading where a later open goes on. The spool keeps of each line what a
// read keeps, its first 255 bytes and its line end, so that a line without end costs it
// nothing; the input is read up to a Ctrl-Z, which ends its text, and no further; and the spool
// never fills its file system: it leaves a twentieth of it free, and stops short of that with
// the DOS code of a full disk.
//
// The terminal that the keys are typed on (plain mode) is read in its own line mode, to a Ctrl-D
// on an empty line, without looking at keys; a terminal that shows the screen is not read.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/dos/machine.h"

namespace vorn {

// An input that cannot be read twice (a pipe, a FIFO, a device), as read once into an unlinked
// temporary file, which every open of that input reads instead. Closed with the machine.
struct SpoolFile {
  SpoolFile() = default;
  ~SpoolFile();
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;
  uint64_t device = 0, inode = 0;  // the input's identity on the host
  int fd = -1;
  // The input while it is still being read into the spool (a key stopped the reading); -1 once
  // it has ended. A FIFO reads as ended only once a writer has been seen: until then it has
  // none yet.
  int source = -1;
  bool fifo = false;
  bool writer_seen = false;
  // A character device other than a terminal (/dev/zero): its text may never end.
  bool char_device = false;
  // Whether the keyboard is looked at meanwhile: not when the input is the standard input that
  // the keys come from, or the terminal they are typed on, which would take its bytes for keys.
  bool keys = true;
  // The terminal the keys are typed on, read in its own line mode to its end of file.
  bool keyboard_terminal = false;
  // Where that reading stands: the length of the line it is in, whether a Ctrl-Z has ended the
  // text, the bytes written, and up to where the spool's file system is known to have room.
  uint64_t line_bytes = 0;
  bool text_ended = false;
  uint64_t bytes = 0;
  uint64_t room_until = 0;
};


// Takes over `fd`, just opened for reading the text file `dos_name`: gives it back when it can
// be read again from its start (a regular file, a block device), otherwise a new descriptor on
// the input's spool, read to the input's end now where it has not been yet. -1 with the DOS code
// left pending when the spool cannot be made (101 for a full disk), or for a terminal that shows
// the screen (5, and why for the host's error stream); -1 with `*key_waiting` set and no code
// when a key waited while the input was being read.
int ReadableAgain(Machine& m, int fd, std::string_view dos_name, bool* key_waiting);

}  // namespace vorn
