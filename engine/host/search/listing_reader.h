// The records of one directory listing as a directory search reads them, from one of three
// sources: the directory itself (getdents64 into a buffer of the reader's own: opendir and
// fdopendir would cost a stat of every directory a walk enters), what the walk's
// pool read ahead, or memory, once the process ran out of descriptors and the listing gave its
// directory back. Readers are used on the program's thread only. While one holds a directory
// open it is on a list of such readers, oldest first: a process that may open no more files
// takes the descriptor of the one opened longest ago, which in a depth-first walk is the level
// that waits longest before it is read again.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/host/search/kept_listing.h"
#include "engine/host/search/kept_stat.h"

namespace vorn {

class AheadListing;

class ListingReader {
 public:
  ListingReader() = default;
  ~ListingReader();
  ListingReader(const ListingReader&) = delete;
  ListingReader& operator=(const ListingReader&) = delete;

  // Pre: the reader reads nothing yet. Reads the directory open as `fd` (which it takes over),
  // or what the pool read ahead of it; `host_dir` is the directory's host path, `dev` its
  // device when known.
  void ReadDirectory(int fd, std::string host_dir, const dev_t* dev = nullptr);
  void ReadAhead(std::unique_ptr<AheadListing> ahead, std::string host_dir);
  // Reads the records `kept` holds of the directory open as `fd` (which it takes over) instead
  // of the directory itself; like ReadDirectory otherwise.
  void ReadKept(int fd, std::unique_ptr<KeptListing> kept, const dev_t* dev);
  bool Reads() const { return source_ != Source::kNone; }
  bool ReadsAhead() const { return source_ == Source::kAhead; }
  const std::string& HostDir() const { return host_dir_; }
  // Of a reader that reads nothing yet: keeps the records it reads, for TakeKept. Nothing is
  // kept of a directory that was not settled (see dir_change.h).
  void Keep();
  // Once NextRecord reached the end of a listing it kept: the records, for the next search of
  // the directory. nullptr when nothing was kept.
  std::unique_ptr<KeptListing> TakeKept();
  // The records of a kept listing this reader reads, shared; nullptr when it reads no such.
  const std::shared_ptr<std::vector<char>>& KeptRecords() const { return kept_records_; }
  // openat of the record NextRecord gave last, relative to its directory, when the reader reads
  // the directory itself; otherwise -1.
  int OpenLast(int flags);

  // The next record; nullptr at the end (errno 0) or when reading failed (errno set), as
  // getdents64 would have answered.
  dirent64* NextRecord();
  // fstatat of the record NextRecord gave last, relative to its directory. Of a parked
  // listing's stat only st_mode, st_size, st_mtim, st_dev and st_ino are filled.
  int StatOfLast(struct stat* st, int flags);
  // Whether the record NextRecord gave last, a directory that StatOfLast gave `st`, is the root
  // of a kernel file system (asked only when it is on a device of its own). One that cannot be
  // looked at for want of a file handle counts as none: entered, its own listing fails alike.
  bool KernelRootOfLast(const struct stat& st);

  // A walk enters the directory it has just met: when `host_dir` is the directory of the record
  // that the newest reader gave last, after KernelRootOfLast, it is opened relative to that
  // listing (a lookup of one name, not of the whole path), with its device as the listing's
  // stat found it. -1 otherwise, or when that open fails.
  static int OpenLastOfNewest(const std::string& host_dir, int flags, dev_t* dev);

  // Reads the rest of the listing into memory, with the fstatat calls a search makes for its
  // records, and closes the directory. Pre: the pool reads nothing ahead any more.
  void Park();

 private:
  enum class Source { kNone, kDirectory, kAhead, kMemory };
  dirent64* ReadRecord();
  void Enlist();
  void Unlist();

  Source source_ = Source::kNone;
  std::string host_dir_;
  dev_t dir_dev_ = 0;  // the device of the directory listed
  int fd_ = -1;        // kDirectory: owned
  std::unique_ptr<AheadListing> ahead_;
  // kDirectory: the last getdents64 buffer, unread records at [at_, filled_), or all the
  // records of a kept listing (kept_records_), after which the listing ends. kMemory: the
  // records not given before the listing was parked, and their fstatat calls.
  std::unique_ptr<char[]> buffer_;
  std::shared_ptr<std::vector<char>> kept_records_;
  // While keeping (Keep): what is kept so far.
  std::unique_ptr<KeptListing> keeping_;
  size_t at_ = 0, filled_ = 0;
  std::vector<char> parked_;
  std::vector<KeptStat> parked_stats_;
  size_t parked_index_ = 0;  // of the next record
  int parked_end_error_ = 0;
  const dirent64* last_ = nullptr;
  const dirent64* last_dir_ = nullptr;  // the last record KernelRootOfLast was asked about
  dev_t last_dir_dev_ = 0;              // and its device
  // On the list of readers holding a directory open, oldest first.
  bool listed_ = false;
  ListingReader* older_ = nullptr;
  ListingReader* newer_ = nullptr;

  friend bool GiveBackSearchDescriptor();
};

// Lets go of one descriptor held by the directory searches under way: the reading ahead of the
// walk first (it stops), then the directory of the reader opened longest ago (parked). False
// when no search holds one.
bool GiveBackSearchDescriptor();

// openat(2) that, while the process may open no more files (EMFILE, ENFILE), gets descriptors
// back from the directory searches under way and tries again; -1 with errno set when nothing
// is left to give back.
int OpenMakingRoom(int dir_fd, const char* path, int flags);

}  // namespace vorn
