// The read-ahead pool's worker: what each of the pool's threads does, from taking the earliest
// listing it may read to telling the walk what its chunk holds, and starting another thread
// when its reads wait for the disk.
//
// Who may touch what: this runs on the pool's own threads only (Begin starts them, and so may
// they; Stop ends them). A thread holds the pool's lock to choose its work and to tell what it
// read; it lets go of it for the host's calls, touching meanwhile only the chunk it reads (its
// own until it is told) and the listing's directory (see pool_records.h).
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/host/posix/dir_records.h"
#include "engine/host/search/kept_stat.h"
#include "engine/host/search/kernel_fs.h"
#include "engine/host/search/pool_records.h"

namespace vorn {

namespace {

constexpr size_t kDoneBatch = 32;  // listings dropped, closed together
// How long a subdirectory found waits at most to be told before its chunk is done.
constexpr std::chrono::microseconds kTellWithin{50};

bool IsDots(const char* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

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

void* Worker(void* state) {
  std::unique_ptr<std::shared_ptr<PoolState>> pool(static_cast<std::shared_ptr<PoolState>*>(state));
  // Told apart from the program's own thread in a process list or a profile.
  pthread_setname_np(pthread_self(), "read-ahead");
  (*pool)->Work(*pool);
  return nullptr;
}

bool PoolState::StartThread(const std::shared_ptr<PoolState>& self) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setstacksize(&attr, std::max<size_t>(kAheadStackBytes, PTHREAD_STACK_MIN));
  bool started = false;
  {
    std::lock_guard<std::mutex> hold(workers_mu);
    auto* state = new std::shared_ptr<PoolState>(self);
    pthread_t thread;
    if (!no_more_threads && pthread_create(&thread, &attr, Worker, state) == 0) {
      workers.push_back(thread);
      started = true;
    } else {
      delete state;
    }
  }
  pthread_attr_destroy(&attr);
  return started;
}

void PoolState::Work(const std::shared_ptr<PoolState>& self) {
  std::unique_ptr<char[]> scratch(new char[posix::kRecordBytes]);
  // The records this thread stat'ed since it last watched whether its calls waited.
  size_t unwatched = kRecordsBetweenWatches;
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
    if (const int grow = ReadChunk(l, lock, scratch.get(), unwatched)) {
      lock.unlock();
      int started = 0;
      while (started < grow && StartThread(self)) ++started;
      lock.lock();
      threads -= grow - started;
    }
  }
}

// A chunk a thread begins: which it is, and what its listing's opening needs.
struct PoolState::ChunkBegun {
  size_t index;
  bool open_now;                    // the listing is new: its directory is opened first
  std::shared_ptr<Listing> parent;  // held, as the walk may drop it meanwhile
  int parent_fd;                    // the parent's descriptor to open it relative to, or -1
  bool may_grow;                    // the pool has fewer threads than it may grow to
};

PoolState::ChunkBegun PoolState::BeginChunk(Listing& l) {
  l.reading = true;
  ++l.in_flight;
  if (!l.opened && !l.counted_open) {
    l.counted_open = true;
    ++open_ahead;
  }
  ChunkBegun b{l.next_chunk++, !l.opened, l.parent, -1, threads < most_threads};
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
  //
  // The subdirectories found are told with the chunk, or earlier once they waited kTellWithin
  // for it: in a chunk of many subdirectories on a cold disk, whose fstatat calls each wait for
  // it (a thousand take a quarter second), the other threads read the first ones meanwhile.
  std::vector<std::shared_ptr<Listing>> subdirs;
  std::chrono::steady_clock::time_point told = std::chrono::steady_clock::now();
  for (size_t at = 0; at < got.filled;) {
    if (!subdirs.empty()) {
      const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
      if (now - told >= kTellWithin) {
        told = now;
        {
          std::lock_guard<PoolLock> hold(mu);
          Know(l, subdirs);
        }
        subdirs.clear();
      }
    }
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
    Reached(AheadStep::kRecordAskedAbout, *l, index);
  }

  return subdirs;
}

void PoolState::Know(const std::shared_ptr<Listing>& l,
                     const std::vector<std::shared_ptr<Listing>>& subdirs) {
  if (l->dropped) return;
  for (const std::shared_ptr<Listing>& child : subdirs) {
    if (!by_key.emplace(child->key, child).second) continue;
    unclaimed.Push(*child);
    Queue(child);
  }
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
  Know(l, subdirs);
  if (l->given_up && l->at_end && l->in_flight == 0) Drop(l);
  ListIfEvictable(*l);
  Ready(*l);
  Reached(AheadStep::kChunkDone, *l, index);
}

// Opens the listing when it is new, reads its next chunk and makes the chunk's fstatat calls.
// Called and returns with `lock` held; releases it while it waits for the host.
int PoolState::ReadChunk(const std::shared_ptr<Listing>& l, std::unique_lock<PoolLock>& lock,
                         char* scratch, size_t& unwatched) {
  ChunkBegun b = BeginChunk(*l);
  b.may_grow = b.may_grow && unwatched >= kRecordsBetweenWatches;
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

  // Whether the calls waited is asked only while the pool may still grow, two calls for a
  // chunk, and of small chunks only of one in every few.
  const long waits_before = b.may_grow ? WaitsOfThread() : 0;
  std::vector<std::shared_ptr<Listing>> subdirs = StatRecords(l, b.index, got);
  const size_t records = got.stats.size();
  long waits = 0;
  if (b.may_grow) {
    waits = chunks_wait.load(std::memory_order_relaxed) ? kWaitsToGrow
                                                        : WaitsOfThread() - waits_before;
    unwatched = 0;
  }
  unwatched += records;
  lock.lock();
  if (ended) RecordsRead(l, b, empty, ended);
  FinishChunk(l, b.index, got, subdirs);
  return b.may_grow ? Grows(records, waits) : 0;
}

}  // namespace vorn
