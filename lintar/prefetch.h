// Asking for memory ahead of its use.
#pragma once

namespace vorn {

// Asks for the cache line at `p`. GCC 12 drops a prefetch whose address rests on a value it
// has just loaded (an index read from a table); the empty statement hides where the address
// came from, so that the prefetch stays.
inline void PrefetchAt(const void* p) {
  asm volatile("" : "+r"(p));
  __builtin_prefetch(p);
}

}  // namespace vorn
