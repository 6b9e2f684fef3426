// The walk's side of the pool that reads directory listings ahead of a depth-first walk:
// starting its threads, taking the listings it read, stopping it. Every directory the pool
// knows has its place in the walk's order: the place of its parent followed by the chunk and
// the record of its entry there, so that comparing places compares when the walk meets them.
// Threads always read the earliest listing that may be read; a listing is read one getdents64
// chunk at a time, and while one thread makes the fstatat calls of a chunk another may read the
// next one. What is held ahead is bounded in records, bytes and open directories, except for
// the listing the walk is waiting for, which is always read. The walk, each time it takes the
// lock, claims the ready listings that come next in its order, and takes those without it.
//
// Who may touch what: this runs on the walk's thread only (the program's); the threads that
// Begin starts run pool_worker.cpp. It touches the pool's state with the lock held, except what
// only the walk's thread touches or writes (see pool_records.h).
#include "engine/host/search/listing_pool.h"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

#include "engine/host/search/ahead_limits.h"
#include "engine/host/search/pool_records.h"

namespace vorn {

namespace {

constexpr int kMaxThreads = 8;
// Of a pool whose reads wait for the disk: threads for each processor, and at most.
constexpr int kWaitingThreadsPerProcessor = 2;
constexpr int kMaxWaitingThreads = 32;

}  // namespace

ListingPool::ListingPool(int threads, int most_threads)
    : state_(std::make_shared<PoolState>(threads, most_threads)) {}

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
  // The threads take no signals: the program's own thread handles them all (and so do those
  // they start).
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  // A thread that cannot start (no memory or no process left for it) is left out: the others,
  // or the walk alone, read the same.
  const int wanted = s.limits.threads;
  int started = 0;
  while (started < wanted && s.StartThread(state_)) ++started;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  bool none;
  {
    std::lock_guard<PoolLock> lock(s.mu);
    // Those started meanwhile by the threads themselves stay counted.
    s.threads -= wanted - started;
    none = s.threads == 0;
  }
  if (none) Stop();
}
namespace {

// The walk would list the directory now: what was read must still be what it holds (see
// dir_change.h). A listing that gave its descriptor back is looked at by its path, which must
// still name it.
bool StillAsRead(const Listing& l) {
  struct stat now;
  if (!l.opened || l.open_error != 0 || !l.settled) return false;
  if (l.fd >= 0 ? fstat(l.fd, &now) != 0 : stat(l.key.c_str(), &now) != 0) return false;
  return UnchangedSince(l.dir_stat, now);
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
  {
    std::lock_guard<std::mutex> hold(s.workers_mu);
    s.no_more_threads = true;
  }
  // No thread starts another any more: the handles stay as they are.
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

int AheadThreadsWaitingForHost() {
  int n = ProcessorsForHost();
  return n <= 1 ? 0 : std::min(n * kWaitingThreadsPerProcessor, kMaxWaitingThreads);
}

void SetAheadChunksWait(bool wait) {
  chunks_wait.store(wait, std::memory_order_relaxed);
}

int ListingPool::Threads() const {
  std::lock_guard<PoolLock> lock(state_->mu);
  return state_->threads;
}

}  // namespace vorn
