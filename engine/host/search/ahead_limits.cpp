// Sizing the reading ahead to the process's limits on open files and on memory.
#include "engine/host/search/ahead_limits.h"

#include <sys/resource.h>

#include <algorithm>

#include "engine/host/posix/address_space.h"

namespace vorn {
namespace {

constexpr size_t kMostRecords = size_t{1} << 16;
constexpr size_t kMostBytes = size_t{16} << 20;
constexpr size_t kLeastBytes = size_t{1} << 20;  // less is not worth the threads
constexpr size_t kMostOpen = 256;
constexpr size_t kLeastOpen = 4;  // fewer is not worth the threads
// Besides what it holds in its own counts, a pool keeps a listing for every subdirectory met:
// memory in all about four times its bytes ahead, with a record ahead for every 256 of them.
constexpr size_t kMemoryPerByteAhead = 4;
constexpr size_t kBytesPerRecord = kMostBytes / kMostRecords;
constexpr size_t kArenaBytes = size_t{64} << 20;  // what glibc reserves for a thread's arena
// Left free for the walk itself (its listings, those it reads into memory, the program's
// buffers), beyond what it holds when reading ahead begins.
constexpr size_t kWalkReserve = size_t{16} << 20;
// Descriptors the pool may not take of those the process may open: the walk's claimed
// listings and those dropped but not yet closed (a batch of each) are held besides its own.
constexpr size_t kClaimedAndDropped = 64 + 32;

// Of what the process may open, a quarter (at most 256) is the most the pool holds at once.
size_t OpenDirsAhead() {
  rlimit files;
  size_t limit = getrlimit(RLIMIT_NOFILE, &files) == 0 ? files.rlim_cur : 1024;
  size_t share = std::min(kMostOpen, limit / 4);
  return share > kClaimedAndDropped ? share - kClaimedAndDropped : 0;
}

}  // namespace

AheadLimits LimitsAhead(int threads) {
  AheadLimits limits;
  limits.open_dirs = OpenDirsAhead();
  if (threads <= 0 || limits.open_dirs < kLeastOpen) return limits;
  auto memory = [](int n, size_t bytes, size_t per_thread) {
    return static_cast<size_t>(n) * per_thread + bytes * kMemoryPerByteAhead + kWalkReserve;
  };
  if (posix::CanMap(memory(threads, kMostBytes, kArenaBytes + kAheadStackBytes))) {
    limits.threads = threads;
    limits.bytes = kMostBytes;
  } else {
    limits.share_arena = true;
    for (size_t bytes = kMostBytes; bytes >= kLeastBytes && limits.threads == 0; bytes /= 4) {
      for (int n = threads; n > 0; n /= 2) {
        if (posix::CanMap(memory(n, bytes, kAheadStackBytes))) {
          limits.threads = n;
          limits.bytes = bytes;
          break;
        }
      }
    }
  }
  limits.records = std::min(kMostRecords, limits.bytes / kBytesPerRecord);
  return limits;
}

}  // namespace vorn
