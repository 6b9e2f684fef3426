// The file a directory search has just found for a program that reads every file it finds: the
// search opens it relative to its directory, and the open that follows takes that descriptor
// instead of looking the whole path up again. One such file at a time, on the program's thread.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace vorn {

class OpenAhead;

// How the search spelled the directory of the file it found, when it named it from a drive's
// root ("X:\..."): that spelling and what the drive's host directory was. Owned by the search,
// which lets go of the file it holds before these change.
struct FoundSpelling {
  const std::string* dos_dir = nullptr;     // the DOS path of the directory, up to its last "\"
  const std::string* drive_root = nullptr;  // the host directory of its drive
};

// Holds `fd`, the regular file at `host_path` opened read-only, `st` what fstat found it to be,
// for the search `owner`; lets go of one held before. With `spelling`, the file's DOS path is
// that directory's followed by the last name of `host_path`, its own DOS name. With `closer`,
// the file was opened ahead by that thread, which may also close it (see CloseFoundFileLater).
void HoldFoundFile(const void* owner, std::string host_path, int fd, const struct stat& st,
                   FoundSpelling spelling = {}, OpenAhead* closer = nullptr);
// The descriptor held for `host_path` with its `st`, handed over; -1 when none is.
int TakeFoundFile(const std::string& host_path, struct stat* st);
// The same for the DOS path `dos_path` spelled exactly as the search spelled the file, on the
// drive still mapped where it was (so that it names that host path); -1 otherwise, also when it
// may name the file all the same (the caller then asks by the host path).
int TakeFoundFileSpelled(std::string_view dos_path, struct stat* st);
// Closes the one held for `owner`, if any.
void DropFoundFile(const void* owner);

// Of `fd`, a descriptor the program closes: whether the thread that opened it ahead takes it to
// close, as it does the last file taken while closing it cannot fail. Otherwise the caller
// closes it.
bool CloseFoundFileLater(int fd);
// The thread `closer` ends: it closes nothing more.
void ForgetCloser(const OpenAhead* closer);

}  // namespace vorn
