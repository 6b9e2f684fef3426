// Reserving address space and making it usable (see address_space.h).
#include "engine/host/posix/address_space.h"

#include <sys/mman.h>
#include <unistd.h>

namespace vorn::posix {

size_t PageBytes() {
  // The static is initialised by the first call alone, so sysconf runs once and later calls return
  // the stored value.
  static const size_t bytes = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return bytes;
}

bool CanMap(size_t length) {
  void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return false;
  munmap(p, length);
  return true;
}

void* Reserve(size_t length) {
  void* p = mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  // mmap reports failure as MAP_FAILED, which is not a null pointer, so it is translated here for
  // callers that test against nullptr.
  return p == MAP_FAILED ? nullptr : p;
}

bool MakeUsable(void* at, size_t length, bool fill) {
  // mprotect works on whole pages and refuses an `at` that is not on a page boundary.
  if (mprotect(at, length, PROT_READ | PROT_WRITE) != 0) return false;
  // The result is not looked at: mprotect has already made the range usable, so a failed fill
  // costs only later faults.
  if (fill) madvise(at, length, MADV_POPULATE_WRITE);
  return true;
}

void Release(void* at, size_t length) {
  munmap(at, length);
}

}  // namespace vorn::posix
