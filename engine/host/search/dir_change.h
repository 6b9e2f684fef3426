// Whether a directory still holds what was read of it: its status taken before the reading and
// again now. Adding, removing or renaming an entry changes its modification time; removing,
// renaming or replacing the directory itself, or changing its permissions, its change time.
#pragma once

#include <sys/stat.h>

#include <ctime>

namespace vorn {

// A directory whose entries changed this recently may change again within the resolution of
// its time stamps (2 s on the coarsest file systems), unseen by a comparison of them.
inline constexpr time_t kSettledSeconds = 2;

// Whether the directory's entries had not changed for a while when it was read: then any later
// change gives it a new modification time, even on a file system whose time stamps are coarse.
inline bool Settled(const struct stat& st) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return st.st_mtim.tv_sec + kSettledSeconds < now.tv_sec;
}

inline bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Of a directory settled when `then` was taken: whether `now` is that directory, unchanged. A
// directory removed holds nothing any more, whatever its times say: one removed after it was
// opened and before `then` was taken shows the times of its removal in both.
inline bool UnchangedSince(const struct stat& then, const struct stat& now) {
  return now.st_nlink > 0 && now.st_dev == then.st_dev && now.st_ino == then.st_ino &&
         SameTime(now.st_mtim, then.st_mtim) && SameTime(now.st_ctim, then.st_ctim);
}

}  // namespace vorn
