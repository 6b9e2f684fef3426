// An fstatat made ahead of the search that asks for it (by the pool reading ahead, or by a
// listing that gave its directory back), kept with what a search reads of it, and answered as
// the call itself would have answered.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace vorn {

struct KeptStat {
  bool made = false;
  int8_t kernel = -1;  // of a directory: KernelRootIn's answer; -1 when not asked
  int flags = 0;       // the call's flags: it answers only a call with the same
  int result = 0;
  int error = 0;
  mode_t mode = 0;
  off_t size = 0;
  timespec mtim{};
  dev_t dev = 0;
  ino_t ino = 0;

  // Keeps the answer of a call with `call_flags` that just gave `call_result` (errno set as it
  // left it) and filled `st`.
  void Keep(int call_flags, int call_result, const struct stat& st) {
    made = true;
    flags = call_flags;
    result = call_result;
    error = result != 0 ? errno : 0;
    if (result == 0) {
      mode = st.st_mode;
      size = st.st_size;
      mtim = st.st_mtim;
      dev = st.st_dev;
      ino = st.st_ino;
    }
  }
  // Makes fstatat(dir_fd, name, st, call_flags) and keeps its answer.
  void Make(int dir_fd, const char* name, int call_flags, struct stat* st) {
    Keep(call_flags, fstatat(dir_fd, name, st, call_flags), *st);
  }
  // The call's result, with errno set as it was and `*st` filled with what was kept.
  int Answer(struct stat* st) const {
    if (result != 0) {
      errno = error;
      return result;
    }
    std::memset(st, 0, sizeof *st);
    st->st_mode = mode;
    st->st_size = size;
    st->st_mtim = mtim;
    st->st_dev = dev;
    st->st_ino = ino;
    return 0;
  }
};

}  // namespace vorn
