// Files of a directory opened ahead of the search that reads them, on a thread of their own.
//
// The slots form a ring that the thread fills and the program's thread empties, in order:
// `produced` counts the slots filled (its top bit set once the thread is done), `consumed` those
// handed over or let go. A slot between the two belongs to the program's thread, every other
// one to the thread. Each side sleeps on a futex word only when it finds nothing to do, and says
// so first, so that the other wakes it only then: the thread sleeps once the ring is full and
// is woken when it is half empty again, so that a search takes file after file without a
// system call for them.
//
// What is held ahead is bounded in files, in their bytes and in time: a file opened ahead is
// handed over only while it was opened a moment ago, so that what the search finds is what the
// path named then, not what it named before a long file was read.
//
// Files read to their end come back in a second ring, `close_put` counting those given,
// `close_got` those closed: the thread closes them when it wakes for room, or once a batch
// waits. A file is closed faster on the processor that opened it, and the program's thread
// then makes no system call for it at all; this is done only where closing a file opened
// read-only cannot fail (no flush step in the file system), so that no error goes unseen.
#include "engine/host/search/open_ahead.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>

#include "engine/codec/dos_names.h"
#include "engine/dos/faults.h"
#include "engine/host/posix/dir_records.h"
#include "engine/host/search/ahead_limits.h"
#include "engine/host/search/short_lock.h"

namespace vorn {
namespace {

// Files held open ahead at most: enough to stay ahead of a reader of small files, few beside
// what the process may open.
constexpr uint32_t kAhead = 128;
constexpr int64_t kAheadBytes = int64_t{4} << 20;  // beyond the first file held
std::atomic<int64_t> g_fresh_ns{kDefaultOpenAheadFreshness.count()};
constexpr uint32_t kDone = 1u << 31;
constexpr int kFileFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;
constexpr uint32_t kCloseSlots = 2 * kAhead;
// Files given back before the thread is woken to close them: it is woken for room as often.
constexpr uint32_t kCloseBatch = kAhead / 2;

// File systems whose files have no flush step on close, so that closing one opened read-only
// always succeeds: ext2, ext3 and ext4; XFS; tmpfs.
bool CloseNeverFails(int dir) {
  struct statfs fs;
  if (fstatfs(dir, &fs) != 0) return false;
  switch (static_cast<uint64_t>(fs.f_type)) {
    case 0xEF53:      // EXT2/3/4_SUPER_MAGIC
    case 0x58465342:  // XFS_SUPER_MAGIC
    case 0x01021994:  // TMPFS_MAGIC
      return true;
    default:
      return false;
  }
}

struct Slot {
  char name[NAME_MAX + 1];
  size_t length = 0;
  int fd = -1;
  struct stat st {};
  int64_t opened_ns = 0;
};

int64_t NowNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

}  // namespace

struct OpenAhead::State {
  std::string dir_path;
  std::string mask;
  bool hidden = false;
  int skip = 0;
  std::unique_ptr<char[]> records;  // the thread's buffer of directory records
  std::shared_ptr<std::vector<char>> kept;  // or all of them, read-only
  Slot slots[kAhead];
  std::atomic<uint32_t> produced{0};
  std::atomic<uint32_t> consumed{0};
  std::atomic<int64_t> bytes_held{0};  // the sizes of the files held ahead
  std::atomic<uint32_t> room{0};       // bumped to wake the thread
  std::atomic<bool> thread_waits{false};
  std::atomic<bool> taker_waits{false};
  std::atomic<bool> stop{false};
  pthread_t thread{};
  // Set by the thread before it hands the first file over: the directory's device, when
  // closing its files cannot fail, else -1.
  std::atomic<int64_t> closing_device{-1};
  std::atomic<bool> closer_waits{false};  // all is opened; it waits for files to close
  int to_close[kCloseSlots];
  std::atomic<uint32_t> close_put{0};
  std::atomic<uint32_t> close_got{0};

  bool CloseBatchWaits() { return close_put.load() - close_got.load() >= kCloseBatch; }

  // Closes the files given back so far (the thread only, and the destructor once it ended).
  void CloseGiven() {
    const uint32_t put = close_put.load();
    uint32_t got = close_got.load(std::memory_order_relaxed);
    if (got == put) return;
    for (; got != put; ++got) close(to_close[got % kCloseSlots]);
    close_got.store(got);
  }

  bool Wanted(const dirent64& record) {
    if (record.d_type != DT_REG) return false;
    std::string_view name = record.d_name;
    if (name[0] == '.' && !hidden) return false;
    return IsOwnDosName(name) && WildcardMatch(mask, name);
  }

  // Whether the files held ahead, `held` of them, leave room for one more; and whether, once
  // there was none, they leave room enough again to go on: half of what may be held.
  static bool HasRoom(uint32_t held, int64_t bytes) {
    return held == 0 || (held < kAhead && bytes < kAheadBytes);
  }
  static bool HasRoomAgain(uint32_t held, int64_t bytes) {
    return held == 0 || (held <= kAhead / 2 && bytes <= kAheadBytes / 2);
  }

  // Waits until there is room for one more file, closing what is given back meanwhile. False
  // when stopping.
  bool WaitForRoom(uint32_t filled) {
    if (HasRoom(filled - consumed.load(), bytes_held.load())) return !stop.load();
    while (true) {
      CloseGiven();
      uint32_t seen = room.load();
      thread_waits.store(true);
      if (stop.load()) return false;
      if (HasRoomAgain(filled - consumed.load(), bytes_held.load())) break;
      if (!CloseBatchWaits()) FutexWait(room, seen);
    }
    thread_waits.store(false);
    return true;
  }

  // Once every file is opened: closes what is given back until stopped.
  void CloseUntilStopped() {
    while (true) {
      CloseGiven();
      uint32_t seen = room.load();
      closer_waits.store(true);
      if (stop.load()) return;
      if (!CloseBatchWaits()) FutexWait(room, seen);
    }
  }

  // Lists the directory (or goes through the records kept of it) and fills the ring.
  void Run(int dir) {
    uint32_t filled = 0;
    if (kept) {
      OpenRecords(dir, kept->data(), kept->size(), filled);
      return;
    }
    while (true) {
      ssize_t n = posix::ReadRecords(dir, records.get(), posix::kRecordBytes);
      if (n <= 0 || !OpenRecords(dir, records.get(), static_cast<size_t>(n), filled)) return;
    }
  }

  // Opens the files wanted of `n` bytes of records, `filled` the slots filled so far. A file
  // that cannot be opened or is no regular file is left to the search, which meets the same;
  // one the process has no descriptor left for ends the opening ahead, as stopping does: then
  // false.
  bool OpenRecords(int dir, char* from, size_t n, uint32_t& filled) {
    for (size_t at = 0; at < n;) {
      const dirent64& record = *posix::NextRecordAt(from, &at);
      if (!Wanted(record)) continue;
      if (skip > 0) {
        --skip;
        continue;
      }
      if (!WaitForRoom(filled)) return false;
      int fd = openat(dir, record.d_name, kFileFlags);
      if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE) return false;
        continue;
      }
      Slot& slot = slots[filled % kAhead];
      if (fstat(fd, &slot.st) != 0 || !S_ISREG(slot.st.st_mode)) {
        close(fd);
        continue;
      }
      slot.length = std::strlen(record.d_name);
      std::memcpy(slot.name, record.d_name, slot.length);
      slot.fd = fd;
      slot.opened_ns = NowNs();
      bytes_held.fetch_add(slot.st.st_size);
      produced.store(++filled);
      if (taker_waits.load()) FutexWake(produced, 1);
    }
    return true;
  }

  static void* Thread(void* arg) {
    auto& s = *static_cast<State*>(arg);
    pthread_setname_np(pthread_self(), "open-ahead");
    int dir = open(s.dir_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      struct stat st;
      if (CloseNeverFails(dir) && fstat(dir, &st) == 0) s.closing_device.store(st.st_dev);
      s.Run(dir);
      close(dir);
    }
    s.produced.fetch_or(kDone);
    FutexWake(s.produced, 1);
    s.CloseUntilStopped();
    return nullptr;
  }

  // Hands the slots from `first` up to `upto` over, closing each but the one at `kept`
  // (UINT32_MAX: none); wakes the thread when it waits for the room they leave.
  void ConsumeUpTo(uint32_t first, uint32_t upto, uint32_t kept) {
    int64_t bytes = 0;
    for (uint32_t i = first; i != upto; ++i) {
      const Slot& slot = slots[i % kAhead];
      bytes += slot.st.st_size;
      if (i != kept) close(slot.fd);
    }
    int64_t left = bytes_held.fetch_sub(bytes) - bytes;
    consumed.store(upto);
    if (thread_waits.load() && HasRoomAgain((produced.load() & ~kDone) - upto, left)) {
      room.fetch_add(1);
      FutexWake(room, 1);
    }
  }
};

OpenAhead::OpenAhead(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<OpenAhead> OpenAhead::Start(const std::string& dir_path, std::string_view mask,
                                            bool hidden, int skip,
                                            std::shared_ptr<std::vector<char>> records) {
  auto s = std::make_unique<State>();
  s->dir_path = dir_path;
  s->mask = std::string(mask);
  s->hidden = hidden;
  s->skip = skip;
  s->kept = std::move(records);
  if (!s->kept) s->records.reset(new char[posix::kRecordBytes]);
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return nullptr;
  pthread_attr_setstacksize(&attr, std::max<size_t>(kAheadStackBytes, PTHREAD_STACK_MIN));
  // The thread takes no signals: the program's own thread handles them all.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  int started = pthread_create(&s->thread, &attr, &State::Thread, s.get());
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  pthread_attr_destroy(&attr);
  if (started != 0) return nullptr;
  return std::unique_ptr<OpenAhead>(new OpenAhead(std::move(s)));
}

OpenAhead::~OpenAhead() {
  State& s = *state_;
  s.stop.store(true);
  s.room.fetch_add(1);
  FutexWake(s.room, 1);
  pthread_join(s.thread, nullptr);
  s.CloseGiven();
  uint32_t filled = s.produced.load() & ~kDone;
  for (uint32_t i = s.consumed.load(); i != filled; ++i) close(s.slots[i % kAhead].fd);
}

bool OpenAhead::ClosesLater(const struct stat& st) const {
  const int64_t device = state_->closing_device.load(std::memory_order_relaxed);
  return device >= 0 && static_cast<int64_t>(st.st_dev) == device;
}

bool OpenAhead::CloseLater(int fd) {
  State& s = *state_;
  const uint32_t put = s.close_put.load(std::memory_order_relaxed);
  if (put - s.close_got.load() >= kCloseSlots) return false;
  s.to_close[put % kCloseSlots] = fd;
  s.close_put.store(put + 1);
  // Woken once, when a batch has come together: a thread that was not waiting then finds the
  // batch before it waits.
  if (put + 1 - s.close_got.load() == kCloseBatch &&
      (s.thread_waits.load() || s.closer_waits.load())) {
    s.room.fetch_add(1);
    FutexWake(s.room, 1);
  }
  return true;
}

void SetOpenAheadFreshness(std::chrono::nanoseconds age) {
  g_fresh_ns.store(age.count());
}

int OpenAhead::Take(std::string_view name, struct stat* st) {
  State& s = *state_;
  const uint32_t first = s.consumed.load(std::memory_order_relaxed);
  uint32_t filled;
  while (true) {
    uint32_t word = s.produced.load();
    filled = word & ~kDone;
    if (filled != first) break;
    if (word & kDone) return -1;
    s.taker_waits.store(true);
    if (s.produced.load() == word) FutexWait(s.produced, word);
    s.taker_waits.store(false);
  }
  for (uint32_t i = first; i != filled; ++i) {
    const Slot& slot = s.slots[i % kAhead];
    if (std::string_view(slot.name, slot.length) != name) continue;
    // Opened too long ago, it is let go, and so are the files before it, which the search
    // has passed.
    if (NowNs() - slot.opened_ns > g_fresh_ns.load(std::memory_order_relaxed)) {
      s.ConsumeUpTo(first, i + 1, UINT32_MAX);
      return -1;
    }
    *st = slot.st;
    int fd = slot.fd;
    s.ConsumeUpTo(first, i + 1, i);
    return fd;
  }
  // Not opened ahead: the file was made after the thread listed the directory, or could not
  // be opened then. What was opened ahead of it stays for the files after it.
  return -1;
}

}  // namespace vorn
