// Directory listings read ahead of a depth-first walk by a small pool of threads: each
// directory's records (getdents64) and the fstatat of each record that a search asks about, in
// the order the walk will ask for them, within a bound on what is held ahead. The walk stays
// the only consumer and takes each listing on its own thread; nothing here touches the DOS
// machine, so the screen, heap, keyboard and fault rules stay the program's thread's alone.
//
// Who may touch what: only the walk's thread (the program's) calls ListingPool and AheadListing;
// the pool's own threads run only the worker (pool_worker.cpp, and the steps of the pool's
// state it calls). What each may touch of that state, its listings and their chunks, and with
// which lock, pool_records.h says.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace vorn {

struct Chunk;
struct PoolState;
struct Listing;

// One directory's listing as the pool read it, consumed by one search in record order.
class AheadListing {
 public:
  AheadListing(std::shared_ptr<PoolState> pool, std::shared_ptr<Listing> listing);
  ~AheadListing();
  AheadListing(const AheadListing&) = delete;
  AheadListing& operator=(const AheadListing&) = delete;

  // The directory, open for reading (owned by the listing, or, once the pool gave that
  // descriptor back, opened again by its host path); -1 when that fails.
  int Fd();
  // The directory when it is open now, otherwise -1.
  int OpenFd() const;
  // The next record, waiting for the pool when it is not read yet; nullptr at the end (errno
  // 0) or when reading failed (errno set), as getdents64 would have answered.
  dirent64* NextRecord();
  // fstatat(Fd(), the last record's name, st, flags) as the pool made it; st_mode, st_size,
  // st_mtim and st_dev are filled. A call the pool did not make ahead is made now.
  int StatOfLast(struct stat* st, int flags);
  // Of the last record, a directory: whether it is the root of a kernel file system, as the
  // pool found (see KernelRootIn); -1 when the pool did not ask.
  int KernelRootOfLast() const;
  // The directory's status as the pool found it before reading it; whether it was settled
  // then (see dir_change.h).
  const struct stat& DirStat() const;
  bool DirSettled() const;

 private:
  std::shared_ptr<PoolState> pool_;
  std::shared_ptr<Listing> listing_;
  size_t record_ = 0;  // records of the current chunk returned so far
  size_t at_ = 0;      // the next record's offset in the current chunk
  dirent64* last_ = nullptr;
  int own_fd_ = -1;  // the directory opened again by its path
  friend class ListingPool;
  Chunk* chunk_ = nullptr;   // the chunk being consumed: the listing's first
  bool ends_after_ = false;  // the listing ends after it, with end_error_ (an errno) or 0
  int end_error_ = 0;
};

class ListingPool {
 public:
  // With `threads` threads, as many as the process's limits leave room for, growing to at most
  // `most_threads` while its reads wait for the disk (see PoolState::threads).
  ListingPool(int threads, int most_threads);
  ~ListingPool();  // stops the threads
  ListingPool(const ListingPool&) = delete;
  ListingPool& operator=(const ListingPool&) = delete;

  // The walk's first directory, open as `dir_fd`, known to the walk by the host path `key`.
  // Its subdirectories (and theirs) are known by `key`, "/" and their host names.
  void Begin(const std::string& key, int dir_fd);
  bool Begun() const;
  // The listing of the directory the walk names by `key`, when the pool read it ahead and the
  // host path still names that directory unchanged; nullptr otherwise, and the search lists it
  // itself. Listings the walk passed without taking are dropped.
  std::unique_ptr<AheadListing> Take(const std::string& key);
  // Ends all reading at once, and lets go of every directory the walk has not taken; listings
  // not yet read end early, and the walk reads on in those it took.
  void Stop();
  bool Stopped() const;
  // The threads it reads with: before Begin those it will start; after, those it started and
  // those it grew by.
  int Threads() const;

 private:
  // The steps of Take: the listing that the walk claimed ahead under `key`, taken without the
  // lock; otherwise the one the pool knows under `key`, taken with it and waited for.
  std::unique_ptr<AheadListing> TakeClaimed(const std::string& key);
  std::unique_ptr<AheadListing> TakeKnown(const std::string& key);
  std::shared_ptr<PoolState> state_;
};

// How long a walk waits for a listing that a thread has begun before it lists the directory
// itself (for the whole process; tests set none, so that the walk takes that path often).
void SetAheadPatience(std::chrono::nanoseconds wait);
constexpr std::chrono::nanoseconds kDefaultAheadPatience{300000};

// Steps of the pool's work at which a test may hold a thread, to bring about an order of events
// that a machine's timing gives only now and then. `chunk` counts a listing's chunks from 0.
enum class AheadStep {
  kChunkBegins,     // a thread is about to read the chunk
  kRecordsRead,     // it read the chunk's records and is about to make their fstatat calls
  kChunkDone,       // it is done with the chunk (the pool's lock held: the hook must not wait)
  kLetGo,           // the pool let go of the listing (the lock held: the hook must not wait)
  kDescriptorGivenBack,  // the listing, read ahead, closed its directory (as kLetGo)
  kWalkListsItself, // the walk, done waiting for the chunk, lists the directory itself
  kRecordAskedAbout,  // a thread made the fstatat calls of one more of the chunk's records
};
using AheadStepHook = std::function<void(AheadStep step, const std::string& key, size_t chunk)>;
// For the whole process; nullptr for none (the default). Set only while no pool reads.
void SetAheadStepHook(const AheadStepHook* hook);

// The threads that pay on this host for reading ahead: the processors the program may run on,
// at most 8; 0 when there is only one. (The process's limits may leave room for fewer.)
int AheadThreadsForHost();
// Those that pay while the reads wait for the disk: two for each processor, at most 32.
int AheadThreadsWaitingForHost();

// For tests: every chunk a pool reads counts as one whose fstatat calls waited for the disk, so
// that a pool that may grow does, as it does on a cold cache.
void SetAheadChunksWait(bool wait);

}  // namespace vorn
