// How much reading ahead the process's limits leave room for: threads, directories held open and
// listings held in memory. Reading ahead only ever takes what the walk itself can spare, so a
// walk under a tight limit on open files or memory reads ahead less, or not at all, and shows
// and counts exactly what it would with room enough.
#pragma once

#include <cstddef>

namespace vorn {

struct AheadLimits {
  int threads = 0;
  size_t open_dirs = 0;  // directories held open ahead at once
  size_t records = 0;    // directory records held ahead
  size_t bytes = 0;      // bytes of records and their fstatat results held ahead
  // The threads share the program's malloc arena instead of reserving one each (glibc reserves
  // 64 MiB of address space for every arena), because the limits leave no room for those.
  bool share_arena = false;
};

// For a pool that wants `threads` threads.
AheadLimits LimitsAhead(int threads);

// The stack of each thread: enough for reading a directory, small beside a tight limit.
constexpr size_t kAheadStackBytes = size_t{256} << 10;

}  // namespace vorn
