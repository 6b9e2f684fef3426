// DOS paths on host directories: drive mapping, the lexical walk with `..` held at the root, and
// the case-insensitive fallback with its per-run cache of directory names.
#include "engine/host/files/dos_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "engine/codec/dos_names.h"
#include "engine/codec/path_separators.h"
#include "engine/dos/dos_codes.h"
#include "engine/host/host_state.h"
#include "engine/host/search/listing_reader.h"

namespace vorn {
namespace {

std::string Join(const std::string& root, const std::vector<std::string>& names) {
  std::string path = root;
  for (const std::string& n : names) {
    if (path.empty() || path.back() != '/') path += '/';
    path += n;
  }
  return path;
}

// True when `dir` is `root` or lies below it.
bool Below(const std::string& dir, const std::string& root) {
  if (root == "/") return true;
  return dir == root || (dir.size() > root.size() && dir.compare(0, root.size(), root) == 0 &&
                         dir[root.size()] == '/');
}

// The root that a relative path is held at: that of the drive whose directory holds the host
// directory `here` (C:, the current drive, first; otherwise the mapped drive nearest to it), or,
// when no drive holds it, `here` itself, so that `..` never leaves the directory tree a path
// started in.
std::string DriveRootHolding(const Machine& m, const std::string& here) {
  const std::string& c_root = m.drives['C' - 'A'];
  if (!c_root.empty() && Below(here, c_root)) return c_root;
  const std::string* nearest = nullptr;
  for (const std::string& root : m.drives) {
    if (!root.empty() && Below(here, root) && (!nearest || root.size() > nearest->size()))
      nearest = &root;
  }
  return nearest ? *nearest : here;
}

void SplitHost(std::string_view path, std::vector<std::string>* names) {
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    if (j > i) names->emplace_back(path.substr(i, j - i));
    i = j + 1;
  }
}

const DirNames& NamesOf(Machine& m, const std::string& dir) {
  auto& name_cache = HostOf(m).name_cache;
  auto it = name_cache.find(dir);
  if (it != name_cache.end()) return it->second;
  DirNames names;
  int fd = OpenMakingRoom(AT_FDCWD, dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Out of file handles, the names are not known, and not remembered as none.
  if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
    static const DirNames kUnknown;
    return kUnknown;
  }
  if (DIR* d = fd >= 0 ? fdopendir(fd) : nullptr) {
    while (dirent* e = readdir(d)) {
      std::string_view n = e->d_name;
      if (n == "." || n == "..") continue;
      names.upper_dos_to_host.emplace_back(UpperDos(DosNameFromHost(n)), std::string(n));
    }
    closedir(d);
  } else if (fd >= 0) {
    close(fd);
  }
  return name_cache.emplace(dir, std::move(names)).first->second;
}

// The host name in `dir` for the DOS-derived name `host_name` (its DOS form compared without
// case), or empty when there is none.
std::string FindName(Machine& m, const std::string& dir, const std::string& host_name) {
  std::string want = UpperDos(DosNameFromHost(host_name));
  for (const auto& [upper, host] : NamesOf(m, dir).upper_dos_to_host) {
    if (upper == want) return host;
  }
  return {};
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

HostPath LexicalHostPath(const Machine& m, std::string_view dos) {
  HostPath p;
  // A NUL cannot be part of a host name; the host call would see a shorter path.
  if (dos.size() >= 255 || dos.find('\0') != std::string_view::npos) {
    p.error = kDosPathNotFound;
    return p;
  }
  std::string_view rest = dos;
  if (dos.size() >= 2 && dos[1] == ':') {
    const char letter = DosUpper(dos[0]);
    if (letter < 'A' || letter > 'Z' || m.drives[letter - 'A'].empty()) {
      p.error = kDosPathNotFound;
      return p;
    }
    p.root = m.drives[letter - 'A'];
    rest = dos.substr(2);
  } else if (!dos.empty() && IsPathSeparator(dos[0])) {
    p.root = m.drives['C' - 'A'];
    if (p.root.empty()) p.root.assign(1, '/');
  } else {
    // A relative path starts at the host's current directory; one that cannot be known (it
    // was removed, or lies deeper than the host's path limit) leads nowhere.
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd) || cwd[0] != '/') {
      p.error = kDosPathNotFound;
      return p;
    }
    std::string here = cwd;
    p.root = DriveRootHolding(m, here);
    SplitHost(std::string_view(here).substr(p.root == "/" ? 0 : p.root.size()), &p.names);
  }
  size_t i = 0;
  while (i <= rest.size()) {
    size_t j = rest.find_first_of(kPathSeparators, i);
    if (j == std::string_view::npos) j = rest.size();
    // Tested on the host form, so that an escaped "." or ".." cannot name a directory's
    // parent as if it were an entry of it.
    std::string name = HostNameFromDos(rest.substr(i, j - i));
    if (name == "..") {
      if (!p.names.empty()) p.names.pop_back();
    } else if (!name.empty() && name != ".") {
      p.names.push_back(std::move(name));
    }
    i = j + 1;
  }
  p.path = Join(p.root, p.names);
  return p;
}

int ResolveExisting(Machine& m, const HostPath& p, std::string* found) {
  if (p.error) return p.error;
  auto& resolved_dirs = HostOf(m).resolved_dirs;
  std::string dir = p.root;
  std::string spelled = p.root;  // the path as far as `dir`, as the DOS path spells it
  size_t k = 0;
  // From the deepest directory on the way that was found before in the run.
  for (size_t depth = p.names.empty() ? 0 : p.names.size() - 1; depth > 0; --depth) {
    std::string prefix = Join(p.root, {p.names.begin(), p.names.begin() + depth});
    auto it = resolved_dirs.find(prefix);
    if (it == resolved_dirs.end()) continue;
    dir = it->second;
    spelled = std::move(prefix);
    k = depth;
    break;
  }
  if (!IsDirectory(dir)) return kDosPathNotFound;
  for (; k < p.names.size(); ++k) {
    bool last = k + 1 == p.names.size();
    std::string exact = Join(dir, {p.names[k]});
    if (Exists(exact)) {
      dir = exact;
    } else {
      std::string other = FindName(m, dir, p.names[k]);
      if (other.empty()) return last ? kDosFileNotFound : kDosPathNotFound;
      dir = Join(dir, {other});
    }
    if (last) break;
    if (!IsDirectory(dir)) return kDosPathNotFound;
    spelled = Join(spelled, {p.names[k]});
    if (dir != spelled) resolved_dirs[spelled] = dir;
  }
  *found = dir;
  return 0;
}

bool InResolvedDirectory(Machine& m, const HostPath& p, std::string* path) {
  if (p.error || p.names.empty()) return false;
  const auto& resolved_dirs = HostOf(m).resolved_dirs;
  auto it = resolved_dirs.find(Join(p.root, {p.names.begin(), p.names.end() - 1}));
  if (it == resolved_dirs.end()) return false;
  *path = Join(it->second, {p.names.back()});
  return true;
}

int ResolveForCreate(Machine& m, const HostPath& p, std::string* target) {
  if (p.error) return p.error;
  if (p.names.empty()) return kDosAccessDenied;  // a drive's root cannot be created as a file
  HostPath parent = p;
  parent.names.pop_back();
  parent.path = Join(parent.root, parent.names);
  std::string dir;
  if (IsDirectory(parent.path)) {
    dir = parent.path;
  } else {
    int code = ResolveExisting(m, parent, &dir);
    if (code) return kDosPathNotFound;
    if (!IsDirectory(dir)) return kDosPathNotFound;
  }
  const std::string& name = p.names.back();
  std::string exact = Join(dir, {name});
  if (!Exists(exact)) {
    std::string other = FindName(m, dir, name);
    if (!other.empty()) exact = Join(dir, {other});
  }
  *target = exact;
  return 0;
}

void ForgetNames(Machine& m, const std::string& host_dir) {
  HostOf(m).name_cache.erase(host_dir);
}

}  // namespace vorn
