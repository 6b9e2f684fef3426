// The pool that reads directory listings ahead of a depth-first walk. Every directory the pool
// knows has its place in the walk's order: the place of its parent followed by the chunk and
// the record of its entry there, so that comparing places compares when the walk meets them.
// Threads always read the earliest listing that may be read; a listing is read one getdents64
// chunk at a time, and while one thread makes the fstatat calls of a chunk another may read the
// next one. What is held ahead is bounded in records, bytes and open directories, except for
// the listing the walk is waiting for, which is always read. The walk, each time it takes the
// lock, claims the ready listings that come next in its order, and takes those without it.
#include "engine/host/listing_pool.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/host/ahead_limits.h"
#include "engine/host/kernel_fs.h"

namespace vorn {

namespace {

// The processors this program may run on.
int ProcessorsForHost() {
  cpu_set_t cpus;
  return sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
}

constexpr size_t kRecordBytes = 32768;  // one getdents64 call, as the search itself reads
constexpr int kMaxThreads = 8;
constexpr size_t kDoneBatch = 32;   // listings dropped, closed together
constexpr size_t kClaimBatch = 64;  // listings the walk claims in one turn of the lock
constexpr int kWaitSpins = 2000;    // about a millisecond

// How long the walk waits for a listing a thread has begun before it lists the directory
// itself: a thread that takes longer has mostly lost its processor to another program.
std::atomic<int64_t> patience_ns{kDefaultAheadPatience.count()};
constexpr int64_t kCrowdedPatience = 10;  // times the patience, with more threads than processors
// A directory whose entries changed this recently may change again within the resolution of
// its time stamps (2 s on the coarsest file systems), unseen by a comparison of them.
constexpr time_t kSettledSeconds = 2;

std::atomic<const AheadStepHook*> step_hook{nullptr};

using Place = std::vector<uint32_t>;

// One step of a busy wait, easy on the processor's other thread.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// The pool's lock is held for a few hundred instructions at a time, and a thread that sleeps
// can wait milliseconds for a processor on a busy machine: a thread that finds the lock taken
// watches it for a while before it sleeps. Watching only reads the lock's word, so that the
// threads waiting do not take its cache line from the one holding it. The word is 0 when the
// lock is free, 1 when it is held and 2 when it is held and a thread may sleep on it. The walk,
// which all the pool's threads work for, goes first: while it waits, the others watch.
class ShortLock {
 public:
  ShortLock() = default;
  ShortLock(const ShortLock&) = delete;
  ShortLock& operator=(const ShortLock&) = delete;
  void lock() { Acquire(false); }
  void unlock() {
    if (word_.exchange(0, std::memory_order_release) == 2) Futex(FUTEX_WAKE_PRIVATE, 1);
  }
  // lock(), for the walk.
  void LockFirst() {
    first_waits_.store(true, std::memory_order_relaxed);
    Acquire(true);
    first_waits_.store(false, std::memory_order_relaxed);
  }

 private:
  void Acquire(bool first) {
    for (int i = 0; i < kSpins; ++i) {
      int expected = 0;
      if (word_.load(std::memory_order_relaxed) == 0 &&
          (first || !first_waits_.load(std::memory_order_relaxed)) &&
          word_.compare_exchange_weak(expected, 1, std::memory_order_acquire,
                                      std::memory_order_relaxed)) {
        return;
      }
      CpuRelax();
    }
    while (word_.exchange(2, std::memory_order_acquire) != 0) Futex(FUTEX_WAIT_PRIVATE, 2);
  }
  void Futex(int op, int value) {
    syscall(SYS_futex, reinterpret_cast<int*>(&word_), op, value, nullptr, nullptr, 0);
  }
  static constexpr int kSpins = 4000;
  std::atomic<int> word_{0};
  std::atomic<bool> first_waits_{false};
  static_assert(sizeof(std::atomic<int>) == sizeof(int));
};

struct Made {
  bool made = false;
  int flags = 0;
  int result = 0;
  int error = 0;
  mode_t mode = 0;
  off_t size = 0;
  timespec mtim{};
  dev_t dev = 0;
  int kernel = -1;  // of a directory: KernelRootIn's answer; -1 when not asked
};

}  // namespace

struct Chunk {
  std::unique_ptr<char[]> records;
  size_t filled = 0;
  std::vector<Made> stats;  // one for each record, in order
  bool ready = false;
  bool end = false;  // no records: the listing ended here, with `error` (errno) or 0
  int error = 0;
  bool counted = false;  // part of what is held ahead
  size_t Bytes() const { return filled + stats.size() * sizeof(Made); }
};

struct Listing {
  std::string key;
  std::string name;                 // its host name in the parent, until it is opened
  std::shared_ptr<Listing> parent;  // until it is opened
  Place place;
  // Open while it is read, and after that while the pool holds few enough open ahead (see
  // Evict); -1 once given back, and the walk opens the directory again by `key` if it must.
  int fd = -1;
  int open_error = 0;
  int opening_below = 0;  // threads opening a subdirectory relative to `fd`
  bool evictable = false;  // read to its end, not taken, holding `fd`: on the pool's list
  struct stat dir_stat {};
  bool settled = false;  // its entries had not changed for a while when it was opened
  bool opened = false;
  bool counted_open = false;  // one of the directories open ahead
  std::deque<Chunk> chunks;   // from the first one not consumed
  size_t next_chunk = 0;      // how many chunks were begun
  bool reading = false;       // a thread is in getdents64 on it
  int in_flight = 0;          // chunks begun by a thread and not yet done
  bool at_end = false;        // its last chunk has been begun
  bool queued = false;
  bool claimed = false;  // taken by the walk
  bool dropped = false;
  // The walk lists it itself: its chunks are still read to its end for the subdirectories they
  // hold, and it is dropped once no thread reads it any more.
  bool given_up = false;
  ~Listing() {
    if (fd >= 0) close(fd);
  }
};

// Tells a test's hook, if any, that the pool reached `step` of listing `l`.
void Reached(AheadStep step, const Listing& l, size_t chunk) {
  if (const AheadStepHook* hook = step_hook.load(std::memory_order_acquire)) {
    (*hook)(step, l.key, chunk);
  }
}

// Orders listings as the walk meets them.
struct InWalkOrder {
  bool operator()(const Listing* a, const Listing* b) const { return a->place < b->place; }
};

struct PoolState {
  explicit PoolState(int n)
      : limits(LimitsAhead(n)),
        threads(limits.threads),
        crowded(threads + 1 > ProcessorsForHost()),
        max_open(limits.open_dirs),
        max_records(limits.records),
        max_bytes(limits.bytes) {}
  const AheadLimits limits;
  int threads;  // those running, once begun
  // More threads (the walk's among them) than processors: a thread that is not running is
  // mostly waiting for its turn on one, so the walk waits longer before it lists a directory
  // a thread has begun itself (doing that work twice makes the walk as slow as one thread).
  const bool crowded;
  const size_t max_open, max_records, max_bytes;  // held ahead at most
  ShortLock mu;
  std::condition_variable_any work_cv;   // a listing may be read
  std::condition_variable_any ready_cv;  // a listing was opened or a chunk is ready
  // To be read, in walk order: those not yet opened, and those opened with more to read.
  std::map<Place, std::shared_ptr<Listing>> fresh, more;
  std::map<Place, std::shared_ptr<Listing>> unclaimed;  // known, not yet taken by the walk
  std::unordered_map<std::string, std::shared_ptr<Listing>> by_key;
  std::shared_ptr<Listing> waiting_for;  // the walk waits for it
  std::atomic<uint64_t> progress{0};     // how many times a thread called Ready()
  bool walk_waits = false;
  bool starved = false;                        // a thread sleeps for want of room ahead
  int idle = 0;                                // threads waiting for work
  std::vector<std::shared_ptr<Listing>> done;  // dropped, to be let go of by a thread
  // Listings the walk is done with, dropped the next time it takes the lock anyway (touched by
  // the walk's thread only).
  std::vector<std::shared_ptr<Listing>> walk_dropped;
  void DropWalkDone() {
    for (const std::shared_ptr<Listing>& l : walk_dropped) Drop(l);
    walk_dropped.clear();
  }
  // Listings whose first chunk is ready, claimed by the walk in walk order ahead of its asking
  // for them, so that it takes most without the lock: those from `claimed_from` on (touched by
  // the walk's thread only).
  struct Claimed {
    std::shared_ptr<Listing> listing;
    Chunk* first;     // its first chunk; nullptr when that is its end
    bool ends_after;  // the listing ends after its first chunk, with end_error (errno) or 0
    int end_error;
  };
  std::vector<Claimed> claimed_ahead;
  size_t claimed_from = 0;
  // Lets go of the claimed listings before `end`, which the walk passed, and with `taken` also
  // forgets the one at `end`, which the walk took.
  void PassClaimed(size_t end, bool taken = false) {
    for (; claimed_from < end; ++claimed_from) {
      walk_dropped.push_back(std::move(claimed_ahead[claimed_from].listing));
    }
    if (taken) claimed_ahead[claimed_from++].listing.reset();
    if (claimed_from == claimed_ahead.size()) {
      claimed_ahead.clear();
      claimed_from = 0;
    }
  }
  // Claims the ready listings that come next in the walk's order (with the lock held).
  void ClaimReady() {
    claimed_ahead.erase(claimed_ahead.begin(), claimed_ahead.begin() + claimed_from);
    claimed_from = 0;
    while (claimed_ahead.size() - claimed_from < kClaimBatch && !unclaimed.empty()) {
      auto it = unclaimed.begin();
      Listing& l = *it->second;
      if (l.chunks.empty() || !l.chunks.front().ready) break;
      if (claimed_from < claimed_ahead.size() && !(claimed_ahead.back().listing->place < l.place)) {
        break;
      }
      bool ends_after = l.chunks.size() > 1 && l.chunks[1].ready && l.chunks[1].end;
      Chunk* first = l.chunks.front().end ? nullptr : &l.chunks.front();
      claimed_ahead.push_back({it->second, first, ends_after, ends_after ? l.chunks[1].error : 0});
      l.claimed = true;
      Unlist(l);
      if (l.counted_open) Closed();
      l.counted_open = false;
      unclaimed.erase(it);
    }
  }
  size_t records_ahead = 0, bytes_ahead = 0, open_ahead = 0;
  bool begun = false;
  std::atomic<bool> stopping{false};
  bool stopped = false;  // the threads have ended
  std::vector<pthread_t> workers;

  bool RoomAhead() const { return records_ahead < max_records && bytes_ahead < max_bytes; }

  // The listings read to their end and not yet taken that hold their directory open. A walk
  // takes them in this order, so that when the pool holds as many open as it may, the one the
  // walk takes last gives its descriptor back: the walk, far away, can open it again by its
  // path, while the listings close to it keep being read ahead.
  std::set<Listing*, InWalkOrder> open_read;
  void ListIfEvictable(Listing& l) {
    if (l.evictable || !l.at_end || l.in_flight > 0 || l.reading || l.claimed || l.dropped ||
        l.given_up || l.fd < 0 || !l.counted_open) {
      return;
    }
    l.evictable = true;
    open_read.insert(&l);
  }
  void Unlist(Listing& l) {
    if (!l.evictable) return;
    l.evictable = false;
    open_read.erase(&l);
  }
  // Gives back the descriptor of the listing in `open_read` that the walk takes last, unless a
  // thread is opening one of its subdirectories relative to it; whether one was given back.
  bool Evict() {
    for (auto it = open_read.end(); it != open_read.begin();) {
      Listing& l = **--it;
      if (l.opening_below > 0) continue;
      open_read.erase(it);
      l.evictable = false;
      close(l.fd);
      l.fd = -1;
      l.counted_open = false;
      --open_ahead;
      Reached(AheadStep::kDescriptorGivenBack, l, 0);
      return true;
    }
    return false;
  }

  void Account(Chunk& c, bool add) {
    if (c.counted == add) return;
    c.counted = add;
    size_t records = c.stats.size(), bytes = c.Bytes();
    records_ahead = add ? records_ahead + records : records_ahead - records;
    bytes_ahead = add ? bytes_ahead + bytes : bytes_ahead - bytes;
    if (!add) Freed();
  }

  // Threads that found no room ahead are woken only once a good part of it is free again, so
  // that the walk, consuming, does not wake them for every chunk.
  void Freed() {
    if (starved && records_ahead < max_records / 4 * 3 && bytes_ahead < max_bytes / 4 * 3 &&
        open_ahead < max_open / 4 * 3) {
      starved = false;
      if (idle > 0) work_cv.notify_all();
    }
  }
  void Closed() {
    --open_ahead;
    Freed();
  }

  // Tells the walk that a thread has just done something it may wait for: a walk that looks
  // again sees the count change, one that sleeps is woken.
  void Ready() {
    progress.fetch_add(1, std::memory_order_release);
    if (walk_waits) ready_cv.notify_all();
  }

  // The walk waits for `l` (to be opened, or for its next chunk) until `done` holds, or until
  // the pool's patience has run out and `give_up` holds; whether `done` holds.
  template <typename Done, typename GiveUp>
  bool WaitFor(const std::shared_ptr<Listing>& l, std::unique_lock<ShortLock>& lock, Done done,
               GiveUp give_up) {
    if (done()) return true;
    using Clock = std::chrono::steady_clock;
    const int64_t patience = patience_ns.load(std::memory_order_relaxed);
    const Clock::time_point patience_ends =
        Clock::now() + std::chrono::nanoseconds(crowded ? patience * kCrowdedPatience : patience);
    waiting_for = l;
    if (l->queued && idle > 0) work_cv.notify_one();
    // What the walk waits for is mostly a few microseconds of a thread's work away, while a
    // thread that sleeps can wait milliseconds for a processor on a busy machine: it looks
    // again for a while before it sleeps, taking the lock only when a thread has done something.
    for (int spins = 0; spins < kWaitSpins * 64;) {
      uint64_t seen = progress.load(std::memory_order_acquire);
      lock.unlock();
      while (progress.load(std::memory_order_acquire) == seen && spins < kWaitSpins * 64) {
        CpuRelax();
        ++spins;
      }
      mu.LockFirst();
      lock = std::unique_lock<ShortLock>(mu, std::adopt_lock);
      if (done() || (Clock::now() >= patience_ends && give_up())) {
        waiting_for.reset();
        return done();
      }
    }
    walk_waits = true;
    ready_cv.wait(lock, [&] { return done() || (Clock::now() >= patience_ends && give_up()); });
    walk_waits = false;
    waiting_for.reset();
    return done();
  }

  void Queue(const std::shared_ptr<Listing>& l) {
    if (l->queued || l->reading || l->at_end || l->dropped) return;
    l->queued = true;
    (l->opened ? more : fresh).emplace(l->place, l);
    // A thread that is not idle looks for work again when it is done with its chunk: another
    // is woken only when there is more queued than those can take.
    if (idle > 0 && fresh.size() + more.size() > static_cast<size_t>(threads - idle)) {
      work_cv.notify_one();
    }
  }

  // Forgets a listing: the walk passed it or is done with it.
  void Drop(const std::shared_ptr<Listing>& l) {
    if (l->dropped) return;
    l->dropped = true;
    if (l->queued) (l->opened ? more : fresh).erase(l->place);
    l->queued = false;
    if (!l->claimed) unclaimed.erase(l->place);
    auto it = by_key.find(l->key);
    if (it != by_key.end() && it->second == l) by_key.erase(it);
    for (Chunk& c : l->chunks) Account(c, false);
    l->chunks.clear();
    Unlist(*l);
    if (l->counted_open) Closed();
    l->counted_open = false;
    l->parent.reset();
    Reached(AheadStep::kLetGo, *l, 0);
    // Closing the directory is left to a thread, when one next looks for work: the walk does
    // not wait for it. (At most about as many as are open ahead, and a batch, wait for that.)
    if (!stopped) done.push_back(l);
  }

  // The earliest listing a thread may read now, taken off the queue; nullptr when none.
  std::shared_ptr<Listing> NextWork() {
    if (waiting_for && waiting_for->queued) return Unqueue(waiting_for);
    if (!RoomAhead()) return nullptr;
    bool may_open = !fresh.empty() && (open_ahead < max_open || Evict());
    if (!more.empty() && (!may_open || more.begin()->first < fresh.begin()->first)) {
      return Unqueue(more.begin()->second);
    }
    return may_open ? Unqueue(fresh.begin()->second) : nullptr;
  }
  std::shared_ptr<Listing> Unqueue(std::shared_ptr<Listing> l) {
    (l->opened ? more : fresh).erase(l->place);
    l->queued = false;
    return l;
  }

  void Work();
  void ReadChunk(const std::shared_ptr<Listing>& l, std::unique_lock<ShortLock>& lock,
                 char* scratch);
};

namespace {

bool IsDots(const char* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the directory's entries had not changed for a while when it was read: then any later
// change gives it a new modification time, even on a file system whose time stamps are coarse.
bool Settled(const struct stat& st) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return st.st_mtim.tv_sec + kSettledSeconds < now.tv_sec;
}

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Opens the listing's directory relative to its parent's, or by its path when the parent gave
// its descriptor back (`parent_fd` -1).
void Open(Listing& l, int parent_fd) {
  l.fd = parent_fd >= 0 ? openat(parent_fd, l.name.c_str(), kDirFlags) : open(l.key.c_str(), kDirFlags);
  if (l.fd < 0) {
    l.open_error = errno;
  } else if (fstat(l.fd, &l.dir_stat) == 0) {
    l.settled = Settled(l.dir_stat);
  }
}

}  // namespace

namespace {

// A thread's start: it keeps the pool's state alive until it ends.
void* Worker(void* state) {
  std::unique_ptr<std::shared_ptr<PoolState>> pool(static_cast<std::shared_ptr<PoolState>*>(state));
  // Told apart from the program's own thread in a process list or a profile.
  pthread_setname_np(pthread_self(), "read-ahead");
  (*pool)->Work();
  return nullptr;
}

}  // namespace

void PoolState::Work() {
  std::unique_ptr<char[]> scratch(new char[kRecordBytes]);
  std::unique_lock<ShortLock> lock(mu);
  while (!stopping) {
    // In batches, so that closing directories costs a thread few turns of the lock.
    if (done.size() >= kDoneBatch) {
      std::vector<std::shared_ptr<Listing>> finished;
      finished.swap(done);
      lock.unlock();
      finished.clear();
      lock.lock();
      continue;
    }
    std::shared_ptr<Listing> l = NextWork();
    if (!l) {
      if (!fresh.empty() || !more.empty()) starved = true;
      ++idle;
      work_cv.wait(lock);
      --idle;
      continue;
    }
    ReadChunk(l, lock, scratch.get());
  }
}

// Opens the listing when it is new, reads its next chunk and makes the chunk's fstatat calls.
// Called and returns with `lock` held; releases it while it waits for the host.
void PoolState::ReadChunk(const std::shared_ptr<Listing>& l, std::unique_lock<ShortLock>& lock,
                          char* scratch) {
  l->reading = true;
  ++l->in_flight;
  if (!l->opened && !l->counted_open) {
    l->counted_open = true;
    ++open_ahead;
  }
  size_t index = l->next_chunk++;
  l->chunks.emplace_back();
  bool open_now = !l->opened;
  std::shared_ptr<Listing> parent = l->parent;  // the walk may drop it meanwhile
  const int parent_fd = open_now ? parent->fd : -1;
  if (parent_fd >= 0) ++parent->opening_below;
  lock.unlock();
  Reached(AheadStep::kChunkBegins, *l, index);

  if (open_now) Open(*l, parent_fd);
  ssize_t n = -1;
  int error = l->open_error;
  if (l->fd >= 0) {
    do {
      n = getdents64(l->fd, scratch, kRecordBytes);
    } while (n < 0 && errno == EINTR);
    error = n < 0 ? errno : 0;
    // A directory removed while it is read answers ENOENT: its listing has simply ended.
    if (error == ENOENT) error = 0;
  }
  // Most directories fit in much less than one chunk: asking again at once finds their end
  // without another turn through the queue.
  bool ended = false;
  if (n > 0 && static_cast<size_t>(n) < kRecordBytes / 2) {
    ssize_t more;
    do {
      more = getdents64(l->fd, scratch + n, kRecordBytes - static_cast<size_t>(n));
    } while (more < 0 && errno == EINTR);
    if (more > 0) n += more;
    ended = more == 0 || (more < 0 && errno == ENOENT);
  }
  Chunk got;
  if (n > 0) {
    got.filled = static_cast<size_t>(n);
    got.records.reset(new char[got.filled]);
    std::memcpy(got.records.get(), scratch, got.filled);
  } else {
    got.end = true;
    got.error = error;
  }

  // What the getdents64 calls found, told with the lock held: at once when another thread can
  // read the next chunk while this one makes its fstatat calls, otherwise with the chunk.
  auto read_done = [&] {
    l->reading = false;
    if (parent_fd >= 0) --parent->opening_below;
    if (open_now) {
      l->opened = true;
      l->parent.reset();
    }
    if (n <= 0 || ended) l->at_end = true;
    if (ended) {
      Chunk& end = l->chunks.emplace_back();
      end.end = end.ready = true;
      ++l->next_chunk;
    }
    if (!stopping) Queue(l);
  };
  const bool goes_on = n > 0 && !ended;
  if (goes_on) {
    lock.lock();
    read_done();
    // This thread is about to make the chunk's fstatat calls: an idle one reads the next chunk.
    if (l->queued && idle > 0) work_cv.notify_one();
    Ready();
    lock.unlock();
  }
  Reached(AheadStep::kRecordsRead, *l, index);

  // The fstatat calls a search makes for a record: those of everything but the kinds of entry it
  // never lists. A directory on a device of its own may be the root of a kernel file system:
  // that is asked here too, and such a directory is not read ahead, as the walk does not enter
  // it (nor one that could not be asked about, which the walk decides about itself).
  std::vector<std::shared_ptr<Listing>> subdirs;
  for (size_t at = 0; at < got.filled;) {
    auto* e = reinterpret_cast<dirent64*>(got.records.get() + at);
    at += e->d_reclen;
    got.stats.emplace_back();
    if (IsDots(e->d_name) || stopping.load(std::memory_order_relaxed)) continue;
    unsigned char type = e->d_type;
    bool is_dir = type == DT_DIR;
    if (type == DT_DIR || type == DT_REG || type == DT_LNK || type == DT_UNKNOWN) {
      Made& m = got.stats.back();
      struct stat st;
      m.made = true;
      m.flags = type == DT_LNK ? 0 : AT_SYMLINK_NOFOLLOW;
      m.result = fstatat(l->fd, e->d_name, &st, m.flags);
      m.error = m.result != 0 ? errno : 0;
      if (m.result == 0) {
        m.mode = st.st_mode;
        m.size = st.st_size;
        m.mtim = st.st_mtim;
        m.dev = st.st_dev;
        is_dir = type == DT_DIR || (type == DT_UNKNOWN && S_ISDIR(st.st_mode));
        if (is_dir) {
          m.kernel = KernelRootIn(l->fd, e->d_name, st.st_dev, l->dir_stat.st_dev, false);
          is_dir = m.kernel == 0;
        }
      }
    }
    if (is_dir) {
      auto child = std::make_shared<Listing>();
      child->key = l->key;
      if (child->key.empty() || child->key.back() != '/') child->key += '/';
      child->key += e->d_name;
      child->name = e->d_name;
      child->parent = l;
      child->place = l->place;
      child->place.push_back(static_cast<uint32_t>(index));
      child->place.push_back(static_cast<uint32_t>(got.stats.size() - 1));
      subdirs.push_back(std::move(child));
    }
  }

  lock.lock();
  if (!goes_on) read_done();
  --l->in_flight;
  if (l->dropped) {
    Reached(AheadStep::kChunkDone, *l, index);
    return;
  }
  Chunk& slot = l->chunks[l->chunks.size() - (l->next_chunk - index)];
  // Of a listing the walk lists itself, only the subdirectories are wanted: the walk meets them
  // next, and their own listings are what it can still take read ahead.
  if (!l->given_up) {
    slot = std::move(got);
    Account(slot, true);
  }
  slot.ready = true;
  for (std::shared_ptr<Listing>& child : subdirs) {
    if (!by_key.emplace(child->key, child).second) continue;
    unclaimed.emplace(child->place, child);
    Queue(child);
  }
  if (l->given_up && l->at_end && l->in_flight == 0) Drop(l);
  ListIfEvictable(*l);
  Ready();
  Reached(AheadStep::kChunkDone, *l, index);
}

AheadListing::AheadListing(std::shared_ptr<PoolState> pool, std::shared_ptr<Listing> listing)
    : pool_(std::move(pool)), listing_(std::move(listing)) {}

AheadListing::~AheadListing() {
  if (own_fd_ >= 0) close(own_fd_);
  // Once the threads have ended, nothing else holds the listing: its directory closes now.
  if (!pool_->stopped) pool_->walk_dropped.push_back(std::move(listing_));
}

int AheadListing::Fd() {
  if (listing_->fd >= 0) return listing_->fd;
  if (own_fd_ < 0) own_fd_ = open(listing_->key.c_str(), kDirFlags);
  return own_fd_;
}

int AheadListing::OpenFd() const {
  return listing_->fd >= 0 ? listing_->fd : own_fd_;
}

dirent64* AheadListing::NextRecord() {
  Listing& l = *listing_;
  while (true) {
    if (chunk_) {
      // Workers add chunks at the deque's back meanwhile; the front one stays where it is.
      Chunk& c = *chunk_;
      if (at_ < c.filled) {
        auto* e = reinterpret_cast<dirent64*>(c.records.get() + at_);
        at_ += e->d_reclen;
        ++record_;
        last_ = e;
        return e;
      }
      if (ends_after_) {
        errno = end_error_;
        return nullptr;
      }
    }
    pool_->mu.LockFirst();
    std::unique_lock<ShortLock> lock(pool_->mu, std::adopt_lock);
    pool_->DropWalkDone();
    if (chunk_) {
      pool_->Account(*chunk_, false);
      l.chunks.pop_front();
      chunk_ = nullptr;
    }
    if (pool_->stopped && l.chunks.empty() && !l.at_end) {
      // The threads have ended: the rest of the directory is read here, as a search reads it.
      Chunk c;
      c.records.reset(new char[kRecordBytes]);
      ssize_t n;
      do {
        n = getdents64(l.fd, c.records.get(), kRecordBytes);
      } while (n < 0 && errno == EINTR);
      if (n > 0) {
        c.filled = static_cast<size_t>(n);
      } else {
        c.end = true;
        c.error = n < 0 && errno != ENOENT ? errno : 0;
        l.at_end = true;
      }
      c.ready = true;
      l.chunks.push_back(std::move(c));
    }
    pool_->WaitFor(
        listing_, lock,
        [&] {
          return (!l.chunks.empty() && (l.chunks.front().ready || pool_->stopped)) ||
                 (pool_->stopped && l.chunks.empty() && !l.at_end);
        },
        [] { return false; });
    if (l.chunks.empty()) continue;  // read on here, the threads having ended
    Chunk& c = l.chunks.front();
    if (c.end) {
      errno = c.error;
      return nullptr;
    }
    chunk_ = &c;
    at_ = 0;
    record_ = 0;
  }
}

int AheadListing::StatOfLast(struct stat* st, int flags) {
  const Chunk& c = *chunk_;
  size_t index = record_ - 1;
  if (index < c.stats.size() && c.stats[index].made && c.stats[index].flags == flags) {
    const Made& m = c.stats[index];
    if (m.result != 0) {
      errno = m.error;
      return m.result;
    }
    std::memset(st, 0, sizeof *st);
    st->st_mode = m.mode;
    st->st_size = m.size;
    st->st_mtim = m.mtim;
    st->st_dev = m.dev;
    return 0;
  }
  return fstatat(Fd(), last_->d_name, st, flags);
}

int AheadListing::KernelRootOfLast() const {
  const Chunk& c = *chunk_;
  size_t index = record_ - 1;
  return index < c.stats.size() ? c.stats[index].kernel : -1;
}

dev_t AheadListing::DirDevice() const {
  return listing_->dir_stat.st_dev;
}

ListingPool::ListingPool(int threads) : state_(std::make_shared<PoolState>(threads)) {}

ListingPool::~ListingPool() {
  Stop();
}

bool ListingPool::Begun() const {
  return state_->begun;
}

void ListingPool::Begin(const std::string& key, int dir_fd) {
  PoolState& s = *state_;
  if (s.begun) return;
  s.begun = true;
  auto root = std::make_shared<Listing>();
  root->key = key;
  // A description of its own: the search reading `dir_fd` keeps its own place in it.
  root->fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root->fd < 0) return;
  if (fstat(root->fd, &root->dir_stat) == 0) root->settled = Settled(root->dir_stat);
  root->opened = true;
  {
    std::lock_guard<ShortLock> lock(s.mu);
    s.by_key.emplace(key, root);
    s.unclaimed.emplace(root->place, root);
    s.Queue(root);
  }
  // Under a tight limit on memory the threads share the program's malloc arena: one of their
  // own each would reserve more address space than the limit leaves.
  if (s.limits.share_arena) mallopt(M_ARENA_MAX, 1);
  pthread_attr_t attr;
  int started = 0;
  if (pthread_attr_init(&attr) == 0) {
    pthread_attr_setstacksize(&attr, std::max<size_t>(kAheadStackBytes, PTHREAD_STACK_MIN));
    // The threads take no signals: the program's own thread handles them all.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    // A thread that cannot start (no memory or no process left for it) is left out: the others,
    // or the walk alone, read the same.
    for (; started < s.threads; ++started) {
      auto* state = new std::shared_ptr<PoolState>(state_);
      pthread_t thread;
      if (pthread_create(&thread, &attr, Worker, state) != 0) {
        delete state;
        break;
      }
      s.workers.push_back(thread);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    pthread_attr_destroy(&attr);
  }
  {
    std::lock_guard<ShortLock> lock(s.mu);
    s.threads = started;
  }
  if (started == 0) Stop();
}

std::unique_ptr<AheadListing> ListingPool::Take(const std::string& key) {
  PoolState& s = *state_;
  if (s.stopping) return nullptr;
  std::shared_ptr<Listing> l;
  std::unique_ptr<AheadListing> taken;
  // Mostly the walk asks for the listing it claimed next.
  for (size_t i = s.claimed_from; i < s.claimed_ahead.size(); ++i) {
    if (s.claimed_ahead[i].listing->key != key) continue;
    PoolState::Claimed& c = s.claimed_ahead[i];
    l = c.listing;
    taken = std::make_unique<AheadListing>(state_, l);
    taken->chunk_ = c.first;
    taken->ends_after_ = c.first && c.ends_after;
    taken->end_error_ = c.end_error;
    s.PassClaimed(i, true);
    break;
  }
  if (!taken) {
    s.mu.LockFirst();
    std::unique_lock<ShortLock> lock(s.mu, std::adopt_lock);
    s.DropWalkDone();
    if (s.stopping) return nullptr;
    auto it = s.by_key.find(key);
    if (it == s.by_key.end() || it->second->claimed) return nullptr;
    l = it->second;
    // Whatever comes before it in the walk's order and was not taken, the walk passed by.
    while (!s.unclaimed.empty() && s.unclaimed.begin()->first < l->place) {
      s.Drop(std::shared_ptr<Listing>(s.unclaimed.begin()->second));
    }
    size_t passed = s.claimed_from;
    while (passed < s.claimed_ahead.size() && s.claimed_ahead[passed].listing->place < l->place) {
      ++passed;
    }
    s.PassClaimed(passed);
    s.DropWalkDone();
    s.unclaimed.erase(l->place);
    l->claimed = true;
    s.Unlist(*l);
    if (l->counted_open) s.Closed();
    l->counted_open = false;
    // A thread that has begun the listing and is slow to end it has mostly lost its processor:
    // the walk lists the directory itself, and the pool still reads it to its end and tells what
    // it found below it.
    bool ready = s.WaitFor(
        l, lock,
        [&] { return (!l->chunks.empty() && l->chunks.front().ready) || s.stopping.load(); },
        [&] { return !l->chunks.empty(); });
    if (!ready) {
      l->given_up = true;
      for (Chunk& c : l->chunks) {
        s.Account(c, false);
        c.records.reset();
        c.filled = 0;
        c.stats.clear();
      }
      if (l->at_end && l->in_flight == 0) s.Drop(l);
      lock.unlock();
      Reached(AheadStep::kWalkListsItself, *l, 0);
      return nullptr;
    }
    taken = std::make_unique<AheadListing>(state_, l);
    // Most listings are one chunk and their end: the walk reads them without the lock again.
    if (!l->chunks.empty() && l->chunks.front().ready && !l->chunks.front().end) {
      taken->chunk_ = &l->chunks.front();
      if (l->chunks.size() > 1 && l->chunks[1].ready && l->chunks[1].end) {
        taken->ends_after_ = true;
        taken->end_error_ = l->chunks[1].error;
      }
    }
    if (!s.stopping) s.ClaimReady();
  }
  // The walk would list the directory now: what was read must still be what it holds. Adding,
  // removing or renaming an entry changes its modification time; removing, renaming or
  // replacing the directory itself, or changing its permissions, its change time. A listing
  // that gave its descriptor back is looked at by its path, which must still name it.
  struct stat now;
  if (!l->opened || l->open_error != 0 || !l->settled) return nullptr;
  if (l->fd >= 0 ? fstat(l->fd, &now) != 0
                 : stat(l->key.c_str(), &now) != 0 || now.st_dev != l->dir_stat.st_dev ||
                       now.st_ino != l->dir_stat.st_ino) {
    return nullptr;
  }
  if (!SameTime(now.st_mtim, l->dir_stat.st_mtim) || !SameTime(now.st_ctim, l->dir_stat.st_ctim)) {
    return nullptr;
  }
  return taken;
}

void ListingPool::Stop() {
  PoolState& s = *state_;
  {
    std::lock_guard<ShortLock> lock(s.mu);
    if (s.stopped) return;
    s.stopping = true;
    s.work_cv.notify_all();
    s.ready_cv.notify_all();
  }
  for (pthread_t t : s.workers) pthread_join(t, nullptr);
  std::lock_guard<ShortLock> lock(s.mu);
  s.stopped = true;
  s.PassClaimed(s.claimed_ahead.size());
  s.DropWalkDone();
  s.fresh.clear();
  s.more.clear();
  s.unclaimed.clear();
  s.by_key.clear();
  s.done.clear();
  s.ready_cv.notify_all();
}

bool ListingPool::Stopped() const {
  return state_->stopped;
}

void SetAheadStepHook(const AheadStepHook* hook) {
  step_hook.store(hook, std::memory_order_release);
}

void SetAheadPatience(std::chrono::nanoseconds wait) {
  patience_ns.store(wait.count(), std::memory_order_relaxed);
}

int AheadThreadsForHost() {
  int n = ProcessorsForHost();
  return n <= 1 ? 0 : std::min(n, kMaxThreads);
}

int ListingPool::Threads() const {
  return state_->threads;
}

}  // namespace vorn
