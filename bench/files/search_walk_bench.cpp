// Walking a tree of about 100000 entries: through FindFirst/FindNext as the directory walkers
// do (attribute mask 54, recursively), against the host's own readdir-and-fstatat loop over the
// same tree in the same run. run_search_walk.sh prints the ratio of the two.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/dos/search.h"
#include "engine/testing/test_machine.h"

namespace {

constexpr int kFanOut = 10;         // directories per level, three levels deep
constexpr int kFilesPerLeaf = 100;  // 1000 leaves: 100000 files and 1110 directories

struct Tree {
  std::string root;
  Tree() {
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
    char pattern[] = "/tmp/vorn-walk-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    root = pattern;
    for (int a = 0; a < kFanOut; ++a) {
      for (int b = 0; b < kFanOut; ++b) {
        for (int c = 0; c < kFanOut; ++c) {
          std::string leaf = root + "/Level" + std::to_string(a) + "/sub-directory-" +
                             std::to_string(b) + "/d" + std::to_string(c);
          std::filesystem::create_directories(leaf);
          for (int f = 0; f < kFilesPerLeaf; ++f) {
            // Short names and names too long for a string's inline buffer, as trees have.
            char name[64];
            std::snprintf(name, sizeof name, f % 2 ? "f%d.dat" : "a-rather-long-report-name-%d.txt",
                          f);
            int fd = open((leaf + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // Sizes run from 0 to 9900 bytes in steps of 100, 495000 bytes a leaf; ftruncate sets
            // them without writing any data.
            if (fd < 0 || ftruncate(fd, f * 100) != 0) std::abort();
            close(fd);
          }
        }
      }
    }
  }
  ~Tree() { std::filesystem::remove_all(root); }
};

// The tree is built on the first call, shared by both benchmarks and removed at program exit. Both
// call this before their timed loop, so building it is not measured.
const Tree& TheTree() {
  static const Tree tree;
  return tree;
}

struct Totals {
  uint64_t files = 0, dirs = 0;
  int64_t bytes = 0;
};

// `dir` must end in a backslash, since the pattern and the names are appended directly: "D:\"
// leads to "D:\Level0\".
void SearchWalk(const vorn::ShortStr& dir, Totals& t) {
  // Each level of the recursion has its own entry, so FindNext can go on with this directory after
  // a subdirectory has been walked.
  vorn::SearchEntry entry;
  vorn::FindFirst(dir + "*.*", 54, entry);
  while (vorn::SearchResult() == 0) {
    if (entry.attr & vorn::kAttrDirectory) {
      // Following "." or ".." would walk the same directories again without end.
      if (!(entry.name == ".") && !(entry.name == "..")) {
        ++t.dirs;
        SearchWalk(dir + entry.name + "\\", t);
      }
    } else {
      ++t.files;
      t.bytes += entry.size;
    }
    // Has to run after the recursive call and before the loop's test: the nested walk ends with a
    // non-zero SearchResult, which this call replaces with the result for this directory.
    vorn::FindNext(entry);
  }
}

// Takes over `dir_fd`: fdopendir adopts it and closedir closes it. A failed open passes -1 here,
// which makes fdopendir fail and the program abort.
void PlainWalk(int dir_fd, Totals& t) {
  DIR* dir = fdopendir(dir_fd);
  if (!dir) std::abort();
  while (dirent* e = readdir(dir)) {
    const char* name = e->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    if (e->d_type == DT_DIR) {
      ++t.dirs;
      // Opened relative to the parent's descriptor, so no full path is built at any level.
      PlainWalk(openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC), t);
      continue;
    }
    struct stat st;
    if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode)) continue;
    ++t.files;
    t.bytes += st.st_size;
  }
  closedir(dir);
}

void Check(benchmark::State& state, const Totals& t) {
  state.counters["entries"] = static_cast<double>(t.files + t.dirs);
  // The expected count is 10 * 10 * 10 * 100 = 100000 files. Directories show only in the counter,
  // which reaches 101110 with the 1110 of them.
  if (t.files != uint64_t{kFanOut} * kFanOut * kFanOut * kFilesPerLeaf) {
    state.SkipWithError("the walk missed files");
  }
}

void BM_SearchWalk(benchmark::State& state) {
  const Tree& tree = TheTree();
  vorn::TestMachine tm;
  // Drive D is index 3; "D:\" then stands for the root that the plain walk opens directly.
  tm.machine->drives['D' - 'A'] = tree.root;
  vorn::MachineScope scope(*tm.machine);
  Totals t;
  for (auto _ : state) {
    // Reset for each pass, so that Check sees the totals of the last walk and not a sum over all
    // iterations.
    t = {};
    SearchWalk("D:\\", t);
  }
  Check(state, t);
}

void BM_PlainWalk(benchmark::State& state) {
  const Tree& tree = TheTree();
  Totals t;
  for (auto _ : state) {
    t = {};
    PlainWalk(open(tree.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), t);
  }
  Check(state, t);
}

BENCHMARK(BM_PlainWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchWalk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
