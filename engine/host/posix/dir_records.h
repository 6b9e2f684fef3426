// Directory records as getdents64 gives them: the one loop that reads them and the one size of
// what a listing reads at a time, for the search and the pool that reads ahead of it alike.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstddef>

namespace vorn::posix {

// The bytes of records one read asks for: a directory of a few hundred entries in one call.
constexpr size_t kRecordBytes = 32768;

// Reads records of the directory open as `fd` into buffer[0, size), going on after EINTR: the
// bytes read; 0 at its end, with errno 0 (also for a directory removed while it is read, whose
// listing has simply ended); -1 with errno set when the read failed.
ssize_t ReadRecords(int fd, char* buffer, size_t size);

// The record at offset `*at` of a buffer of records; `*at` moves on to the next one.
inline dirent64* NextRecordAt(char* records, size_t* at) {
  auto* record = reinterpret_cast<dirent64*>(records + *at);
  *at += record->d_reclen;
  return record;
}

}  // namespace vorn::posix
