// read_floor LIST: the fastest a reader of whole files gets on this host, the floor that brenik's
// rate is held against. Reads every file named in LIST (one host path a line) with open,
// 65536-byte reads up to the first one that delivers nothing, and close; nothing is shown and
// the data is not looked at. The list is read before the clock starts, so that only the read
// loop is timed, as brenik times its run from its first file to its last. Prints one line:
// bytes read, seconds, and kB/s (1024 bytes). A file that cannot be opened or read is counted
// in a second line on standard error and left out.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kBlockBytes = 65536;

double NowSeconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: read_floor LIST\n");
    return 2;
  }
  std::ifstream list(argv[1]);
  if (!list) {
    std::fprintf(stderr, "read_floor: cannot read %s\n", argv[1]);
    return 2;
  }
  std::vector<std::string> paths;
  for (std::string line; std::getline(list, line);) {
    if (!line.empty()) paths.push_back(line);
  }

  alignas(4096) static char block[kBlockBytes];
  uint64_t bytes = 0, failed = 0;
  double start = NowSeconds();
  for (const std::string& path : paths) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      ++failed;
      continue;
    }
    while (true) {
      ssize_t n = read(fd, block, kBlockBytes);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ++failed;
      if (n <= 0) break;
      bytes += static_cast<uint64_t>(n);
    }
    close(fd);
  }
  double seconds = NowSeconds() - start;

  std::printf("%llu %.6f %.1f\n", static_cast<unsigned long long>(bytes), seconds,
              seconds > 0 ? static_cast<double>(bytes) / seconds / 1024 : 0.0);
  if (failed) {
    std::fprintf(stderr, "read_floor: %llu files could not be read\n",
                 static_cast<unsigned long long>(failed));
  }
  return 0;
}
