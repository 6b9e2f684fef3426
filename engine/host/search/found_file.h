// The file a directory search has just found for a program that reads every file it finds: the
// search opens it relative to its directory, and the open that follows takes that descriptor
// instead of looking the whole path up again. One such file at a time, on the program's thread.
#pragma once

#include <sys/stat.h>

#include <string>

namespace vorn {

// Holds `fd`, the regular file at `host_path` opened read-only, `st` what fstat found it to be,
// for the search `owner`; lets go of one held before.
void HoldFoundFile(const void* owner, std::string host_path, int fd, const struct stat& st);
// The descriptor held for `host_path` with its `st`, handed over; -1 when none is.
int TakeFoundFile(const std::string& host_path, struct stat* st);
// Closes the one held for `owner`, if any.
void DropFoundFile(const void* owner);

}  // namespace vorn
