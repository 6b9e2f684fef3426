// DOS directory search over host directories: wildcards and attribute masks, `.` and `..`
// first except at a drive's root, only regular files and directories, links never followed
// into directories; a search that finds no file handle for its directory takes one back from
// the searches under way.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "engine/codec/dos_names.h"
#include "engine/codec/path_separators.h"
#include "engine/dos/dos_codes.h"
#include "engine/dos/machine.h"
#include "engine/dos/search.h"
#include "engine/host/files/dos_path.h"
#include "engine/host/host_state.h"
#include "engine/host/search/dir_change.h"
#include "engine/host/search/found_file.h"
#include "engine/host/search/listing_pool.h"
#include "engine/host/search/listing_reader.h"
#include "engine/host/search/open_ahead.h"

namespace vorn {

struct SearchCursor {
  ~SearchCursor() {
    DropFoundFile(this);
    ForgetCloser(opened_ahead.get());
  }
  ListingReader reader;
  std::string mask;          // DOS wildcard
  std::string dir_dos_name;  // last name of the directory, for the fault rules
  uint8_t attr_mask = 0;
  int dots_left = 0;  // "." and ".." still to give
  // For a caller that reads the files it finds, when the directory is read by the path its DOS
  // name gives: that path and "/", which a found file's name completes to the path its open
  // looks up. Empty otherwise.
  std::string found_prefix;
  // Of such a search named from a drive's root, how its pattern spelled the directory and the
  // drive's host directory then; empty otherwise.
  std::string found_dos_dir, found_drive_root;
  // Of such a search, the regular files found so far that were its own to open, and once there
  // were a few (or at once, of a kept listing of many), the files of its directory opened ahead
  // of it (none when no thread could be had).
  int files_found = 0;
  int opened_here = 0;  // of them, those it opens itself once the thread started
  std::unique_ptr<OpenAhead> opened_ahead;
};

SearchEntry::SearchEntry() = default;
SearchEntry::~SearchEntry() = default;

namespace {

uint32_t PackDosTime(int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  struct tm tm;
  if (!localtime_r(&t, &tm)) return 0;
  int year = tm.tm_year + 1900;
  if (year < 1980) return (1 << 5 | 1) << 16;  // 1980-01-01 00:00
  if (year > 2107) year = 2107;
  uint32_t date = static_cast<uint32_t>((year - 1980) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  uint32_t time = static_cast<uint32_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
  return date << 16 | time;
}

// A listing that reached its end lets go of its directory; one that failed keeps its place,
// so that stepping it again can go on.
void Finish(SearchEntry& entry, int result) {
  M().search_result = result;
  if (result == kDosNoMoreFiles) entry.cursor.reset();
}

// A directory of a few files is opened file by file as it is found; from the next one on, a
// thread opens the files ahead, where the host has a processor for it and the process may open
// files enough that the few it holds are not missed. Of a directory whose kept records show
// many entries, the thread starts at the first file and opens from the one after those the
// search opens while it starts.
constexpr int kFilesOpenedHere = 4;
constexpr size_t kManyRecordsBytes = 4096;
constexpr int kFilesOpenedWhileItStarts = 16;
constexpr rlim_t kLeastFilesForOpenAhead = 1024;

bool MayOpenAhead() {
  Machine& m = M();
  int threads = m.search_threads < 0 ? AheadThreadsForHost() : m.search_threads;
  rlimit files;
  return threads > 0 && getrlimit(RLIMIT_NOFILE, &files) == 0 &&
         files.rlim_cur >= kLeastFilesForOpenAhead;
}

// The file `name` (the record found last, a regular file that is its own DOS name) as the
// thread opening ahead opened it, with `st` what fstat found; -1 when it did not.
int TakeOpenedAhead(SearchCursor& c, std::string_view name, struct stat& st) {
  ++c.files_found;
  if (!c.opened_ahead) {
    const std::shared_ptr<std::vector<char>>& records = c.reader.KeptRecords();
    const bool many = records && records->size() >= kManyRecordsBytes;
    if (c.files_found != (many ? 1 : kFilesOpenedHere) || !MayOpenAhead()) return -1;
    c.opened_here = many ? kFilesOpenedWhileItStarts : kFilesOpenedHere;
    bool hidden = (c.attr_mask & kAttrHidden) != 0;
    c.opened_ahead = OpenAhead::Start(c.found_prefix, c.mask, hidden, c.opened_here, records);
    return -1;
  }
  if (c.files_found <= c.opened_here) return -1;
  return c.opened_ahead->Take(name, &st);
}

// For a caller that reads the files it finds, opens the record NextRecord gave last, `name` of
// `type`, when it is a regular file whose DOS name is its host name, read-only as a read test
// opens it (never following a link, nor waiting on what is no regular file), and holds it for
// that open; `st` is then what fstat found it to be, as the search's fstatat of it would have.
// Whether it did. (What cannot be opened so is looked at as every entry is.)
bool OpenedAsFound(SearchCursor& c, unsigned char type, const std::string& converted,
                   std::string_view name, struct stat& st) {
  if (c.found_prefix.empty() || type != DT_REG || !converted.empty() || M().open_mode != 0) {
    return false;
  }
  FoundSpelling spelling;
  if (!c.found_dos_dir.empty()) spelling = {&c.found_dos_dir, &c.found_drive_root};
  if (int fd = TakeOpenedAhead(c, name, st); fd >= 0) {
    HoldFoundFile(&c, c.found_prefix + std::string(name), fd, st, spelling, c.opened_ahead.get());
    ++HostOf(M()).files_taken_ahead;
    return true;
  }
  int fd = c.reader.OpenLast(O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  std::string path;
  path.reserve(c.found_prefix.size() + name.size());
  path.append(c.found_prefix).append(name);
  HoldFoundFile(&c, std::move(path), fd, st, spelling);
  return true;
}

// The fault rules' answer to a find operation of the search's own (FindNext); 0 when none fails.
int FindFault(const SearchCursor& c) {
  int code;
  do {
    code = M().faults.Check(FaultOp::kFind, c.dir_dos_name);
  } while (code == kDosTooManyOpenFiles && GiveBackSearchDescriptor());
  return code;
}

// Fills `entry` with the next of `.` and `..` that the search lists; false when none is left.
bool NextDots(SearchCursor& c, bool want_dirs, SearchEntry& entry) {
  while (c.dots_left > 0) {
    const char* dots = c.dots_left == 2 ? "." : "..";
    --c.dots_left;
    if (want_dirs && WildcardMatch(c.mask, dots)) {
      entry.attr = kAttrDirectory;
      entry.size = 0;
      entry.name = dots;
      entry.made_up = false;
      entry.mtime_seconds = -1;
      return true;
    }
  }
  return false;
}

// What a matching record the reader gave last is to the search: skipped, a file or a
// directory. `st` is then what it found the entry to be (for a directory of type DT_DIR,
// nothing yet).
enum class Seen { kSkipped, kFile, kDirectory };
Seen LookAtLast(SearchCursor& c, unsigned char type, const std::string& converted,
                std::string_view host_name, bool want_dirs, struct stat& st) {
  if (type == DT_DIR) return Seen::kDirectory;
  if (OpenedAsFound(c, type, converted, host_name, st)) return Seen::kFile;
  // A link counts as what it names, but a link to a directory is never entered or listed.
  int flags = type == DT_LNK ? 0 : AT_SYMLINK_NOFOLLOW;
  if (c.reader.StatOfLast(&st, flags) != 0) return Seen::kSkipped;
  if (S_ISDIR(st.st_mode)) {
    if (type == DT_LNK || !want_dirs) return Seen::kSkipped;
    struct stat lst;
    if (c.reader.StatOfLast(&lst, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(lst.st_mode)) {
      return Seen::kSkipped;
    }
    return Seen::kDirectory;
  }
  return S_ISREG(st.st_mode) ? Seen::kFile : Seen::kSkipped;
}

void FillDirectory(SearchCursor& c, unsigned char type, bool hidden, struct stat& st,
                   SearchEntry& entry) {
  entry.attr = static_cast<uint8_t>(kAttrDirectory | (hidden ? kAttrHidden : 0));
  entry.size = 0;
  // A directory that cannot be looked at is still listed (its own listing then fails).
  bool looked_at = type != DT_DIR || c.reader.StatOfLast(&st, AT_SYMLINK_NOFOLLOW) == 0;
  entry.mtime_seconds = looked_at ? st.st_mtim.tv_sec : -1;
  entry.made_up = looked_at && c.reader.KernelRootOfLast(st);
}

void FillFile(const struct stat& st, bool hidden, SearchEntry& entry) {
  entry.made_up = false;
  entry.attr = static_cast<uint8_t>(kAttrArchive | (hidden ? kAttrHidden : 0) |
                                    ((st.st_mode & S_IWUSR) ? 0 : kAttrReadOnly));
  entry.size = st.st_size;
  entry.mtime_seconds = st.st_mtim.tv_sec;
}

// Fills `entry` with the next matching entry of the search; the search result.
// `counted`: the step is a find operation of its own for the fault rules (FindNext).
int Step(SearchEntry& entry, bool counted) {
  SearchCursor& c = *entry.cursor;
  DropFoundFile(&c);
  if (counted) {
    if (int code = FindFault(c)) return code;
  }
  bool want_dirs = (c.attr_mask & kAttrDirectory) != 0;
  bool want_hidden = (c.attr_mask & kAttrHidden) != 0;
  if (NextDots(c, want_dirs, entry)) return 0;
  while (true) {
    dirent64* e = c.reader.NextRecord();
    if (!e) {
      if (errno) return DosCodeOfErrno(errno);
      if (std::unique_ptr<KeptListing> kept = c.reader.TakeKept()) {
        HostOf(M()).kept_listing = std::move(kept);
      }
      return kDosNoMoreFiles;
    }
    std::string_view host_name = e->d_name;
    if (host_name == "." || host_name == "..") continue;
    bool hidden = host_name[0] == '.';
    if (hidden && !want_hidden) continue;
    unsigned char type = e->d_type;
    if (type == DT_DIR && !want_dirs) continue;
    if (type != DT_DIR && type != DT_REG && type != DT_LNK && type != DT_UNKNOWN) continue;
    std::string converted;
    std::string_view dos_name = DosNameOf(host_name, converted);
    if (!WildcardMatch(c.mask, dos_name)) continue;
    struct stat st;
    const Seen seen = LookAtLast(c, type, converted, host_name, want_dirs, st);
    if (seen == Seen::kSkipped) continue;
    entry.name = dos_name;
    if (seen == Seen::kDirectory) {
      FillDirectory(c, type, hidden, st, entry);
    } else {
      FillFile(st, hidden, entry);
    }
    return 0;
  }
}

// Starts reading the directory of `p`: what the walk's pool read ahead of it, or the directory
// itself. 0, or the DOS code of the failure.
int OpenListing(Machine& m, const HostPath& p, ListingReader& reader) {
  HostState& host = HostOf(m);
  constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  // A kept listing serves the search right after the one that kept it, or none.
  std::unique_ptr<KeptListing> kept = std::move(host.kept_listing);
  if (host.listing_pool && !kept) {
    if (std::unique_ptr<AheadListing> ahead = host.listing_pool->Take(p.path)) {
      reader.ReadAhead(std::move(ahead), p.path);
      ++host.listings_taken_ahead;
      return 0;
    }
  }
  // Mostly the directory is the entry the newest search met last: opened relative to that
  // search's directory, which also tells its device.
  dev_t dev;
  bool dev_known = false;
  auto open_dir = [&](const std::string& path) {
    if (!dev_known && path == p.path) {
      int fd = ListingReader::OpenLastOfNewest(path, kDirFlags, &dev);
      dev_known = fd >= 0;
      if (dev_known) return fd;
    }
    return open(path.c_str(), kDirFlags);
  };
  std::string dir;
  int missing;
  const int fd = OpenResolved(m, p, open_dir, &dir, &missing);
  if (missing) return kDosPathNotFound;
  if (fd < 0) return errno == ENOENT ? kDosPathNotFound : DosCodeOfErrno(errno);
  if (kept) {
    struct stat now;
    if (kept->host_dir == dir && fstat(fd, &now) == 0 && UnchangedSince(kept->dir_stat, now)) {
      reader.ReadKept(fd, std::move(kept), dev_known ? &dev : nullptr);
      ++host.listings_kept_used;
      return 0;
    }
  }
  if (host.listing_pool && !host.listing_pool->Begun()) {
    host.listing_pool->Begin(p.path, fd);
    if (std::unique_ptr<AheadListing> ahead = host.listing_pool->Take(p.path)) {
      close(fd);
      reader.ReadAhead(std::move(ahead), p.path);
      ++host.listings_taken_ahead;
      return 0;
    }
  }
  reader.ReadDirectory(fd, std::move(dir), dev_known ? &dev : nullptr);
  return 0;
}

}  // namespace

uint32_t SearchEntry::PackedTime() const {
  return mtime_seconds < 0 ? 0 : PackDosTime(mtime_seconds);
}

void FindFirst(std::string_view pattern, uint8_t attr_mask, SearchEntry& entry, FoundFiles found) {
  Machine& m = M();
  entry.cursor.reset();
  size_t cut = pattern.find_last_of(kDirectoryPartEnds);
  std::string_view dir_part =
      cut == std::string_view::npos ? std::string_view() : pattern.substr(0, cut + 1);
  std::string_view mask = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
  // A pattern fits in 255 characters; only its directory part is resolved.
  if (pattern.size() > ShortStr::kMaxLength) return Finish(entry, kDosPathNotFound);
  HostPath p = LexicalHostPath(m, dir_part);
  if (p.error) return Finish(entry, p.error);
  auto cursor = std::make_unique<SearchCursor>();
  cursor->mask = mask.empty() ? std::string("*.*") : std::string(mask);
  cursor->attr_mask = attr_mask;
  cursor->dir_dos_name = p.names.empty() ? std::string() : DosNameFromHost(p.names.back());
  // A process that may open no more files (or a fault rule that says so) gets descriptors
  // back from the searches under way, as long as they hold one.
  int code;
  do {
    code = m.faults.Check(FaultOp::kFind, cursor->dir_dos_name);
    if (code == 0) code = OpenListing(m, p, cursor->reader);
  } while (code == kDosTooManyOpenFiles && GiveBackSearchDescriptor());
  if (code) return Finish(entry, code);
  if (found == FoundFiles::kLookedAtThenSearchedAgain) cursor->reader.Keep();
  cursor->dots_left = p.is_drive_root() ? 0 : 2;
  if (found == FoundFiles::kRead && cursor->reader.HostDir() == p.path && !p.path.empty()) {
    cursor->found_prefix = p.path;
    if (p.path.back() != '/') cursor->found_prefix += '/';
    if (dir_part.size() >= 2 && dir_part[1] == ':') {
      cursor->found_dos_dir = std::string(dir_part);
      cursor->found_drive_root = p.root;
    }
  }
  entry.cursor = std::move(cursor);
  int result = Step(entry, false);
  if (result != 0) entry.cursor.reset();
  Finish(entry, result);
}

void FindNext(SearchEntry& entry) {
  if (!entry.cursor) return Finish(entry, kDosNoMoreFiles);
  Finish(entry, Step(entry, true));
}

int SearchResult() {
  return M().search_result;
}

bool HostHasName(std::string_view dos_path) {
  Machine& m = M();
  std::string found;
  return ResolveExisting(m, LexicalHostPath(m, dos_path), &found) == 0;
}

}  // namespace vorn
