// Reading a directory's records for a search, and giving descriptors back when the process may
// open no more files.
#include "engine/host/search/listing_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "engine/dos/machine.h"
#include "engine/host/host_state.h"
#include "engine/host/search/dir_change.h"
#include "engine/host/search/kernel_fs.h"
#include "engine/host/posix/dir_records.h"
#include "engine/host/search/listing_pool.h"

namespace vorn {

namespace {

// The readers holding a directory open, oldest first (the program's thread only).
ListingReader* g_oldest = nullptr;
ListingReader* g_newest = nullptr;

bool IsDots(const char* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

}  // namespace

// Only a kDirectory reader has a descriptor of its own to close: with kAhead the directory belongs
// to the AheadListing, and a parked reader closed its own in Park.
ListingReader::~ListingReader() {
  Unlist();
  if (source_ == Source::kDirectory) close(fd_);
}

// Appends at the newest end. That order is what lets GiveBackSearchDescriptor park the oldest
// reader first and OpenLastOfNewest look at the latest one.
void ListingReader::Enlist() {
  listed_ = true;
  older_ = g_newest;
  newer_ = nullptr;
  (g_newest ? g_newest->newer_ : g_oldest) = this;
  g_newest = this;
}

// The listed_ test makes a second call harmless: Park takes the reader off the list, and the
// destructor calls this again.
void ListingReader::Unlist() {
  if (!listed_) return;
  listed_ = false;
  (older_ ? older_->newer_ : g_oldest) = newer_;
  (newer_ ? newer_->older_ : g_newest) = older_;
  older_ = newer_ = nullptr;
}

// Takes over `fd`, which Park or the destructor closes. A caller that already knows the
// directory's device passes `dev` and spares the fstat.
void ListingReader::ReadDirectory(int fd, std::string host_dir, const dev_t* dev) {
  source_ = Source::kDirectory;
  fd_ = fd;
  struct stat st;
  if (dev) {
    dir_dev_ = *dev;
  } else if (fstat(fd, &st) == 0) {
    dir_dev_ = st.st_dev;
  }
  host_dir_ = std::move(host_dir);
  buffer_ = std::make_unique<char[]>(posix::kRecordBytes);
  Enlist();
}

// The kept records replace reading the directory, so no buffer is allocated, but `fd` is still
// needed for the fstatat and openat calls on entries. filled_ covers the whole listing, so
// reaching it is the end and not a reason to refill.
void ListingReader::ReadKept(int fd, std::unique_ptr<KeptListing> kept, const dev_t* dev) {
  source_ = Source::kDirectory;
  fd_ = fd;
  dir_dev_ = dev ? *dev : kept->dir_stat.st_dev;
  host_dir_ = std::move(kept->host_dir);
  kept_records_ = std::move(kept->records);
  filled_ = kept_records_->size();
  Enlist();
}

void ListingReader::ReadAhead(std::unique_ptr<AheadListing> ahead, std::string host_dir) {
  source_ = Source::kAhead;
  // Has to be read before the move below empties `ahead`.
  dir_dev_ = ahead->DirStat().st_dev;
  ahead_ = std::move(ahead);
  host_dir_ = std::move(host_dir);
  Enlist();
}

// Call it once the source is set and before the first record is read, since records returned
// earlier would be absent from the copy. When the directory is not settled, keeping_ stays null
// and NextRecord copies nothing.
void ListingReader::Keep() {
  struct stat st;
  bool settled;
  if (source_ == Source::kAhead) {
    st = ahead_->DirStat();
    settled = ahead_->DirSettled();
  } else {
    settled = source_ == Source::kDirectory && fstat(fd_, &st) == 0 && Settled(st);
  }
  if (!settled) return;
  keeping_ = std::make_unique<KeptListing>();
  keeping_->host_dir = host_dir_;
  keeping_->dir_stat = st;
  keeping_->records = std::make_shared<std::vector<char>>();
}

std::unique_ptr<KeptListing> ListingReader::TakeKept() {
  return std::move(keeping_);
}

dirent64* ListingReader::NextRecord() {
  dirent64* record = ReadRecord();
  if (keeping_ && record) {
    const char* bytes = reinterpret_cast<const char*>(record);
    // Copies d_reclen bytes, the record's full length with its padding, so that the copies lie end
    // to end and can be stepped through like the original buffer.
    keeping_->records->insert(keeping_->records->end(), bytes, bytes + record->d_reclen);
  }
  return record;
}

dirent64* ListingReader::ReadRecord() {
  switch (source_) {
    case Source::kDirectory:
      if (kept_records_) {
        if (at_ >= filled_) {
          errno = 0;
          return nullptr;
        }
        dirent64* record = posix::NextRecordAt(kept_records_->data(), &at_);
        last_ = record;
        return record;
      }
      if (at_ >= filled_) {
        // Refilling overwrites the buffer, so a record returned earlier, and last_ with it, is
        // valid only until the next read.
        const ssize_t n = posix::ReadRecords(fd_, buffer_.get(), posix::kRecordBytes);
        if (n <= 0) return nullptr;
        at_ = 0;
        filled_ = static_cast<size_t>(n);
      }
      {
        dirent64* record = posix::NextRecordAt(buffer_.get(), &at_);
        last_ = record;
        return record;
      }
    case Source::kAhead: {
      dirent64* record = ahead_->NextRecord();
      last_ = record;
      return record;
    }
    case Source::kMemory:
      if (at_ >= parked_.size()) {
        // Ends the listing with the errno that Park met at its end, so a read error still reaches
        // the search after the records that preceded it.
        errno = parked_end_error_;
        return nullptr;
      } else {
        // Counts the records returned, so the last one's stat is at parked_index_ - 1: after the
        // first record the index is 1 and its stat is entry 0.
        ++parked_index_;
        dirent64* record = posix::NextRecordAt(parked_.data(), &at_);
        last_ = record;
        return record;
      }
    case Source::kNone:
      break;
  }
  errno = 0;
  return nullptr;
}

int ListingReader::StatOfLast(struct stat* st, int flags) {
  switch (source_) {
    case Source::kDirectory:
      return fstatat(fd_, last_->d_name, st, flags);
    case Source::kAhead:
      return ahead_->StatOfLast(st, flags);
    case Source::kMemory: {
      const KeptStat& m = parked_stats_[parked_index_ - 1];
      // The flags must match because following a link or not gives different answers for the same
      // name.
      if (m.made && m.flags == flags) return m.Answer(st);
      // Nothing made ahead for it: its directory is known by its path.
      std::string path = host_dir_ + "/" + last_->d_name;
      return fstatat(AT_FDCWD, path.c_str(), st, flags);
    }
    case Source::kNone:
      break;
  }
  errno = EBADF;
  return -1;
}

int ListingReader::OpenLast(int flags) {
  return source_ == Source::kDirectory ? openat(fd_, last_->d_name, flags) : -1;
}

// Also records which entry was examined and its device, before any return, because
// OpenLastOfNewest opens only an entry that passed through here. An entry on its directory's own
// device is no mount root and needs no further look. An answer of -1 from the pool means it did
// not ask, so the question is put now; if that fails too, the entry counts as not being a kernel
// root.
bool ListingReader::KernelRootOfLast(const struct stat& st) {
  last_dir_ = last_;
  last_dir_dev_ = st.st_dev;
  if (st.st_dev == dir_dev_) return false;
  int kernel = source_ == Source::kAhead ? ahead_->KernelRootOfLast() : -1;
  if (kernel < 0 && source_ == Source::kMemory) {
    std::string path = host_dir_ + "/" + last_->d_name;
    kernel = KernelRootIn(AT_FDCWD, path.c_str(), st.st_dev, dir_dev_, true);
  } else if (kernel < 0) {
    kernel = KernelRootIn(source_ == Source::kAhead ? ahead_->Fd() : fd_, last_->d_name,
                          st.st_dev, dir_dev_, true);
  }
  return kernel == 1;
}

// Opens `host_dir` relative to its parent when it is the entry the newest reader has just
// examined, and sets `*dev` from that examination. It returns -1 for any other path, leaving
// `*dev` untouched.
int ListingReader::OpenLastOfNewest(const std::string& host_dir, int flags, dev_t* dev) {
  const ListingReader* r = g_newest;
  if (!r || !r->last_ || r->last_dir_ != r->last_) return -1;
  const std::string& parent = r->host_dir_;
  const std::string_view name = r->last_->d_name;
  // A parent already ending in "/" adds no separator: "/" and "etc" make 4 characters, while
  // "/srv" and "etc" make 4 + 1 + 3 = 8.
  const size_t slash = parent.empty() || parent.back() != '/' ? 1 : 0;
  if (host_dir.size() != parent.size() + slash + name.size() ||
      host_dir.compare(0, parent.size(), parent) != 0 ||
      (slash && host_dir[parent.size()] != '/') ||
      host_dir.compare(parent.size() + slash, name.size(), name) != 0) {
    return -1;
  }
  // A listing read ahead that gave its descriptor back is opened by its path instead.
  const int dir_fd = r->source_ == Source::kAhead ? r->ahead_->OpenFd() : r->fd_;
  if (dir_fd < 0) return -1;
  int fd = openat(dir_fd, r->last_->d_name, flags);
  if (fd >= 0) *dev = r->last_dir_dev_;
  return fd;
}

// Reads the rest of the listing into memory, with the stats a search would ask for, so that the
// directory can be closed while the search carries on from the copy.
void ListingReader::Park() {
  if (source_ != Source::kDirectory && source_ != Source::kAhead) return;
  // What it reads from here on it reads twice: nothing is kept of a parked listing.
  keeping_.reset();
  std::vector<char> records;
  std::vector<KeptStat> stats;
  errno = 0;
  while (dirent64* e = NextRecord()) {
    const char* bytes = reinterpret_cast<const char*>(e);
    records.insert(records.end(), bytes, bytes + e->d_reclen);
    // Added for every record, even those skipped below, so that parked_stats_ stays in step with
    // the records.
    KeptStat& m = stats.emplace_back();
    unsigned char type = e->d_type;
    if (IsDots(e->d_name) ||
        (type != DT_REG && type != DT_LNK && type != DT_UNKNOWN && type != DT_DIR)) {
      continue;
    }
    // The calls a search makes: links followed, everything else not.
    const int flags = type == DT_LNK ? 0 : AT_SYMLINK_NOFOLLOW;
    struct stat st;
    m.Keep(flags, StatOfLast(&st, flags), st);
    // A failed stat must not be mistaken for the listing's own end error, which is read from errno
    // after the loop.
    errno = 0;
  }
  parked_end_error_ = errno;
  if (source_ == Source::kDirectory) close(fd_);
  ahead_.reset();
  buffer_.reset();
  fd_ = -1;
  kept_records_.reset();
  parked_ = std::move(records);
  parked_stats_ = std::move(stats);
  parked_index_ = 0;
  at_ = 0;
  // Both pointed into storage released above. Reading resumes at the first record not yet
  // returned, which is now at offset 0.
  last_ = last_dir_ = nullptr;
  source_ = Source::kMemory;
  // Off the list, it cannot be chosen again, so the next call of GiveBackSearchDescriptor moves on
  // to another reader.
  Unlist();
}

// Stops the pool first, and only on later calls parks readers, one at a time. False means that
// nothing is left to give back.
bool GiveBackSearchDescriptor() {
  ListingPool* pool = HasMachine() ? HostOf(M()).listing_pool : nullptr;
  if (pool && !pool->Stopped()) {
    pool->Stop();
    return true;
  }
  if (!g_oldest) return false;
  g_oldest->Park();
  return true;
}

// Retries only when the process or the system is out of descriptors. The loop ends because each
// round stops the pool or takes one reader off the list, until there is neither.
int OpenMakingRoom(int dir_fd, const char* path, int flags) {
  while (true) {
    int fd = openat(dir_fd, path, flags);
    if (fd >= 0 || (errno != EMFILE && errno != ENFILE)) return fd;
    // Saved because giving descriptors back makes calls of its own that may change errno.
    int error = errno;
    if (!GiveBackSearchDescriptor()) {
      errno = error;
      return -1;
    }
  }
}

}  // namespace vorn
