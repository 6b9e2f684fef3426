// The one write-everything loop: whole runs through short writes, and what it does when a
// non-blocking output is full or has no reader.
#include "engine/host/posix/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

namespace vorn {
namespace {

struct Pipe {
  Pipe() {
    EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
    // As small as the kernel makes it, so that a run of bytes takes several writes.
    fcntl(ends[1], F_SETPIPE_SZ, 4096);
  }
  ~Pipe() {
    if (ends[0] >= 0) close(ends[0]);
    if (ends[1] >= 0) close(ends[1]);
  }
  void NonBlocking() { fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK); }
  std::string ReadAll() {
    std::string got;
    char buffer[8192];
    ssize_t n;
    while ((n = read(ends[0], buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
    return got;
  }
  int ends[2] = {-1, -1};
};

std::string Bytes(size_t n) {
  std::string bytes(n, 0);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>('a' + i % 23);
  return bytes;
}

TEST(WriteAll, WritesARunLargerThanThePipeWhole) {
  for (posix::WhenFull full : {posix::WhenFull::kFail, posix::WhenFull::kWait}) {
    Pipe p;
    if (full == posix::WhenFull::kWait) p.NonBlocking();
    const std::string bytes = Bytes(300000);
    std::string got;
    std::thread reader([&] { got = p.ReadAll(); });
    size_t befores = 0, afters = 0, told = 0;
    const posix::Written w = posix::WriteAllTold(
        p.ends[1], bytes.data(), bytes.size(), full, [&](size_t done) {
          EXPECT_EQ(done, told);
          ++befores;
        },
        [&](size_t done) {
          EXPECT_GE(done, told);
          told = done;
          ++afters;
        });
    close(p.ends[1]);
    p.ends[1] = -1;
    reader.join();
    EXPECT_EQ(w.error, 0);
    EXPECT_EQ(w.bytes, bytes.size());
    EXPECT_EQ(told, bytes.size());
    EXPECT_EQ(befores, afters);
    // A blocking pipe takes the run in one write; one that is not, in as many as it fills.
    if (full == posix::WhenFull::kWait) {
      EXPECT_GT(befores, 1u);
    }
    EXPECT_TRUE(got == bytes);
  }
}

TEST(WriteAll, AFullNonBlockingOutputStopsWithEagainUnlessItWaits) {
  for (posix::WhenFull full : {posix::WhenFull::kFail, posix::WhenFull::kWaitASecond}) {
    Pipe p;
    p.NonBlocking();
    const std::string bytes = Bytes(1 << 20);
    const posix::Written w = posix::WriteAll(p.ends[1], bytes.data(), bytes.size(), full);
    EXPECT_EQ(w.error, EAGAIN);
    EXPECT_GT(w.bytes, 0u);
    EXPECT_LT(w.bytes, bytes.size());
  }
}

TEST(WriteAll, AnOutputWithoutReaderStopsWithEpipe) {
  struct sigaction ignore {}, kept;
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &kept);
  Pipe p;
  close(p.ends[0]);
  p.ends[0] = -1;
  const posix::Written w = posix::WriteAll(p.ends[1], "abc", 3);
  sigaction(SIGPIPE, &kept, nullptr);
  EXPECT_EQ(w.error, EPIPE);
  EXPECT_EQ(w.bytes, 0u);
}

}  // namespace
}  // namespace vorn
