// The pool that reads directory listings ahead of a depth-first walk. Every directory the pool
// knows has its place in the walk's order: the place of its parent followed by the chunk and
// the record of its entry there, so that comparing places compares when the walk meets them.
// Threads always read the earliest listing that may be read; a listing is read one getdents64
// chunk at a time, and while one thread makes the fstatat calls of a chunk another may read the
// next one. What is held ahead is bounded in records, bytes and open directories, except for
// the listing the walk is waiting for, which is always read. The walk, each time it takes the
// lock, claims the ready listings that come next in its order, and takes those without it.
#include "engine/host/search/listing_pool.h"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/host/posix/dir_records.h"
#include "engine/host/search/ahead_limits.h"
#include "engine/host/search/kept_stat.h"
#include "engine/host/search/kernel_fs.h"
#include "engine/host/search/place_heap.h"
#include "engine/host/search/short_lock.h"

namespace vorn {

namespace {

// The processors this program may run on.
int ProcessorsForHost() {
  cpu_set_t cpus;
  return sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
}

constexpr int kMaxThreads = 8;
constexpr size_t kDoneBatch = 32;   // listings dropped, closed together
constexpr size_t kClaimBatch = 64;  // listings the walk claims in one turn of the lock
constexpr int kWaitSpins = 2000;    // how often the walk looks again before it sleeps

// How long the walk waits for a listing a thread has begun before it lists the directory
// itself: a thread that takes longer has mostly lost its processor to another program.
std::atomic<int64_t> patience_ns{kDefaultAheadPatience.count()};
constexpr int64_t kCrowdedPatience = 10;  // times the patience, with more threads than processors
// A directory whose entries changed this recently may change again within the resolution of
// its time stamps (2 s on the coarsest file systems), unseen by a comparison of them.
constexpr time_t kSettledSeconds = 2;

std::atomic<const AheadStepHook*> step_hook{nullptr};

using Place = std::vector<uint32_t>;


// The pool's lock, and the threads it owes a wake-up once it is let go of (a thread woken while
// it is held would only wait for it again). Idle threads sleep on `work_seq`, the walk on
// `walk_seq`; each word changes, with the lock held, whenever its sleepers may have something
// to do.
class PoolLock {
 public:
  void lock() { mu_.lock(); }
  void LockFirst() { mu_.LockFirst(); }
  void unlock() {
    const int workers = owed_workers_;
    const bool walk = owed_walk_;
    owed_workers_ = 0;
    owed_walk_ = false;
    if (workers > 0) work_seq.fetch_add(1, std::memory_order_release);
    mu_.unlock();
    if (workers > 0) FutexWake(work_seq, workers);
    if (walk) FutexWake(walk_seq, 1);
  }
  // With the lock held: wake `n` more idle threads, and the walk, once it is let go of.
  void WakeWorkers(int n) { owed_workers_ += n; }
  void WakeWalk() { owed_walk_ = true; }
  std::atomic<uint32_t> work_seq{0}, walk_seq{0};

 private:
  ShortLock mu_;
  int owed_workers_ = 0;
  bool owed_walk_ = false;
};

}  // namespace

struct Chunk {
  std::unique_ptr<char[]> records;
  size_t filled = 0;
  std::vector<KeptStat> stats;  // one for each record, in order
  bool ready = false;
  bool end = false;  // no records: the listing ended here, with `error` (errno) or 0
  int error = 0;
  bool counted = false;  // part of what is held ahead
  size_t Bytes() const { return filled + stats.size() * sizeof(KeptStat); }
};

struct Listing : std::enable_shared_from_this<Listing> {
  std::string key;
  std::string name;                 // its host name in the parent, until it is opened
  std::shared_ptr<Listing> parent;  // until it is opened
  Place place;
  // Open while it is read, and after that while the pool holds few enough open ahead (see
  // Evict); -1 once given back, and the walk opens the directory again by `key` if it must.
  int fd = -1;
  int open_error = 0;
  int opening_below = 0;  // threads opening a subdirectory relative to `fd`
  bool evictable = false;  // read to its end, not taken, holding `fd`: in the pool's open_read
  // Where it stands in the pool's heaps (see PlaceHeap), or kNotHeld.
  size_t queued_at = kNotHeld, unclaimed_at = kNotHeld, open_read_at = kNotHeld;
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

using ListingHeap = PlaceHeap<Listing>;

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
  PoolLock mu;
  // To be read, in walk order: those not yet opened, and those opened with more to read.
  ListingHeap fresh{&Listing::queued_at, false}, more{&Listing::queued_at, false};
  ListingHeap unclaimed{&Listing::unclaimed_at, false};  // known, not yet taken by the walk
  // Every listing the pool knows and has not let go of, by its key (a view of its own `key`).
  std::unordered_map<std::string_view, std::shared_ptr<Listing>> by_key;
  std::shared_ptr<Listing> waiting_for;  // the walk waits for it
  bool walk_sleeps = false;              // and sleeps on mu.walk_seq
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
    while (claimed_ahead.size() - claimed_from < kClaimBatch && !unclaimed.Empty()) {
      Listing& l = *unclaimed.Top();
      if (l.chunks.empty() || !l.chunks.front().ready) break;
      if (claimed_from < claimed_ahead.size() && !(claimed_ahead.back().listing->place < l.place)) {
        break;
      }
      bool ends_after = l.chunks.size() > 1 && l.chunks[1].ready && l.chunks[1].end;
      Chunk* first = l.chunks.front().end ? nullptr : &l.chunks.front();
      claimed_ahead.push_back(
          {l.shared_from_this(), first, ends_after, ends_after ? l.chunks[1].error : 0});
      l.claimed = true;
      Unlist(l);
      if (l.counted_open) Closed();
      l.counted_open = false;
      unclaimed.Erase(l);
    }
  }
  size_t records_ahead = 0, bytes_ahead = 0, open_ahead = 0;
  bool begun = false;
  std::atomic<bool> stopping{false};
  bool stopped = false;  // the threads have ended
  std::vector<pthread_t> workers;

  bool RoomAhead() const { return records_ahead < max_records && bytes_ahead < max_bytes; }

  // The listings read to their end and not yet taken that hold their directory open, the one
  // the walk takes last on top: when the pool holds as many open as it may, that one gives its
  // descriptor back. The walk, far away, can open it again by its path, while the listings
  // close to it keep being read ahead.
  ListingHeap open_read{&Listing::open_read_at, true};
  void ListIfEvictable(Listing& l) {
    if (l.evictable || !l.at_end || l.in_flight > 0 || l.reading || l.claimed || l.dropped ||
        l.given_up || l.fd < 0 || !l.counted_open) {
      return;
    }
    l.evictable = true;
    open_read.Push(l);
  }
  void Unlist(Listing& l) {
    if (!l.evictable) return;
    l.evictable = false;
    open_read.Erase(l);
  }
  // Gives back the descriptor of the listing on top of `open_read`, unless a thread is opening
  // one of its subdirectories relative to it (for a moment); whether one was given back. The
  // thread that reads next closes it, without the lock.
  int evicted_fd = -1;
  bool Evict() {
    if (open_read.Empty()) return false;
    Listing& l = *open_read.Top();
    if (l.opening_below > 0) return false;
    open_read.Erase(l);
    l.evictable = false;
    evicted_fd = l.fd;
    l.fd = -1;
    l.counted_open = false;
    --open_ahead;
    Reached(AheadStep::kDescriptorGivenBack, l, 0);
    return true;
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
      mu.WakeWorkers(idle);
    }
  }
  void Closed() {
    --open_ahead;
    Freed();
  }

  // Tells the walk that a thread has just done something to `l`: a walk waiting for it that
  // looks again sees mu.walk_seq change, one that sleeps is woken.
  void Ready(const Listing& l) {
    if (waiting_for.get() != &l) return;
    mu.walk_seq.fetch_add(1, std::memory_order_release);
    if (walk_sleeps) mu.WakeWalk();
  }

  // The walk waits for `l` (to be opened, or for its next chunk) until `done` holds, or until
  // the pool's patience has run out and `give_up` holds; whether `done` holds. Both are asked
  // with the lock held, each time a thread did something to `l` and once when the patience
  // ends.
  template <typename Done, typename GiveUp>
  bool WaitFor(const std::shared_ptr<Listing>& l, std::unique_lock<PoolLock>& lock, Done done,
               GiveUp give_up) {
    if (done()) return true;
    using Clock = std::chrono::steady_clock;
    const int64_t patience = patience_ns.load(std::memory_order_relaxed);
    const Clock::time_point patience_ends =
        Clock::now() + std::chrono::nanoseconds(crowded ? patience * kCrowdedPatience : patience);
    bool patience_over = false;
    waiting_for = l;
    if (l->queued && idle > 0) mu.WakeWorkers(1);
    // What the walk waits for is mostly a few microseconds of a thread's work away, while a
    // thread that sleeps can wait milliseconds for a processor on a busy machine: it looks
    // again for a while before it sleeps, taking the lock only when a thread has done something
    // to `l` or the patience ends.
    int spins = 0;
    while (true) {
      const uint32_t seen = mu.walk_seq.load(std::memory_order_acquire);
      walk_sleeps = spins >= kWaitSpins;
      lock.unlock();
      if (walk_sleeps) {
        timespec left{};
        if (!patience_over) {
          const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 patience_ends - Clock::now())
                                 .count();
          left.tv_sec = ns > 0 ? ns / 1000000000 : 0;
          left.tv_nsec = ns > 0 ? ns % 1000000000 : 0;
        }
        FutexWait(mu.walk_seq, seen, patience_over ? nullptr : &left);
      } else {
        while (mu.walk_seq.load(std::memory_order_acquire) == seen && ++spins < kWaitSpins &&
               (patience_over || spins % 64 != 0 || Clock::now() < patience_ends)) {
          CpuRelax();
        }
      }
      mu.LockFirst();
      lock = std::unique_lock<PoolLock>(mu, std::adopt_lock);
      walk_sleeps = false;
      if (!patience_over && Clock::now() >= patience_ends) patience_over = true;
      if (done() || (patience_over && give_up())) break;
    }
    waiting_for.reset();
    return done();
  }

  void Queue(const std::shared_ptr<Listing>& l) {
    if (l->queued || l->reading || l->at_end || l->dropped) return;
    l->queued = true;
    (l->opened ? more : fresh).Push(*l);
    // A thread that is not idle looks for work again when it is done with its chunk: another
    // is woken only when there is more queued than those can take.
    if (idle > 0 && fresh.Size() + more.Size() > static_cast<size_t>(threads - idle)) {
      mu.WakeWorkers(1);
    }
  }

  // Forgets a listing: the walk passed it or is done with it.
  void Drop(const std::shared_ptr<Listing>& l) {
    if (l->dropped) return;
    l->dropped = true;
    if (l->queued) (l->opened ? more : fresh).Erase(*l);
    l->queued = false;
    if (unclaimed.Holds(*l)) unclaimed.Erase(*l);
    auto it = by_key.find(l->key);
    if (it != by_key.end() && it->second == l) by_key.erase(it);
    // Its chunks go with it, freed by a thread without the lock.
    for (Chunk& c : l->chunks) Account(c, false);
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
    if (waiting_for && waiting_for->queued) return Unqueue(*waiting_for);
    if (!RoomAhead()) return nullptr;
    bool may_open = !fresh.Empty() && (open_ahead < max_open || Evict());
    if (!more.Empty() && (!may_open || more.Top()->place < fresh.Top()->place)) {
      return Unqueue(*more.Top());
    }
    return may_open ? Unqueue(*fresh.Top()) : nullptr;
  }
  std::shared_ptr<Listing> Unqueue(Listing& l) {
    (l.opened ? more : fresh).Erase(l);
    l.queued = false;
    return l.shared_from_this();
  }

  void Work();
  void ReadChunk(const std::shared_ptr<Listing>& l, std::unique_lock<PoolLock>& lock,
                 char* scratch);
  // The steps of ReadChunk. With the lock held: a chunk begins; its records were read (`empty`:
  // none; `ended`: the listing ends with them); the chunk is done, its subdirectories known.
  // Without it: the fstatat calls of the chunk's records, which give its subdirectories.
  struct ChunkBegun;
  ChunkBegun BeginChunk(Listing& l);
  void RecordsRead(const std::shared_ptr<Listing>& l, const ChunkBegun& b, bool empty,
                   bool ended);
  std::vector<std::shared_ptr<Listing>> StatRecords(const std::shared_ptr<Listing>& l,
                                                    size_t index, Chunk& got);
  void FinishChunk(const std::shared_ptr<Listing>& l, size_t index, Chunk& got,
                   std::vector<std::shared_ptr<Listing>>& subdirs);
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
  std::unique_ptr<char[]> scratch(new char[posix::kRecordBytes]);
  std::unique_lock<PoolLock> lock(mu);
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
      if (!fresh.Empty() || !more.Empty()) starved = true;
      ++idle;
      const uint32_t seen = mu.work_seq.load(std::memory_order_relaxed);
      lock.unlock();
      FutexWait(mu.work_seq, seen);
      lock.lock();
      --idle;
      continue;
    }
    ReadChunk(l, lock, scratch.get());
  }
}

// A chunk a thread begins: which it is, and what its listing's opening needs.
struct PoolState::ChunkBegun {
  size_t index;
  bool open_now;                    // the listing is new: its directory is opened first
  std::shared_ptr<Listing> parent;  // held, as the walk may drop it meanwhile
  int parent_fd;                    // the parent's descriptor to open it relative to, or -1
};

PoolState::ChunkBegun PoolState::BeginChunk(Listing& l) {
  l.reading = true;
  ++l.in_flight;
  if (!l.opened && !l.counted_open) {
    l.counted_open = true;
    ++open_ahead;
  }
  ChunkBegun b{l.next_chunk++, !l.opened, l.parent, -1};
  l.chunks.emplace_back();
  if (b.open_now) b.parent_fd = b.parent->fd;
  if (b.parent_fd >= 0) ++b.parent->opening_below;
  return b;
}

namespace {

// The records of the listing's next chunk, read into `scratch` and kept in `*got` (or its end,
// with the errno that ended it, or 0); whether the listing ended with them.
bool ReadChunkRecords(Listing& l, char* scratch, Chunk* got) {
  ssize_t n = -1;
  int error = l.open_error;
  if (l.fd >= 0) {
    n = posix::ReadRecords(l.fd, scratch, posix::kRecordBytes);
    error = n < 0 ? errno : 0;
  }
  // Most directories fit in much less than one chunk: asking again at once finds their end
  // without another turn through the queue.
  bool ended = n <= 0;
  if (n > 0 && static_cast<size_t>(n) < posix::kRecordBytes / 2) {
    const ssize_t more =
        posix::ReadRecords(l.fd, scratch + n, posix::kRecordBytes - static_cast<size_t>(n));
    if (more > 0) n += more;
    ended = more == 0;
  }
  if (n > 0) {
    got->filled = static_cast<size_t>(n);
    got->records.reset(new char[got->filled]);
    std::memcpy(got->records.get(), scratch, got->filled);
  } else {
    got->end = true;
    got->error = error;
  }
  return ended;
}

}  // namespace

void PoolState::RecordsRead(const std::shared_ptr<Listing>& l, const ChunkBegun& b, bool empty,
                            bool ended) {
  l->reading = false;
  if (b.parent_fd >= 0) --b.parent->opening_below;
  if (b.open_now) {
    l->opened = true;
    l->parent.reset();
  }
  if (ended) l->at_end = true;
  if (ended && !empty) {
    Chunk& end = l->chunks.emplace_back();
    end.end = end.ready = true;
    ++l->next_chunk;
  }
  if (!stopping) Queue(l);
}

std::vector<std::shared_ptr<Listing>> PoolState::StatRecords(const std::shared_ptr<Listing>& l,
                                                             size_t index, Chunk& got) {
  // The fstatat calls a search makes for a record: those of everything but the kinds of entry it
  // never lists. A directory on a device of its own may be the root of a kernel file system:
  // that is asked here too, and such a directory is not read ahead, as the walk does not enter
  // it (nor one that could not be asked about, which the walk decides about itself).
  std::vector<std::shared_ptr<Listing>> subdirs;
  for (size_t at = 0; at < got.filled;) {
    dirent64* e = posix::NextRecordAt(got.records.get(), &at);
    got.stats.emplace_back();
    if (IsDots(e->d_name) || stopping.load(std::memory_order_relaxed)) continue;
    unsigned char type = e->d_type;
    bool is_dir = type == DT_DIR;
    if (type == DT_DIR || type == DT_REG || type == DT_LNK || type == DT_UNKNOWN) {
      KeptStat& m = got.stats.back();
      struct stat st;
      m.Make(l->fd, e->d_name, type == DT_LNK ? 0 : AT_SYMLINK_NOFOLLOW, &st);
      if (m.result == 0) {
        is_dir = type == DT_DIR || (type == DT_UNKNOWN && S_ISDIR(st.st_mode));
        if (is_dir) {
          m.kernel = static_cast<int8_t>(
              KernelRootIn(l->fd, e->d_name, st.st_dev, l->dir_stat.st_dev, false));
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

  return subdirs;
}

void PoolState::FinishChunk(const std::shared_ptr<Listing>& l, size_t index, Chunk& got,
                            std::vector<std::shared_ptr<Listing>>& subdirs) {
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
    unclaimed.Push(*child);
    Queue(child);
  }
  if (l->given_up && l->at_end && l->in_flight == 0) Drop(l);
  ListIfEvictable(*l);
  Ready(*l);
  Reached(AheadStep::kChunkDone, *l, index);
}

// Opens the listing when it is new, reads its next chunk and makes the chunk's fstatat calls.
// Called and returns with `lock` held; releases it while it waits for the host.
void PoolState::ReadChunk(const std::shared_ptr<Listing>& l, std::unique_lock<PoolLock>& lock,
                          char* scratch) {
  const ChunkBegun b = BeginChunk(*l);
  const int evicted = std::exchange(evicted_fd, -1);
  lock.unlock();
  if (evicted >= 0) close(evicted);
  Reached(AheadStep::kChunkBegins, *l, b.index);

  if (b.open_now) Open(*l, b.parent_fd);
  Chunk got;
  const bool ended = ReadChunkRecords(*l, scratch, &got);
  const bool empty = got.filled == 0;
  // What the getdents64 calls found is told with the lock held: at once when another thread
  // can read the next chunk while this one makes its fstatat calls, otherwise with the chunk.
  if (!ended) {
    lock.lock();
    RecordsRead(l, b, empty, ended);
    // This thread is about to make the chunk's fstatat calls: an idle one reads the next chunk.
    if (l->queued && idle > 0) mu.WakeWorkers(1);
    Ready(*l);
    lock.unlock();
  }
  Reached(AheadStep::kRecordsRead, *l, b.index);

  std::vector<std::shared_ptr<Listing>> subdirs = StatRecords(l, b.index, got);
  lock.lock();
  if (ended) RecordsRead(l, b, empty, ended);
  FinishChunk(l, b.index, got, subdirs);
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
        ++record_;
        last_ = posix::NextRecordAt(c.records.get(), &at_);
        return last_;
      }
      if (ends_after_) {
        errno = end_error_;
        return nullptr;
      }
    }
    pool_->mu.LockFirst();
    std::unique_lock<PoolLock> lock(pool_->mu, std::adopt_lock);
    pool_->DropWalkDone();
    if (chunk_) {
      pool_->Account(*chunk_, false);
      l.chunks.pop_front();
      chunk_ = nullptr;
    }
    if (pool_->stopped && l.chunks.empty() && !l.at_end) {
      // The threads have ended: the rest of the directory is read here, as a search reads it.
      Chunk c;
      c.records.reset(new char[posix::kRecordBytes]);
      const ssize_t n = posix::ReadRecords(l.fd, c.records.get(), posix::kRecordBytes);
      if (n > 0) {
        c.filled = static_cast<size_t>(n);
      } else {
        c.end = true;
        c.error = n < 0 ? errno : 0;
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
    return c.stats[index].Answer(st);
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
    std::lock_guard<PoolLock> lock(s.mu);
    s.by_key.emplace(root->key, root);
    s.unclaimed.Push(*root);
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
    std::lock_guard<PoolLock> lock(s.mu);
    s.threads = started;
  }
  if (started == 0) Stop();
}

namespace {

// The walk would list the directory now: what was read must still be what it holds. Adding,
// removing or renaming an entry changes its modification time; removing, renaming or replacing
// the directory itself, or changing its permissions, its change time. A listing that gave its
// descriptor back is looked at by its path, which must still name it.
bool StillAsRead(const Listing& l) {
  struct stat now;
  if (!l.opened || l.open_error != 0 || !l.settled) return false;
  if (l.fd >= 0 ? fstat(l.fd, &now) != 0
                : stat(l.key.c_str(), &now) != 0 || now.st_dev != l.dir_stat.st_dev ||
                      now.st_ino != l.dir_stat.st_ino) {
    return false;
  }
  return SameTime(now.st_mtim, l.dir_stat.st_mtim) && SameTime(now.st_ctim, l.dir_stat.st_ctim);
}

}  // namespace

std::unique_ptr<AheadListing> ListingPool::TakeClaimed(const std::string& key) {
  PoolState& s = *state_;
  std::unique_ptr<AheadListing> taken;
  for (size_t i = s.claimed_from; i < s.claimed_ahead.size(); ++i) {
    if (s.claimed_ahead[i].listing->key != key) continue;
    PoolState::Claimed& c = s.claimed_ahead[i];
    taken = std::make_unique<AheadListing>(state_, c.listing);
    taken->chunk_ = c.first;
    taken->ends_after_ = c.first && c.ends_after;
    taken->end_error_ = c.end_error;
    s.PassClaimed(i, true);
    break;
  }
  return taken;
}

std::unique_ptr<AheadListing> ListingPool::TakeKnown(const std::string& key) {
  PoolState& s = *state_;
  s.mu.LockFirst();
  std::unique_lock<PoolLock> lock(s.mu, std::adopt_lock);
  s.DropWalkDone();
  if (s.stopping) return nullptr;
  auto it = s.by_key.find(key);
  if (it == s.by_key.end() || it->second->claimed) return nullptr;
  std::shared_ptr<Listing> l = it->second;
  // Whatever comes before it in the walk's order and was not taken, the walk passed by.
  while (!s.unclaimed.Empty() && s.unclaimed.Top()->place < l->place) {
    s.Drop(s.unclaimed.Top()->shared_from_this());
  }
  size_t passed = s.claimed_from;
  while (passed < s.claimed_ahead.size() && s.claimed_ahead[passed].listing->place < l->place) {
    ++passed;
  }
  s.PassClaimed(passed);
  s.DropWalkDone();
  s.unclaimed.Erase(*l);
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
  auto taken = std::make_unique<AheadListing>(state_, l);
  // Most listings are one chunk and their end: the walk reads them without the lock again.
  if (!l->chunks.empty() && l->chunks.front().ready && !l->chunks.front().end) {
    taken->chunk_ = &l->chunks.front();
    if (l->chunks.size() > 1 && l->chunks[1].ready && l->chunks[1].end) {
      taken->ends_after_ = true;
      taken->end_error_ = l->chunks[1].error;
    }
  }
  if (!s.stopping) s.ClaimReady();
  return taken;
}

std::unique_ptr<AheadListing> ListingPool::Take(const std::string& key) {
  if (state_->stopping) return nullptr;
  // Mostly the walk asks for the listing it claimed next.
  std::unique_ptr<AheadListing> taken = TakeClaimed(key);
  if (!taken) taken = TakeKnown(key);
  if (!taken || !StillAsRead(*taken->listing_)) return nullptr;
  return taken;
}

void ListingPool::Stop() {
  PoolState& s = *state_;
  {
    std::lock_guard<PoolLock> lock(s.mu);
    if (s.stopped) return;
    s.stopping = true;
    s.mu.WakeWorkers(s.threads);
  }
  for (pthread_t t : s.workers) pthread_join(t, nullptr);
  std::lock_guard<PoolLock> lock(s.mu);
  s.stopped = true;
  s.PassClaimed(s.claimed_ahead.size());
  s.DropWalkDone();
  s.fresh.Clear();
  s.more.Clear();
  s.unclaimed.Clear();
  s.open_read.Clear();
  s.by_key.clear();
  s.done.clear();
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
