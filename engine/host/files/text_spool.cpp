// The spools of inputs that cannot be read twice.
#include "engine/host/files/text_spool.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/cells/short_str.h"
#include "engine/host/files/dos_path.h"
#include "engine/host/console/frame_ticker.h"
#include "engine/host/files/text_run.h"
#include "engine/host/files/waiting_read.h"
#include "engine/host/host_state.h"
#include "engine/host/posix/write_all.h"

namespace vorn {
namespace {

constexpr size_t kBlockBytes = 1 << 16;
// A device's line that runs past this has no end in sight (/dev/zero). Once no key can come any
// more (standard input has ended), reading it further is met as a key, which is then Esc:
// otherwise the reading would go on for ever. A pipe's, a FIFO's or a socket's data is what its
// writer sends, however long its lines, and is read to its end.
constexpr uint64_t kEndlessLineBytes = 1 << 20;
// A spool leaves a twentieth of its file system free, and looks at the free space again each
// time it has grown by at most this much.
constexpr uint64_t kRoomStepBytes = 16 << 20;

int Failed(Machine& m, int error) {
  if (m.io_result == 0) m.io_result = DosCodeOfErrno(error);
  return -1;
}

// The directory of temporary files: TMPDIR, else /tmp.
std::string TemporaryDirectory() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

// An unlinked temporary file for reading and writing, or -1 with errno set.
int AnonymousFile() {
  const std::string where = TemporaryDirectory();
  int fd = open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string name = where + "/vorn-spool-XXXXXX";
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

// A reader of the spool with its own position, so that two opens never share one.
int OpenSpool(Machine& m, int spool_fd) {
  std::string self = "/proc/self/fd/" + std::to_string(spool_fd);
  int fd = open(self.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failed(m, errno);
  return fd;
}

// How many bytes the spool on `fd` may grow by before it looks again: up to kRoomStepBytes of
// what its file system has free beyond the twentieth that it leaves.
uint64_t RoomToGrow(int fd) {
  struct statvfs fs;
  if (fstatvfs(fd, &fs) != 0) return kRoomStepBytes;
  const uint64_t free_bytes = uint64_t{fs.f_bavail} * fs.f_frsize;
  const uint64_t left_free = uint64_t{fs.f_blocks} * fs.f_frsize / 20;
  return free_bytes > left_free ? std::min(free_bytes - left_free, kRoomStepBytes) : 0;
}

// Appends to `out` what the spool keeps of the input's bytes [p, p + n): of each line its first
// 255 bytes and every byte of its line end, so that every read sees the same lines; nothing
// from a Ctrl-Z on, which ends the text.
void Keep(SpoolFile& spool, const char* p, size_t n, std::string& out) {
  const char* const end = p + n;
  while (p < end && !spool.text_ended) {
    const size_t run = TextRunLength(p, static_cast<size_t>(end - p));
    const uint64_t room =
        spool.line_bytes < ShortStr::kMaxLength ? ShortStr::kMaxLength - spool.line_bytes : 0;
    out.append(p, static_cast<size_t>(std::min<uint64_t>(run, room)));
    spool.line_bytes += run;
    p += run;
    if (p == end) break;
    if (static_cast<uint8_t>(*p) == kCtrlZ) {
      spool.text_ended = true;
      break;
    }
    out += *p++;
    spool.line_bytes = 0;
  }
}

enum class Copied { kAll, kKeyWaits, kFailed };

// Reads the input into its spool until it ends: its writer gone (a FIFO's once one has come,
// as `cat` would wait for it), or the end of a device. The input is read without blocking;
// while it keeps the reading waiting, and every frame interval while it delivers, the screen is
// drawn and the keyboard looked at, and a key that waits stops the reading.
Copied ReadIntoSpool(Machine& m, SpoolFile& spool, int* error) {
  using Clock = std::chrono::steady_clock;
  const auto frame = std::chrono::milliseconds(FrameTicker::kFrameIntervalMs);
  std::vector<char> block(kBlockBytes);
  std::string kept;
  auto next_look = Clock::now() + frame;
  while (true) {
    ssize_t n = read(spool.source, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    const bool no_writer_yet = n == 0 && spool.fifo && !spool.writer_seen;
    if (no_writer_yet || (n < 0 && errno == EAGAIN)) {
      if (!WaitReadable(m, spool.source, spool.keys, &spool.writer_seen)) return Copied::kKeyWaits;
      continue;
    }
    if (n < 0) {
      *error = errno;
      return Copied::kFailed;
    }
    if (n == 0) {
      close(spool.source);
      spool.source = -1;
      return Copied::kAll;
    }
    spool.writer_seen = true;
    kept.clear();
    Keep(spool, block.data(), static_cast<size_t>(n), kept);
    if (spool.bytes + kept.size() > spool.room_until) {
      spool.room_until = spool.bytes + RoomToGrow(spool.fd);
      if (spool.bytes + kept.size() > spool.room_until) {
        *error = ENOSPC;
        return Copied::kFailed;
      }
    }
    if ((*error = posix::WriteAll(spool.fd, kept.data(), kept.size()).error) != 0) {
      return Copied::kFailed;
    }
    spool.bytes += kept.size();
    if (spool.text_ended) {
      // Nothing after a Ctrl-Z is text: the input is read no further, and a writer that goes on
      // meets a closed pipe, as it would after `head`.
      close(spool.source);
      spool.source = -1;
      return Copied::kAll;
    }
    if (spool.char_device && spool.keys && spool.line_bytes > kEndlessLineBytes &&
        m.keyboard->EndOfInput()) {
      return Copied::kKeyWaits;
    }
    const auto now = Clock::now();
    if (now >= next_look) {
      next_look = now + frame;
      m.display->Refresh();
      if (spool.keys && m.keyboard->KeyWaiting()) return Copied::kKeyWaits;
    }
  }
}

// Whether the input on `fd` can be read only once: a pipe, a FIFO, a socket, a device, a
// terminal (what is typed on it is read once).
bool ReadOnlyOnce(const struct stat& st) {
  return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode);
}

// Whether `fd` and `other` are the same terminal, by whatever name each was opened (/dev/tty,
// /dev/stdin, /dev/pts/N): the device behind each, as the kernel tells it.
bool SameTerminal(int fd, int other) {
  if (isatty(fd) != 1 || isatty(other) != 1) return false;
  unsigned int a = 0, b = 0;
  if (ioctl(fd, TIOCGDEV, &a) == 0 && ioctl(other, TIOCGDEV, &b) == 0) return a == b;
  struct stat sa, sb;
  return fstat(fd, &sa) == 0 && fstat(other, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

// Whether the input on `fd` is the standard input that the keys come from.
bool IsKeyboardInput(int fd, const struct stat& st) {
  struct stat keys_from;
  return (fstat(STDIN_FILENO, &keys_from) == 0 && keys_from.st_dev == st.st_dev &&
          keys_from.st_ino == st.st_ino) ||
         SameTerminal(fd, STDIN_FILENO);
}

}  // namespace

SpoolFile::~SpoolFile() {
  if (fd >= 0) close(fd);
  if (source >= 0) close(source);
}

int ReadableAgain(Machine& m, int fd, std::string_view dos_name, bool* key_waiting) {
  HostState& host = HostOf(m);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int error = errno;
    close(fd);
    return Failed(m, error);
  }
  if (!ReadOnlyOnce(st)) return fd;
  // A terminal that shows the screen, in raw mode for its keys, cannot give the lines typed on
  // it too: neither the screen nor Esc could be had while they are typed in its line mode.
  if (m.display->ScreenSeenLive() &&
      (SameTerminal(fd, STDIN_FILENO) || SameTerminal(fd, STDOUT_FILENO))) {
    close(fd);
    m.host_lines.push_back(std::string(dos_name) +
                           ": the terminal that shows the screen is not read as a text file; it "
                           "is when the output goes to a pipe or a file");
    return Failed(m, EACCES);
  }
  auto found = std::find_if(host.spools.begin(), host.spools.end(), [&st](const auto& spool) {
    return spool->device == st.st_dev && spool->inode == st.st_ino;
  });
  if (found != host.spools.end()) {
    close(fd);  // the spool's own reading of the input goes on, if it has not ended
  } else {
    auto spool = std::make_unique<SpoolFile>();
    spool->fd = AnonymousFile();
    if (spool->fd < 0) {
      int error = errno;
      close(fd);
      // The input is there: what failed is the file it is read into, which the error code
      // alone would not tell.
      m.host_lines.push_back(std::string(dos_name) + ": cannot be read into a temporary file in " +
                             TemporaryDirectory() + ": " + std::strerror(error));
      return Failed(m, error);
    }
    spool->device = st.st_dev;
    spool->inode = st.st_ino;
    spool->source = fd;
    spool->fifo = S_ISFIFO(st.st_mode);
    spool->char_device = S_ISCHR(st.st_mode) && isatty(fd) != 1;
    spool->keys = !IsKeyboardInput(fd, st);
    spool->keyboard_terminal = !spool->keys && isatty(fd) == 1;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    host.spools.push_back(std::move(spool));
    found = host.spools.end() - 1;
  }
  SpoolFile& spool = **found;
  if (spool.source >= 0) {
    int error = 0;
    // Typed in the terminal's own line mode, with its echo and editing, to a Ctrl-D on an empty
    // line, as `cat` reads it.
    if (spool.keyboard_terminal) m.keyboard->LineMode(true);
    const Copied copied = ReadIntoSpool(m, spool, &error);
    if (spool.keyboard_terminal) m.keyboard->LineMode(false);
    switch (copied) {
      case Copied::kAll:
        break;
      case Copied::kKeyWaits:
        *key_waiting = true;
        return -1;
      case Copied::kFailed:
        host.spools.erase(found);
        return Failed(m, error);
    }
  }
  return OpenSpool(m, spool.fd);
}

}  // namespace vorn
