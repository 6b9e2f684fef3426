// DOS files: text files read and written by line, binary files read by block, and the I/O
// result code. A failed operation leaves its DOS code for IoResult; while a code is pending,
// further file operations do nothing (as DOS programs compiled without I/O checks behaved).
// IoCheck turns a pending code into a fatal error for the callers that do not handle it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/cells/short_str.h"
#include "engine/dos/dos_codes.h"

namespace vorn {

class TextFile {
 public:
  TextFile();
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Internal state, for the file layer only.
  struct State;
  std::unique_ptr<State> state;
};

void AssignText(TextFile& file, std::string_view dos_name);
void BindToConsole(TextFile& file);
void OpenText(TextFile& file);  // for reading
// True when the last OpenText of `file` came back without opening it because a key waited
// while its input kept the open busy: an input that cannot be read twice is read into its spool
// as it is opened, and its writer may be late, slow or without end. OpenText again goes on
// where that reading stopped.
bool InterruptedByKey(const TextFile& file);
// For writing: creates or empties the file, unless it is one of the files the run has opened
// as text inputs (by device and inode, whatever name reaches it: a link, another letter case,
// a descriptor's name under /proc/self/fd or /dev/fd, the FIFO or pipe a spool was read from).
// Such a file is left as it is and the create fails with kDosSharingViolation.
void CreateText(TextFile& file);
// Reads one line into `line`: it ends at CR, LF or CR LF; at most 255 characters are kept and
// the rest of a longer line is skipped. Ctrl-Z or the physical end ends the file.
void ReadLine(TextFile& file, ShortStr& line);
// ReadLine without the copy: the line's text in place, valid until the next read of `file`.
std::string_view ReadLineView(TextFile& file);
bool AtEnd(TextFile& file);
// Reads up to `count` lines as ReadLine reads them (each after an AtEnd that is false) and keeps
// nothing of them: the number of lines read, fewer only where the file ends or a read fails.
uint32_t SkipLines(TextFile& file, uint32_t count);
void CloseText(TextFile& file);
// Reading at positions of a file open for reading: TextPosition is the offset, in the file that
// is actually read, of the next unread byte (the start of the line ReadLine reads next);
// LineAt is the text of the line that starts at `position` (as ReadLine would read it there),
// in place and valid until the next read of the file, without moving where ReadLine goes on.
// MapForPositions maps a regular file (or the spool of an input read once) into memory for
// LineAt, where the address space has room for it, so that a read at a position costs no copy
// and no call into the host: true when it is mapped, until the file is closed. PrefetchLineAt
// asks for the memory that LineAt will read at a position of a mapped file.
uint64_t TextPosition(TextFile& file);
std::string_view LineAt(TextFile& file, uint64_t position);
bool MapForPositions(TextFile& file);
void PrefetchLineAt(const TextFile& file, uint64_t position);

void WriteText(TextFile& file, std::string_view text);
void WriteChar(TextFile& file, uint8_t c);
void WriteInt(TextFile& file, int64_t n, int width = 0);
void WriteReal(TextFile& file, double x, int width, int decimals);
void WriteLineEnd(TextFile& file);  // CR LF

class BinaryFile {
 public:
  BinaryFile();
  ~BinaryFile();
  BinaryFile(const BinaryFile&) = delete;
  BinaryFile& operator=(const BinaryFile&) = delete;
  int fd = -1;
  std::string name;          // DOS name, for the fault rules
  bool interrupted = false;  // the last ReadBlock was cut short by a waiting key
  int64_t size_at_open = 0;  // the file's size when it was opened
  uint64_t position = 0;     // bytes read since
  bool size_fresh = false;   // opened, and no block read since
};

// OpenMode: 0 read only (the file can never be changed), 2 read/write (the default).
struct OpenModeVariable {
  operator uint8_t() const;  // NOLINT
  const OpenModeVariable& operator=(int mode) const;
};
inline constexpr OpenModeVariable OpenMode{};

// Only regular files open as binary files: a directory, FIFO or device gives 5.
void OpenBinary(BinaryFile& file, std::string_view dos_name);
// Up to `count` bytes (at most 65535): fewer only where the file ends, or where a read that
// waited for its data was cut short by a key.
uint32_t ReadBlock(BinaryFile& file, void* block, uint32_t count);
// True when the last ReadBlock of `file` came back without reading anything because a key
// waited while the read waited for its data (a stalled device): the block can be read again.
// A read that the host does not let be interrupted only keeps the screen drawn.
bool InterruptedByKey(const BinaryFile& file);
// The file's size; asked before the first block read, the size its open found.
int64_t FileSizeOf(BinaryFile& file);
void CloseBinary(BinaryFile& file);


// The pending I/O result (0 when none); reading it clears it.
int IoResult();
// A pending I/O result stops the program with it as a fatal error.
void IoCheck();

// Writes every text file's buffered output (before the program ends, also on a fatal error).
void FlushAllTextFiles();

}  // namespace vorn
