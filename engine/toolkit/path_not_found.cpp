// Telling a path that names nothing from one whose wildcard matched nothing.
#include "engine/toolkit/path_not_found.h"

#include <string>

#include "engine/dos/search.h"
#include "engine/dos/system.h"
#include "engine/toolkit/text.h"

namespace vorn {
namespace {

// The search's result codes.
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kNoMoreFiles = 18;
constexpr uint8_t kEveryEntry =
    kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive;

bool HasWildcard(const ShortStr& mask) {
  for (int i = 0; i < mask.Length(); ++i) {
    if (mask[i] == '*' || mask[i] == '?') return true;
  }
  return false;
}

}  // namespace

bool NamesNothing(const ShortStr& path) {
  ShortStr dir, mask;
  SplitPath(path, dir, mask);
  if (mask.Empty()) mask = "*.*";
  SearchEntry entry;
  FindFirst((dir + mask).View(), kEveryEntry, entry);
  int code = SearchResult();
  if (code == kPathNotFound) return true;
  // Any other failure (access denied, a drive not ready) is not this: something is there.
  if (!(code == kFileNotFound || code == kNoMoreFiles) || HasWildcard(mask)) return false;
  // A name that no search returns may still be the host's (a device, a FIFO, a link to a
  // directory): there is something there, though nothing to count or read.
  return !HostHasName((dir + mask).View());
}

void SayIfPathNotFound(const ShortStr& path) {
  if (NamesNothing(path)) SayPathNotFound(path);
}

void SayPathNotFound(std::string_view path) {
  // An empty path is the current directory, which a program may have lost.
  SayOnHost((path.empty() ? std::string(".") : std::string(path)) + ": path not found");
}

}  // namespace vorn
