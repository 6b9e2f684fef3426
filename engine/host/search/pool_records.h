// The read-ahead pool's own records, shared by its threads (pool_worker.cpp) and the walk's
// side of it (listing_pool.cpp, ahead_listing.cpp): the chunks of a listing, the listing, and
// the pool's state with the steps that keep its queues and its bounds. Included only there.
//
// Who may touch what: the walk's thread (the program's) runs ListingPool and AheadListing; the
// pool's own threads run PoolState::Work and what it calls. Every field of the pool's state, of
// a listing and of a chunk is touched with the pool's lock held (PoolLock, whose ShortLock the
// walk takes first), except: a chunk that is ready, whose records the walk reads without the
// lock once it took the listing (threads only add chunks behind it); what only the walk's
// thread touches (walk_dropped, claimed_ahead and claimed_from: the listings it claimed and
// passed; begun), and what only it writes, which it also reads without the lock (stopped); the
// threads' handles, which the threads that start threads touch with workers_mu held; a
// listing's descriptor and what opening it found, which the thread opening it sets without the
// lock before its first chunk is ready, and which stay as they are while any thread reads the
// listing (only a listing that no thread reads gives its descriptor back); and the flag that
// stops the threads, an atomic that any thread reads.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/host/search/ahead_limits.h"
#include "engine/host/search/dir_change.h"
#include "engine/host/search/kept_stat.h"
#include "engine/host/search/listing_pool.h"
#include "engine/host/search/place_heap.h"
#include "engine/host/search/short_lock.h"

namespace vorn {

// The processors this program may run on.
inline int ProcessorsForHost() {
  cpu_set_t cpus;
  return sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
}

inline constexpr size_t kWatchedRecords = 16384;  // see PoolState::Grows
inline constexpr long kWaitsToGrow = 8;
// A thread watches whether its calls wait in a chunk once it made this many calls since it last
// watched (asking costs two calls to the kernel).
inline constexpr size_t kRecordsBetweenWatches = 64;
inline constexpr size_t kClaimBatch = 64;  // listings the walk claims in one turn of the lock
inline constexpr int kWaitSpins = 2000;    // how often the walk looks again before it sleeps

// How long the walk waits for a listing a thread has begun before it lists the directory
// itself: a thread that takes longer has mostly lost its processor to another program.
inline std::atomic<int64_t> patience_ns{kDefaultAheadPatience.count()};
// Times the patience, with more threads than processors.
inline constexpr int64_t kCrowdedPatience = 10;

inline std::atomic<const AheadStepHook*> step_hook{nullptr};
// Every chunk counts as one whose fstatat calls waited for the disk (for tests).
inline std::atomic<bool> chunks_wait{false};

// How often the calling thread has given up its processor to wait (for the disk, mostly, when
// it makes fstatat calls of entries whose inodes are not in memory).
inline long WaitsOfThread() {
  rusage usage;
  return getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_nvcsw : 0;
}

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
inline void Reached(AheadStep step, const Listing& l, size_t chunk) {
  if (const AheadStepHook* hook = step_hook.load(std::memory_order_acquire)) {
    (*hook)(step, l.key, chunk);
  }
}

using ListingHeap = PlaceHeap<Listing>;

// Threads the pool may grow to, of `most` wanted, when it starts with those `limits` give: as
// many as the process's memory leaves room for with the same arenas and the same bytes ahead.
inline int MostThreads(const AheadLimits& limits, int most) {
  if (most <= limits.threads) return limits.threads;
  const AheadLimits grown = LimitsAhead(most);
  return grown.share_arena == limits.share_arena && grown.bytes >= limits.bytes
             ? std::max(grown.threads, limits.threads)
             : limits.threads;
}

struct PoolState {
  PoolState(int n, int most)
      : limits(LimitsAhead(n)),
        threads(limits.threads),
        most_threads(MostThreads(limits, most)),
        crowded(threads + 1 > ProcessorsForHost()),
        max_open(limits.open_dirs),
        max_records(limits.records),
        max_bytes(limits.bytes) {}
  const AheadLimits limits;
  // Those running or being started, once begun. A pool whose threads wait for the disk while
  // more is queued than they take grows to `most_threads` (see Grows): the kernel reads the
  // inodes of a cold tree the faster the more calls wait on it at once, while a warm tree
  // needs no more threads than it starts with.
  int threads;
  const int most_threads;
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
  std::mutex workers_mu;
  std::vector<pthread_t> workers;
  bool no_more_threads = false;  // the pool is stopping: no thread starts any more
  // Starts one more thread, unless the pool is stopping; whether it started. Its signals are
  // those of the calling thread, which must block them all.
  bool StartThread(const std::shared_ptr<PoolState>& self);
  // With the lock held, of a chunk of `records` whose fstatat calls waited `waits` times: the
  // threads that the thread which read it is to start, which then count among `threads`. A
  // warm tree's calls wait now and then too (for memory, say), a cold one's for one record in
  // a few hundred: once the calls watched waited kWaitsToGrow times within kWatchedRecords
  // records, while every thread is busy and more is queued, the pool grows to all it may have.
  size_t records_watched = 0;
  long waits_watched = 0;
  int Grows(size_t records, long waits) {
    records_watched += records;
    waits_watched += waits;
    if (records_watched > kWatchedRecords) {
      records_watched = 0;
      waits_watched = 0;
      return 0;
    }
    if (waits_watched < kWaitsToGrow) return 0;
    records_watched = 0;
    waits_watched = 0;
    if (idle > 0 || stopping.load(std::memory_order_relaxed) || fresh.Size() + more.Size() == 0) {
      return 0;
    }
    const int grow = most_threads - threads;
    if (grow <= 0) return 0;
    threads += grow;
    return grow;
  }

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

  void Work(const std::shared_ptr<PoolState>& self);
  // The threads the pool is to grow by (see Grows).
  // `unwatched`: the thread's records since it last watched whether its calls waited.
  int ReadChunk(const std::shared_ptr<Listing>& l, std::unique_lock<PoolLock>& lock,
                char* scratch, size_t& unwatched);
  // The steps of ReadChunk. With the lock held: a chunk begins; its records were read (`empty`:
  // none; `ended`: the listing ends with them); the chunk is done, its subdirectories known.
  // Without it: the fstatat calls of the chunk's records, which give its subdirectories (the
  // lock taken to tell those that waited long, see StatRecords).
  struct ChunkBegun;
  ChunkBegun BeginChunk(Listing& l);
  void RecordsRead(const std::shared_ptr<Listing>& l, const ChunkBegun& b, bool empty,
                   bool ended);
  std::vector<std::shared_ptr<Listing>> StatRecords(const std::shared_ptr<Listing>& l,
                                                    size_t index, Chunk& got);
  void FinishChunk(const std::shared_ptr<Listing>& l, size_t index, Chunk& got,
                   std::vector<std::shared_ptr<Listing>>& subdirs);
  // With the lock held: subdirectories found in `l` are queued to be read and wait for the
  // walk, unless the walk passed `l` or the pool knows their keys already.
  void Know(const std::shared_ptr<Listing>& l,
            const std::vector<std::shared_ptr<Listing>>& subdirs);
};

inline constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// A pool thread's start, given a new std::shared_ptr<PoolState>: it keeps the pool's state
// alive until it ends.
void* Worker(void* state);

}  // namespace vorn
