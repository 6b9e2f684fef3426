/* Builds a benchmark tree in ROOT (which must not exist yet):
 *   make_tree ROOT deep   5000 directories up to 8 deep, 20 files each (100000 files), sizes
 *                         spread from 0 to a few kB (sparse, so the tree is quick to make)
 *   make_tree ROOT flat   1000 directories of 1000 empty files each (1000000 files)
 * The same tree on every run: the deep tree's shape comes from a fixed pseudo-random series. */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static void Fail(const char* what, const char* path) {
  perror(path);
  fprintf(stderr, "make_tree: cannot %s\n", what);
  exit(1);
}

static void MakeDir(const char* path) {
  if (mkdir(path, 0755) != 0) Fail("make a directory", path);
}

static void MakeFile(const char* path, off_t size) {
  int fd = open(path, O_CREAT | O_WRONLY | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0 || (size > 0 && ftruncate(fd, size) != 0) || close(fd) != 0) {
    Fail("make a file", path);
  }
}

static uint64_t random_state = 1;
static uint32_t Random(void) {
  random_state = random_state * 6364136223846793005u + 1442695040888963407u;
  return (uint32_t)(random_state >> 33);
}

enum { kDeepDirs = 5000, kDeepest = 8, kDeepFiles = 20, kFlatDirs = 1000, kFlatFiles = 1000 };

static void Deep(const char* root) {
  static char paths[kDeepDirs + 1][1024];
  static int depths[kDeepDirs + 1];
  snprintf(paths[0], sizeof paths[0], "%s", root);
  int dirs = 1;
  while (dirs <= kDeepDirs) {
    int parent = (int)(Random() % (uint32_t)dirs);
    if (depths[parent] == kDeepest) continue;
    if (snprintf(paths[dirs], sizeof paths[dirs], "%s/Dir%04d", paths[parent], dirs - 1) >=
        (int)sizeof paths[dirs]) {
      Fail("hold a path that long", root);
    }
    MakeDir(paths[dirs]);
    depths[dirs] = depths[parent] + 1;
    ++dirs;
  }
  long n = 0;
  char path[1100];
  for (int d = 1; d <= kDeepDirs; ++d) {
    for (int f = 0; f < kDeepFiles; ++f, ++n) {
      snprintf(path, sizeof path, "%s/File%02d.dat", paths[d], f);
      MakeFile(path, (off_t)((n * 7919) % 6000));
    }
  }
}

static void Flat(const char* root) {
  char path[4096];
  for (int d = 0; d < kFlatDirs; ++d) {
    snprintf(path, sizeof path, "%s/D%03d", root, d);
    MakeDir(path);
    for (int f = 0; f < kFlatFiles; ++f) {
      snprintf(path, sizeof path, "%s/D%03d/F%04d", root, d, f);
      MakeFile(path, 0);
    }
  }
}

int main(int argc, char** argv) {
  if (argc != 3 || (strcmp(argv[2], "deep") != 0 && strcmp(argv[2], "flat") != 0)) {
    fprintf(stderr, "usage: make_tree ROOT deep|flat\n");
    return 2;
  }
  MakeDir(argv[1]);
  if (strcmp(argv[2], "deep") == 0) {
    Deep(argv[1]);
  } else {
    Flat(argv[1]);
  }
  return 0;
}
