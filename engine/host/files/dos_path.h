// DOS paths on the host: drive letters mapped to host directories, rooted and relative paths,
// `..` held at a drive's root, `\` and `/` both separators, and names matched without case:
// the exact host path first, then a case-insensitive look-up of each component, cached per run.
#pragma once

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/codec/dos_case.h"
#include "engine/dos/machine.h"
#include "engine/host/files/dos_errors.h"

namespace vorn {

// One directory's names, for the case-insensitive fallback of path resolution.
struct DirNames {
  std::vector<std::pair<std::string, std::string>> upper_dos_to_host;
};

struct HostPath {
  int error = 0;                   // DOS code; 0 when the path could be formed
  std::string path;                // the host path, exactly as the name spells it
  std::string root;                // the host directory of its drive (the walk never goes above it)
  std::vector<std::string> names;  // host names below root
  bool is_drive_root() const { return names.empty(); }
};

// Forms the host path of a DOS path without looking at the file system. Paths of 255
// characters or more (possibly cut), unmapped drives and relative paths while the current
// directory cannot be known give error 3. A relative path is held at the root of the drive
// whose directory holds the current directory, or at the current directory when none does.
HostPath LexicalHostPath(const Machine& m, std::string_view dos_path);

// Finds the existing host object a DOS path names, matching each missing component without
// case. On success fills `*found`; otherwise gives 2 (the directory exists, the name does not)
// or 3 (a directory on the way is missing). A directory found without case is remembered for
// the run: a later look-up goes on from the deepest such directory on its way.
int ResolveExisting(Machine& m, const HostPath& p, std::string* found);

// Where a DOS path's last name lies as it is spelled, in the directory that ResolveExisting
// found for the path's directory earlier in the run; false when it found none. A program that
// opens every file of a directory its path spells in other letters (as brenik's upper-cased
// test directory does) thus looks the directory up once: a name that is not there is then
// looked up by ResolveExisting.
bool InResolvedDirectory(Machine& m, const HostPath& p, std::string* path);

// The one way a DOS path is opened with its names matched as every look-up matches them:
// `open(host_path)` (an open(2) of the caller's, -1 with errno set when it fails) of the path
// exactly as it is spelled, then of its name in the directory that a look-up without case found
// for its directory earlier in the run, then of what ResolveExisting finds. Returns the
// descriptor, with `*opened` the host path it opened; or -1 with `*missing` the DOS code of a
// path that names nothing (2 or 3), or 0 and errno as the last open left it.
template <class Open>
int OpenResolved(Machine& m, const HostPath& p, Open open, std::string* opened, int* missing) {
  *missing = 0;
  *opened = p.path;
  int fd = open(p.path);
  if (fd >= 0 || (errno != ENOENT && errno != ENOTDIR)) return fd;
  if (InResolvedDirectory(m, p, opened)) {
    fd = open(*opened);
    if (fd >= 0 || (errno != ENOENT && errno != ENOTDIR)) return fd;
  }
  if ((*missing = ResolveExisting(m, p, opened)) != 0) return -1;
  return open(*opened);
}

// For creating: the host path to create, reusing an existing name that differs only in case.
int ResolveForCreate(Machine& m, const HostPath& p, std::string* target);

// Forgets the cached names of a host directory (after a file was made in it).
void ForgetNames(Machine& m, const std::string& host_dir);

}  // namespace vorn
