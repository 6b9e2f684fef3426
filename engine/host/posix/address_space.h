// Address space for memory that grows in place (the DOS heap): reserved at once with no page of
// it usable, then made usable from its start as it is needed, and whether a mapping of a size
// could be had now, which is how much the process's limits leave room for.
#pragma once

#include <cstddef>

namespace vorn::posix {

size_t PageBytes();

// Whether `length` bytes of private writable memory can be mapped now: such a mapping counts
// against every limit that memory in use will count against (the address space, the data size,
// a strict commit limit), and costs nothing while it is not touched.
bool CanMap(size_t length);

// Address space for `length` bytes that no page of is usable yet; nullptr when none is left.
void* Reserve(size_t length);
// Makes [at, at + length) of a reservation readable and writable; false when the host refuses
// (its limits). With `fill`, the pages are also filled at once, in one call instead of a fault
// per page as they are first written (where the host cannot, they come at those faults).
bool MakeUsable(void* at, size_t length, bool fill = false);
// Gives back a reservation of `length` bytes at `at`.
void Release(void* at, size_t length);

}  // namespace vorn::posix
