// Kernel file systems: those whose "files" the kernel makes up as they are read (processes,
// devices, settings, control files) instead of data stored on a disk. A walk counts the root of
// one met below its starting directory as a directory, and does not go in.
//
// Who may call: any thread, the pool's reading ahead too; these keep nothing between calls.
// Only the program's thread passes `make_room`, which takes a descriptor back from the searches
// under way (their readers are the program's thread's alone).
#pragma once

#include <sys/types.h>

namespace vorn {

// Whether `fd`, open on the root of a mounted file system whose device is `dev`, is on a kernel
// file system: by the type the host reports for it (statfs), and for the tmpfs type that the
// device file system shares with ordinary tmpfs, by the mount's own type in the mount table.
bool IsKernelFileSystem(int fd, dev_t dev);

// Whether the directory `name` in the directory open as `dir_fd`, which the listing's stat gave
// the device `dev`, is the root of a kernel file system, when `dir_dev` is the device of the
// directory holding it; only a directory on a device of its own is asked about. It is looked at
// without being entered (no automount is set off). -1 when it could not be looked at (no file
// handle), with errno set.
int KernelRootIn(int dir_fd, const char* name, dev_t dev, dev_t dir_dev, bool make_room);

}  // namespace vorn
