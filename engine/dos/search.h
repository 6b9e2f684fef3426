// DOS directory search: FindFirst with a path and wildcard mask and an attribute mask, FindNext,
// and SearchResult (0 found, kDosNoMoreFiles, else the DOS code of the failure:
// kDosTooManyOpenFiles for a directory that could not be opened for want of a file handle, even
// once the searches under way gave back the handles of the directories they hold open).
// Attribute masks: 39 files (hidden and system included), 54 and 55 files and directories.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/cells/short_str.h"
#include "engine/dos/dos_codes.h"

namespace vorn {

struct SearchCursor;

struct SearchEntry {
  SearchEntry();
  ~SearchEntry();
  SearchEntry(const SearchEntry&) = delete;
  SearchEntry& operator=(const SearchEntry&) = delete;

  uint8_t attr = 0;  // 1 read-only, 2 hidden, 16 directory, 32 archive
  int64_t size = 0;
  ShortStr name;
  // The modification time packed as DOS packs it (date in the high word).
  uint32_t PackedTime() const;

  // A directory that is the root of a file system the host makes up as it is read (its
  // processes, devices and settings) rather than one of stored files, met below the searched
  // directory's own: a walk counts it as a directory and does not enter it.
  bool made_up = false;
  int64_t mtime_seconds = -1;
  std::unique_ptr<SearchCursor> cursor;  // the search under way
};

constexpr uint8_t kAttrReadOnly = 1;
constexpr uint8_t kAttrHidden = 2;
constexpr uint8_t kAttrSystem = 4;
constexpr uint8_t kAttrDirectory = 16;
constexpr uint8_t kAttrArchive = 32;


// What a search's caller does with the files it finds: looks at their entries only; looks at
// them and, once it has gone through them all, searches the same directory again (then the next
// search reads what this one read of the directory, while the directory has not changed since);
// or opens each one and reads it right after finding it. For that last caller the search opens
// a regular file of its directory as it finds it, and the open of that file that follows takes
// it, as found, instead of looking its whole path up again.
enum class FoundFiles { kLookedAt, kLookedAtThenSearchedAgain, kRead };

void FindFirst(std::string_view dos_pattern, uint8_t attr_mask, SearchEntry& entry,
               FoundFiles found = FoundFiles::kLookedAt);
void FindNext(SearchEntry& entry);
int SearchResult();

// Whether the host has anything at all under the DOS path `dos_path`, its names matched as every
// look-up matches them: also what no search returns (a device, a FIFO, a socket, a link to a
// directory or to nothing).
bool HostHasName(std::string_view dos_path);

}  // namespace vorn
