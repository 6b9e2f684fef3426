// A listing read ahead, as the walk consumes it: its records chunk by chunk, waiting for the
// pool where a chunk is not read yet, and the fstatat calls the pool made for them.
//
// Who may touch what: this runs on the walk's thread only. It reads the chunk it took without
// the pool's lock (threads only add chunks behind it), and takes the lock first (LockFirst) to
// move on to the next one (see pool_records.h).
#include "engine/host/search/listing_pool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <utility>

#include "engine/host/posix/dir_records.h"
#include "engine/host/search/pool_records.h"

namespace vorn {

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

const struct stat& AheadListing::DirStat() const {
  return listing_->dir_stat;
}

bool AheadListing::DirSettled() const {
  return listing_->settled;
}

}  // namespace vorn
