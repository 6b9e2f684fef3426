// Text and binary files of the DOS machine on host files, with DOS error codes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/cells/number_text.h"
#include "engine/dos/console.h"
#include "engine/dos/dos_codes.h"
#include "engine/dos/files.h"
#include "engine/dos/machine.h"
#include "engine/dos/system.h"
#include "engine/host/files/dos_path.h"
#include "engine/host/ending/exit_lines.h"
#include "engine/host/search/found_file.h"
#include "engine/host/host_state.h"
#include "engine/host/search/listing_reader.h"
#include "engine/host/files/mapped_file.h"
#include "engine/host/files/text_run.h"
#include "engine/host/files/text_spool.h"
#include "engine/host/files/waiting_read.h"
#include "engine/host/posix/write_all.h"

namespace vorn {

namespace {
// Reads of text files are large: a comparer reads files of millions of lines line by line.
constexpr size_t kReadBuffer = 1 << 18;
constexpr size_t kTextBuffer = 1 << 16;  // writing
// Reads at a position fetch this much, so that the lines after it come without another read.
constexpr size_t kWindowBytes = 1 << 16;
// A regular file is read through a mapping of it, this much at a time: each window's pages are
// brought in before its lines are read, and let go once they have been.
constexpr uint64_t kMappedWindow = 1 << 20;
// Reading through the mapping, each line asks for the bytes this far ahead of it, which no copy
// has brought into the processor's caches.
constexpr size_t kMappedAhead = 4096;

bool Pending() {
  return M().io_result != 0;
}
void Fail(int code) {
  if (M().io_result == 0) M().io_result = code;
}

std::string ParentOf(const std::string& path) {
  size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

// Opens an existing file for reading (or read/write) without ever blocking on a FIFO, refusing
// directories, and with `regular_only` everything but regular files. Regular files stay
// non-blocking (which changes nothing for disk files, but keeps a reader of a pseudo-file
// such as /proc/kmsg from waiting forever); a FIFO or terminal read as a text file blocks like
// any pipe. A terminal opened never becomes the program's controlling terminal. Returns the fd or -1 with the DOS code left pending; `*seen` is what the open
// found the file to be.
int OpenExisting(std::string_view dos_name, int flags, bool regular_only, struct stat* seen) {
  Machine& m = M();
  if (!m.faults.Empty()) {
    if (int code = m.faults.Check(FaultOp::kOpen, LastName(dos_name))) {
      Fail(code);
      return -1;
    }
  }
  // The regular file a search has just found for reading, spelled as the search spelled it, is
  // open already, and the path it names is known.
  const bool found_file_may_be_it = regular_only && (flags & O_ACCMODE) == O_RDONLY;
  if (found_file_may_be_it) {
    if (int fd = TakeFoundFileSpelled(dos_name, seen); fd >= 0) return fd;
  }
  HostPath p = LexicalHostPath(m, dos_name);
  if (p.error) {
    Fail(p.error);
    return -1;
  }
  if (p.is_drive_root()) {
    Fail(kDosAccessDenied);
    return -1;
  }
  // Or spelled otherwise: it is open already, as this would open it.
  if (found_file_may_be_it) {
    if (int fd = TakeFoundFile(p.path, seen); fd >= 0) return fd;
  }
  // A walk's searches give back the handles of the directories they hold open when the
  // process may open no more files.
  std::string opened;
  int missing;
  const int fd = OpenResolved(
      m, p,
      [flags](const std::string& path) {
        return OpenMakingRoom(AT_FDCWD, path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      },
      &opened, &missing);
  if (fd < 0) {
    Fail(missing ? missing : errno == ENOENT ? kDosFileNotFound : DosCodeOfErrno(errno));
    return -1;
  }
  struct stat& st = *seen;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || (regular_only && !S_ISREG(st.st_mode))) {
    close(fd);
    Fail(kDosAccessDenied);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Whether `st` is a file the run has opened as a text input, or an input a spool was read from.
bool IsTextInput(Machine& m, const struct stat& st) {
  const HostState& host = HostOf(m);
  const std::pair<uint64_t, uint64_t> identity{st.st_dev, st.st_ino};
  if (std::find(host.text_inputs.begin(), host.text_inputs.end(), identity) !=
      host.text_inputs.end()) {
    return true;
  }
  return std::any_of(host.spools.begin(), host.spools.end(), [&st](const auto& spool) {
    return spool->device == st.st_dev && spool->inode == st.st_ino;
  });
}

void RememberTextInput(Machine& m, int fd) {
  struct stat st;
  if (fstat(fd, &st) == 0 && !IsTextInput(m, st)) {
    HostOf(m).text_inputs.emplace_back(st.st_dev, st.st_ino);
  }
}

}  // namespace

struct TextFile::State {
  enum class Mode { kClosed, kRead, kWrite };
  std::string dos_name;
  bool console = false;
  Mode mode = Mode::kClosed;
  int fd = -1;
  std::vector<char> buffer;
  // Reading: the bytes read are those of the buffer, or of the window of the mapping that reads
  // come from; unread bytes are bytes[pos, end), and bytes[0] is at buffer_offset in the file.
  const char* bytes = nullptr;
  size_t pos = 0, end = 0;
  uint64_t buffer_offset = 0;
  bool from_mapping = false;  // reading: the bytes are those of `mapped`
  bool physical_end = false;
  bool regular = false;      // reading a regular file (or a spool), which never waits in poll
  bool interrupted = false;  // the last OpenText was cut short by a waiting key
  ExitLines exit_lines;      // writing: what a signal that ends the program still writes
  ShortStr gathered;         // reading: a line that did not stand whole in the buffer
  // The file mapped as it was opened (a regular file or a spool), which the reads come from
  // until they reach its end or it lost bytes, and which reading at positions uses once asked
  // to (the file mapped then if it was not yet); and the bytes of the file from window_offset
  // on, for what the mapping lacks.
  MappedFile mapped;
  bool map_tried = false;
  bool for_positions = false;  // reads at positions come from `mapped`, whose pages all stay
  std::vector<char> window;
  uint64_t window_offset = 0;

  // Reading at positions: maps the file, once per open; nothing where it cannot be mapped.
  void MapForPositions() {
    if (map_tried) return;
    map_tried = true;
    if (mapped.Mapped()) {
      // Mapped for reading, where pages come as they are read: all of them now, as a file mapped
      // for positions has them. The file may have lost some: LineAt reads zeros there.
      WaitingPopulate(M(), mapped, 0, mapped.Size());
      for_positions = true;
      return;
    }
    struct stat st;
    if (regular && fstat(fd, &st) == 0 && st.st_size > 0) {
      for_positions = mapped.Map(fd, static_cast<uint64_t>(st.st_size));
    }
  }

  // Reading: the reads go on from the file itself, at `offset`, into the buffer.
  void ReadFromFileAt(uint64_t offset) {
    from_mapping = false;
    if (buffer.empty()) buffer.resize(kReadBuffer);
    bytes = buffer.data();
    buffer_offset = offset;
    pos = end = 0;
    if (lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
      Fail(DosCodeOfErrno(errno));
      physical_end = true;
    }
  }
  // Reading through the mapping: the window after the one read, with its pages brought in
  // first; false when the mapping ends there or the file no longer has those pages (it shrank),
  // and reads then go on from the file (a file that grew gives its new bytes, one that shrank
  // ends where it now ends).
  bool NextWindow() {
    const uint64_t from = buffer_offset + end;
    if (from < mapped.Size()) {
      const uint64_t length = std::min(kMappedWindow, mapped.Size() - from);
      if (WaitingPopulate(M(), mapped, from, length)) {
        if (!for_positions) mapped.Drop(buffer_offset, end);
        bytes = mapped.Data() + from;
        buffer_offset = from;
        pos = 0;
        end = static_cast<size_t>(length);
        return true;
      }
    } else if (struct stat st; fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) <= from) {
      physical_end = true;  // the file has not grown: nothing to read from it
      return false;
    }
    ReadFromFileAt(from);
    return false;
  }
  // Reading through the mapping, a NUL at pos: where the file shrank, the mapping shows NUL for
  // bytes it no longer has, so the line there is read from the file as it now is.
  // Pre: pos < end.
  bool LostBytesAtPos() {
    if (!from_mapping || bytes[pos] != '\0') return false;
    ReadFromFileAt(buffer_offset + pos);
    return true;
  }

  // Reading: makes a byte available unless the file has ended; false at the end. A read that
  // waits keeps the screen drawn (a terminal is waited for in poll, a stalled regular file is
  // watched by the frame ticker); it is not cut short by keys.
  bool Fill() { return pos < end || Refill(); }
  // Fill's read, out of the way of the bytes read from the buffer.
  [[gnu::noinline]] bool Refill() {
    if (physical_end) return false;
    if (from_mapping && NextWindow()) return true;
    if (physical_end) return false;
    bool key = false;
    ssize_t n = WaitingRead(M(), fd, regular ? WaitHow::kAtOnce : WaitHow::kPoll, buffer.data(),
                            buffer.size(), false, &key);
    if (n > 0) {
      buffer_offset += end;
      pos = 0;
      end = static_cast<size_t>(n);
      return true;
    }
    if (n < 0) Fail(DosCodeOfErrno(errno));
    physical_end = true;
    return false;
  }
  // Reading: the number of bytes from pos on before the next one that ends text, or to end.
  size_t RunLength() const {
    return from_mapping ? TextRunLength<true>(bytes + pos, end - pos)
                        : TextRunLength(bytes + pos, end - pos);
  }
  // Reading: moves past the CR, LF or CR LF at pos that ends a line; a Ctrl-Z there stays
  // unread, as the file has ended. Pre: pos < end, at a byte that ends text.
  void PassLineEnd() {
    const char c = bytes[pos];
    if (c == kCtrlZ) return;
    ++pos;
    if (c == '\r' && Fill() && bytes[pos] == '\n') ++pos;
  }
  // Writing: sends the buffered bytes to the file; with `whole_lines` (a full buffer) only up
  // to the last line end, keeping the line begun, so that the file holds whole lines whenever
  // the program may be ended from outside.
  void Flush(bool whole_lines = false) {
    size_t upto = end;
    if (whole_lines) {
      while (upto > 0 && buffer[upto - 1] != '\n') --upto;
      if (upto == 0) upto = end;  // one line longer than the buffer goes out as it is
    }
    const posix::Written w = posix::WriteAllTold(
        fd, buffer.data(), upto, posix::WhenFull::kFail,
        [&](size_t) { exit_lines.Writing(upto, lseek(fd, 0, SEEK_CUR)); },
        [&](size_t done) { exit_lines.Sent(done); });
    const size_t done = w.bytes;
    if (w.error != 0) Fail(DosCodeOfErrno(w.error));
    exit_lines.Written();
    exit_lines.Emptied();
    if (done < upto) {  // failed: nothing more goes to this file, and no line begun stays in it
      CutBackToLineEnd(fd, buffer.data(), done);
      upto = end;
    }
    if (upto < end) std::memmove(buffer.data(), buffer.data() + upto, end - upto);
    end -= upto;
    exit_lines.Held(end);
  }
};

TextFile::TextFile() : state(std::make_unique<State>()) {}
TextFile::~TextFile() {
  if (!HasMachine()) {
    state->exit_lines.Detach();
    if (state->fd >= 0) close(state->fd);
    return;
  }
  if (state->mode == TextFile::State::Mode::kWrite) state->Flush();
  state->exit_lines.Detach();
  if (state->fd >= 0) close(state->fd);
  auto& open = HostOf(M()).open_text_files;
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

void AssignText(TextFile& file, std::string_view dos_name) {
  file.state->dos_name = std::string(dos_name);
  file.state->console = false;
}

void BindToConsole(TextFile& file) {
  file.state->dos_name.clear();
  file.state->console = true;
}

namespace {
void Register(TextFile& file) {
  auto& open = HostOf(M()).open_text_files;
  if (std::find(open.begin(), open.end(), &file) == open.end()) open.push_back(&file);
}
void CloseHost(TextFile::State& s) {
  if (s.mode == TextFile::State::Mode::kWrite) s.Flush();
  s.exit_lines.Detach();
  if (s.fd >= 0) close(s.fd);
  s.fd = -1;
  s.mode = TextFile::State::Mode::kClosed;
  s.buffer.clear();
  s.buffer.shrink_to_fit();
  s.bytes = nullptr;
  s.from_mapping = false;
  s.mapped.Unmap();
  s.map_tried = false;
  s.for_positions = false;
  s.window.clear();
  s.window.shrink_to_fit();
}
}  // namespace

void OpenText(TextFile& file) {
  if (Pending()) return;
  TextFile::State& s = *file.state;
  if (s.console) {
    s.mode = TextFile::State::Mode::kRead;
    return;
  }
  CloseHost(s);
  s.interrupted = false;
  struct stat st;
  int fd = OpenExisting(s.dos_name, O_RDONLY, false, &st);
  if (fd >= 0) fd = ReadableAgain(M(), fd, s.dos_name, &s.interrupted);
  if (fd < 0) return;
  RememberTextInput(M(), fd);
  s.regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  s.fd = fd;
  s.mode = TextFile::State::Mode::kRead;
  s.pos = s.end = 0;
  s.buffer_offset = 0;
  s.physical_end = false;
  // A regular file's bytes are read where the host keeps them, without a copy into the buffer.
  s.from_mapping =
      s.regular && st.st_size > 0 && s.mapped.Map(fd, static_cast<uint64_t>(st.st_size), false);
  if (s.from_mapping) {
    s.bytes = s.mapped.Data();
  } else {
    s.buffer.resize(kReadBuffer);
    s.bytes = s.buffer.data();
  }
  Register(file);
}

void CreateText(TextFile& file) {
  if (Pending()) return;
  Machine& m = M();
  TextFile::State& s = *file.state;
  if (s.console) {
    s.mode = TextFile::State::Mode::kWrite;
    return;
  }
  CloseHost(s);
  if (int code = m.faults.Check(FaultOp::kCreate, LastName(s.dos_name))) return Fail(code);
  HostPath p = LexicalHostPath(m, s.dos_name);
  std::string target;
  if (int code = ResolveForCreate(m, p, &target)) return Fail(code);
  // An input that cannot be opened for writing (a FIFO, a read-only file) is known by its name.
  struct stat st;
  if (stat(target.c_str(), &st) == 0 && IsTextInput(m, st)) return Fail(kDosSharingViolation);
  // Opened without emptying it: only the open itself shows what some names reach (a
  // descriptor's name reaches what that descriptor has open at this moment).
  int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return Fail(DosCodeOfErrno(errno));
  int code = 0;
  if (fstat(fd, &st) != 0) {
    code = DosCodeOfErrno(errno);
  } else if (S_ISDIR(st.st_mode)) {
    code = kDosAccessDenied;
  } else if (IsTextInput(m, st)) {
    code = kDosSharingViolation;
  } else if (S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
    code = DosCodeOfErrno(errno);
  }
  if (code) {
    close(fd);
    return Fail(code);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  ForgetNames(m, ParentOf(target));
  s.fd = fd;
  s.mode = TextFile::State::Mode::kWrite;
  s.buffer.resize(kTextBuffer);
  s.end = 0;
  s.exit_lines.Attach(fd, s.buffer.data(), true);
  Register(file);
}

namespace {
// What a read that reads nothing gives: an empty text, which can be copied as any other.
constexpr std::string_view kNoText("");

// A line that does not stand whole in the bytes read with the byte after its end: it crosses
// their end, or its last byte ends it (a CR then may have its LF in the next read, which
// refills them). Gathered into s.gathered; false when the file lost bytes of it while it was
// read through the mapping, and it is to be read again from its start, now from the file.
// Pre: `k` bytes from pos on are text.
bool GatherLine(TextFile::State& s, size_t k) {
  const uint64_t start = s.buffer_offset + s.pos;
  s.gathered = std::string_view(s.bytes + s.pos, k);
  s.pos += k;
  while (s.Fill()) {
    if (s.from_mapping && s.bytes[s.pos] == '\0') {
      s.ReadFromFileAt(start);
      return false;
    }
    if (kEndsText[static_cast<uint8_t>(s.bytes[s.pos])]) {
      s.PassLineEnd();
      break;
    }
    const size_t n = s.RunLength();
    s.gathered += std::string_view(s.bytes + s.pos, n);
    s.pos += n;
  }
  return true;
}
}  // namespace

std::string_view ReadLineView(TextFile& file) {
  Machine& m = M();
  if (m.io_result != 0) return kNoText;
  TextFile::State& s = *file.state;
  if (s.console) [[unlikely]] {
    ReadLine(s.gathered, ShortStr::kMaxLength);
    return s.gathered.View();
  }
  if (s.mode != TextFile::State::Mode::kRead) [[unlikely]] {
    Fail(kDosNotOpenForInput);
    return kNoText;
  }
  // Only look at the name when there are rules: this runs once per line read.
  if (!m.faults.Empty()) [[unlikely]] {
    if (int code = m.faults.Check(FaultOp::kRead, LastName(s.dos_name))) {
      Fail(code);
      return kNoText;
    }
  }
  while (s.Fill()) {
    // Most lines stand whole in the bytes read, with the byte after their end: given where they
    // are.
    const char* start = s.bytes + s.pos;
    const size_t left = s.end - s.pos;
    if (s.from_mapping && left > kMappedAhead) __builtin_prefetch(start + kMappedAhead);
    const size_t k = s.from_mapping ? TextRunLength<true>(start, left) : TextRunLength(start, left);
    if (k < left && s.from_mapping && start[k] == '\0') [[unlikely]] {
      s.ReadFromFileAt(s.buffer_offset + s.pos);  // the file lost bytes of this line
      continue;
    }
    if (k + 1 >= left) [[unlikely]] {
      if (GatherLine(s, k)) return s.gathered.View();
      continue;
    }
    const char c = start[k];
    s.pos += k;
    if (c != kCtrlZ) s.pos += 1 + (c == '\r' && start[k + 1] == '\n');  // a Ctrl-Z stays unread
    return {start, std::min<size_t>(k, ShortStr::kMaxLength)};
  }
  return kNoText;
}

void ReadLine(TextFile& file, ShortStr& line) {
  line = ReadLineView(file);
}

namespace {
// Skips up to `count` lines that stand whole in bytes[pos, end) with the byte after each one's
// end, as ReadLineView would read them, 64 bytes at a time; stops before a line that does not,
// or that a Ctrl-Z or (read through the mapping) a NUL stops, which ReadLineView then reads.
// The number of lines skipped.
template <bool kMapped>
uint32_t SkipLinesInPlace(TextFile::State& s, uint32_t count) {
  const char* p = s.bytes;
  size_t line = s.pos;  // where the line being skipped starts
  uint32_t done = 0;
  for (size_t block = s.pos; block + 64 < s.end; block += 64) {
    if (kMapped && block + kMappedAhead < s.end) __builtin_prefetch(p + block + kMappedAhead);
    for (uint64_t stops = TextStops64<kMapped>(p + block); stops; stops &= stops - 1) {
      const size_t at = block + static_cast<size_t>(std::countr_zero(stops));
      if (at < line) continue;  // the LF of a CR LF passed already
      const char c = p[at];
      if (c == kCtrlZ || (kMapped && c == '\0')) {
        s.pos = line;
        return done;
      }
      line = at + 1 + (c == '\r' && p[at + 1] == '\n');  // at + 1 < end: the block's next byte
      if (++done == count) {
        s.pos = line;
        return done;
      }
    }
  }
  s.pos = line;
  return done;
}
}  // namespace

uint32_t SkipLines(TextFile& file, uint32_t count) {
  TextFile::State& s = *file.state;
  // Where no fault rule looks at each read, the lines that stand whole in the bytes read are
  // skipped in place.
  const bool in_place = M().faults.Empty() && s.mode == TextFile::State::Mode::kRead && !s.console;
  uint32_t done = 0;
  while (done < count && !AtEnd(file)) {
    if (in_place) {
      done += s.from_mapping ? SkipLinesInPlace<true>(s, count - done)
                             : SkipLinesInPlace<false>(s, count - done);
      if (done == count || AtEnd(file)) break;
    }
    ReadLineView(file);
    ++done;
  }
  return done;
}

uint64_t TextPosition(TextFile& file) {
  const TextFile::State& s = *file.state;
  return s.buffer_offset + s.pos;
}

std::string_view LineAt(TextFile& file, uint64_t position) {
  if (Pending()) return kNoText;
  TextFile::State& s = *file.state;
  if (s.mode != TextFile::State::Mode::kRead || s.console) {
    Fail(kDosNotOpenForInput);
    return kNoText;
  }
  FaultRules& faults = M().faults;
  if (!faults.Empty()) {
    if (int code = faults.Check(FaultOp::kRead, LastName(s.dos_name))) {
      Fail(code);
      return kNoText;
    }
  }
  // A line's text is its first 255 bytes at most: the mapping or the window must hold them, or
  // the file's end. The last bytes of the file as it was mapped are read again, as the file
  // may have grown since.
  if (s.for_positions && position <= s.mapped.Size() &&
      s.mapped.Size() - position >= ShortStr::kMaxLength) {
    const char* start = s.mapped.Data() + position;
    return {start, TextRunLength(start, ShortStr::kMaxLength)};
  }
  const uint64_t window_end = s.window_offset + s.window.size();
  const bool held = !s.window.empty() && position >= s.window_offset &&
                    (position + ShortStr::kMaxLength <= window_end ||
                     (s.window.size() < kWindowBytes && position <= window_end));
  if (!held) {
    s.window.resize(kWindowBytes);
    size_t got = 0;
    while (got < kWindowBytes) {
      ssize_t n = pread(s.fd, s.window.data() + got, kWindowBytes - got,
                        static_cast<off_t>(position + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        s.window.clear();
        Fail(DosCodeOfErrno(errno));
        return kNoText;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    s.window.resize(got);
    s.window_offset = position;
  }
  const char* start = s.window.data() + (position - s.window_offset);
  size_t avail = s.window.size() - (position - s.window_offset);
  return {start, TextRunLength(start, std::min<size_t>(avail, ShortStr::kMaxLength))};
}

bool MapForPositions(TextFile& file) {
  TextFile::State& s = *file.state;
  if (s.mode != TextFile::State::Mode::kRead || s.console) return false;
  s.MapForPositions();
  return s.for_positions;
}

void PrefetchLineAt(const TextFile& file, uint64_t position) {
  const MappedFile& mapped = file.state->mapped;
  if (position >= mapped.Size()) return;
  // A line of a few dozen characters, and the byte that ends it, often cross a cache line.
  const char* text = mapped.Data() + position;
  __builtin_prefetch(text);
  if (mapped.Size() - position > 64) __builtin_prefetch(text + 64);
}

bool InterruptedByKey(const TextFile& file) {
  return file.state->interrupted;
}

bool AtEnd(TextFile& file) {
  TextFile::State& s = *file.state;
  if (s.console) return false;
  if (s.mode != TextFile::State::Mode::kRead) return true;
  if (Pending()) return true;
  while (s.Fill()) {
    if (!s.LostBytesAtPos()) return s.bytes[s.pos] == kCtrlZ;
  }
  return true;
}

void CloseText(TextFile& file) {
  if (Pending()) return;
  TextFile::State& s = *file.state;
  if (s.console) {
    s.mode = TextFile::State::Mode::kClosed;
    return;
  }
  CloseHost(s);
  auto& open = HostOf(M()).open_text_files;
  open.erase(std::remove(open.begin(), open.end(), &file), open.end());
}

namespace {
// Appends to a file's write buffer; false when nothing is to be written.
bool BeginWrite(TextFile& file) {
  if (Pending()) return false;
  TextFile::State& s = *file.state;
  if (s.mode != TextFile::State::Mode::kWrite) {
    Fail(105);  // file not open for output
    return false;
  }
  if (int code = M().faults.Check(FaultOp::kWrite, LastName(s.dos_name))) {
    Fail(code);
    return false;
  }
  return true;
}
void Append(TextFile::State& s, const char* data, size_t n) {
  while (n > 0) {
    if (s.end == s.buffer.size()) {
      s.Flush(true);
      if (Pending()) return;
    }
    size_t take = std::min(n, s.buffer.size() - s.end);
    std::memcpy(s.buffer.data() + s.end, data, take);
    s.end += take;
    s.exit_lines.Held(s.end);
    data += take;
    n -= take;
  }
}
}  // namespace

void WriteText(TextFile& file, std::string_view text) {
  if (file.state->console) return Pending() ? void() : ConsoleFileText(text);
  if (BeginWrite(file)) Append(*file.state, text.data(), text.size());
}

void WriteChar(TextFile& file, uint8_t c) {
  char ch = static_cast<char>(c);
  WriteText(file, std::string_view(&ch, 1));
}

void WriteInt(TextFile& file, int64_t n, int width) {
  char text[kNumberTextMax];
  WriteText(file, std::string_view(text, FormatInt(n, width, text)));
}

void WriteReal(TextFile& file, double x, int width, int decimals) {
  char text[kNumberTextMax];
  WriteText(file, std::string_view(text, FormatReal(x, width, decimals, text)));
}

void WriteLineEnd(TextFile& file) {
  if (file.state->console) return Pending() ? void() : ConsoleFileLineEnd();
  if (BeginWrite(file)) Append(*file.state, "\r\n", 2);
}

void FlushAllTextFiles() {
  for (TextFile* f : HostOf(M()).open_text_files) {
    if (f->state->mode == TextFile::State::Mode::kWrite) f->state->Flush();
  }
}

BinaryFile::BinaryFile() = default;
BinaryFile::~BinaryFile() {
  if (fd >= 0) close(fd);
}

OpenModeVariable::operator uint8_t() const {
  return M().open_mode;
}
const OpenModeVariable& OpenModeVariable::operator=(int mode) const {
  M().open_mode = static_cast<uint8_t>(mode);
  return *this;
}

void OpenBinary(BinaryFile& file, std::string_view dos_name) {
  if (Pending()) return;
  if (file.fd >= 0 && !CloseFoundFileLater(file.fd)) close(file.fd);
  file.fd = -1;
  file.name = std::string(dos_name);
  struct stat st;
  int fd = OpenExisting(dos_name, M().open_mode == 0 ? O_RDONLY : O_RDWR, true, &st);
  if (fd < 0) return;
  // Measure the device, not memory: drop what the host cached of this file.
  if (!M().keep_cache) posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  file.fd = fd;
  file.size_at_open = st.st_size;
  file.position = 0;
  file.size_fresh = true;
}

namespace {
// A block read held by a fault rule: it waits in the kernel, watched as the read of a stalled
// device is, until a key waits. Read from a pipe that nobody ever writes to.
void HoldUntilKey(Machine& m) {
  static const int never = [] {
    int ends[2];
    return pipe2(ends, O_CLOEXEC) == 0 ? ends[0] : -1;
  }();
  char byte;
  for (bool key = false; !key;) {
    if (WaitingRead(m, never, WaitHow::kAtOnce, &byte, 1, true, &key) < 0 && errno != EINTR) {
      return;
    }
  }
}
}  // namespace

uint32_t ReadBlock(BinaryFile& file, void* block, uint32_t count) {
  file.interrupted = false;
  file.size_fresh = false;
  if (Pending()) return 0;
  if (file.fd < 0) {
    Fail(kDosFileNotOpen);
    return 0;
  }
  Machine& m = M();
  if (!m.faults.Empty() && m.faults.Check(FaultOp::kHold, LastName(file.name))) {
    ++m.reads_held;
    HoldUntilKey(m);
    file.interrupted = true;
    return 0;
  }
  if (!m.faults.Empty()) {
    if (int code = m.faults.Check(FaultOp::kRead, LastName(file.name))) {
      Fail(code);
      return 0;
    }
  }
  if (count > 65535) count = 65535;
  uint32_t done = 0;
  auto* out = static_cast<char*>(block);
  while (done < count) {
    bool key = false;
    ssize_t n = WaitingRead(m, file.fd, WaitHow::kAtOnce, out + done, count - done, true, &key);
    if (n > 0) {
      done += static_cast<uint32_t>(n);
      file.position += static_cast<uint64_t>(n);
      if (key) break;  // met after this block, as a key between blocks is
      // A read that stops short where the file ended when it was opened has reached its end:
      // the block is what DOS delivers there, and the next block read finds out whether the
      // file has grown since. A read that stops short anywhere else (a pseudo-file, a network
      // file's partial answer, a file that changed size) is read on.
      if (file.position == static_cast<uint64_t>(file.size_at_open)) break;
      continue;
    }
    if (key) {
      file.interrupted = done == 0;
      break;
    }
    if (n < 0) Fail(DosCodeOfErrno(errno));
    break;
  }
  return done;
}

bool InterruptedByKey(const BinaryFile& file) {
  return file.interrupted;
}

int64_t FileSizeOf(BinaryFile& file) {
  if (Pending()) return 0;
  // Asked before the first block read: the size the open has just seen.
  if (file.fd >= 0 && file.size_fresh) return file.size_at_open;
  struct stat st;
  if (file.fd < 0 || fstat(file.fd, &st) != 0) {
    Fail(file.fd < 0 ? kDosFileNotOpen : DosCodeOfErrno(errno));
    return 0;
  }
  return st.st_size;
}

void CloseBinary(BinaryFile& file) {
  if (Pending()) return;
  if (file.fd < 0) return Fail(kDosFileNotOpen);
  // A file opened ahead by a search's thread is closed by that thread, where closing it cannot
  // fail (see open_ahead.h).
  if (CloseFoundFileLater(file.fd)) {
    ++HostOf(M()).files_closed_ahead;
  } else if (close(file.fd) != 0) {
    Fail(DosCodeOfErrno(errno));
  }
  file.fd = -1;
}

int IoResult() {
  int code = M().io_result;
  M().io_result = 0;
  return code;
}

void IoCheck() {
  if (int code = IoResult()) FatalError(code);
}

}  // namespace vorn
