/* The floor for a tree total on this host: a plain loop of openat, getdents64 and one
 * fstatat per file, nothing shown. Prints the file count, directory count and byte total. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

static uint64_t files, dirs, bytes;

static void Walk(int parent, const char* name) {
  int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  char buf[65536];
  long n;
  while ((n = syscall(SYS_getdents64, fd, buf, sizeof buf)) > 0) {
    for (long at = 0; at < n;) {
      struct dirent64* e = (struct dirent64*)(buf + at);
      at += e->d_reclen;
      if (e->d_name[0] == '.' && (!e->d_name[1] || (e->d_name[1] == '.' && !e->d_name[2])))
        continue;
      if (e->d_type == DT_DIR) {
        ++dirs;
        Walk(fd, e->d_name);
      } else {
        struct stat st;
        if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
          ++files;
          bytes += (uint64_t)st.st_size;
        }
      }
    }
  }
  close(fd);
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  Walk(AT_FDCWD, argv[1]);
  printf("%llu files, %llu dirs, %llu B\n", (unsigned long long)files, (unsigned long long)dirs,
         (unsigned long long)bytes);
  return 0;
}
