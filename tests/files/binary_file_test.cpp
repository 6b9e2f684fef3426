// Binary files: block reads of up to 65535 bytes, read-only opens that cannot change the file,
// 64-bit sizes, files that change size while read, and what is not a regular file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/dos/files.h"
#include "temp_tree.h"

namespace vorn {
namespace {

// Runs the binary file calls on real files in a temporary directory that the tests reach as drive
// D:, and compares what the DOS side reports with what the host holds. A typical test writes a
// file, opens it by its DOS name, reads blocks until one comes back with 0 bytes, and asks
// IoResult whether a call failed. Two helpers look at the host directly, one counting this
// process's read calls and the other a file's cached pages. OpenMode is shared state that decides
// how a later open is done, so it has to be set before OpenBinary.
class BinaryFileTest : public TempTree {
 protected:
  // gtest builds a new fixture for each test, so a test that sets OpenMode to 2 does not pass that
  // mode on to the next one.
  BinaryFileTest() { OpenMode = 0; }
  // Larger than the 65535 byte limit, so that a test can ask for 70000 bytes and still have room
  // for them if the limit did not hold.
  std::vector<uint8_t> block = std::vector<uint8_t>(70000);
};

// Multiples of 7 alone would repeat every 256 bytes; adding i / 251 breaks that, so data read from
// a wrong offset shows. Byte 0 is 0, while byte 256 is 1792 + 1, which is 1 modulo 256.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 251);
  return s;
}

TEST_F(BinaryFileTest, ReadsBlocksOfUpTo65535BytesToTheEnd) {
  struct Case {
    size_t size;
    std::vector<uint32_t> counts;
  } cases[] = {
      {0, {0}},
      {1, {1, 0}},
      {65535, {65535, 0}},
      {200000, {65535, 65535, 65535, 3395, 0}},
  };
  // The expected counts end with the 0 that marks the end of the file. For 200000 bytes, three
  // full blocks make 196605, the fourth brings the other 3395, and the fifth is empty.
  for (const Case& c : cases) {
    std::string content = Pattern(c.size);
    Write("data.bin", content);
    BinaryFile f;
    OpenBinary(f, "D:\\DATA.BIN");
    ASSERT_EQ(IoResult(), 0);
    EXPECT_EQ(FileSizeOf(f), static_cast<int64_t>(c.size));
    std::string read;
    std::vector<uint32_t> counts;
    // The limit of 100 blocks makes the test fail instead of running forever if the read of 0
    // bytes does not come.
    while (counts.size() < 100) {
      uint32_t n = ReadBlock(f, block.data(), 65535);
      counts.push_back(n);
      read.append(reinterpret_cast<char*>(block.data()), n);
      if (n == 0) break;
    }
    CloseBinary(f);
    EXPECT_EQ(IoResult(), 0);
    EXPECT_EQ(counts, c.counts) << c.size;
    // Compared as a bool so that a failure does not print up to 200000 bytes of binary data.
    EXPECT_TRUE(read == content) << c.size;
  }
}

// The read system calls this process has made so far (each reading of it counts one more).
uint64_t HostReads() {
  char text[1024];
  int fd = open("/proc/self/io", O_RDONLY | O_CLOEXEC);
  ssize_t n = fd < 0 ? -1 : read(fd, text, sizeof text - 1);
  if (fd >= 0) close(fd);
  // 0 also stands for a count that cannot be had, which the test below takes as its reason to
  // skip.
  if (n <= 0) return 0;
  text[n] = '\0';
  const char* at = std::strstr(text, "syscr: ");
  return at ? std::strtoull(at + 7, nullptr, 10) : 0;
}

// A block read asks the host once, also the last one of a file that stops short of a whole
// block: a file of N bytes takes as many host reads as it takes block reads.
TEST_F(BinaryFileTest, EachBlockReadIsOneHostRead) {
  if (HostReads() == 0) GTEST_SKIP() << "this host does not count a process's reads";
  const uint64_t first_look = HostReads();
  const uint64_t looking = HostReads() - first_look;  // what a look adds, taken back below
  for (size_t size :
       {size_t{0}, size_t{1}, size_t{16384}, size_t{65535}, size_t{65536}, size_t{200000}}) {
    Write("data.bin", Pattern(size));
    BinaryFile f;
    OpenBinary(f, "D:\\DATA.BIN");
    ASSERT_EQ(IoResult(), 0);
    uint64_t blocks = 0, bytes = 0;
    const uint64_t before = HostReads();
    while (true) {
      uint32_t n = ReadBlock(f, block.data(), 65535);
      ++blocks;
      bytes += n;
      if (n == 0) break;
    }
    // The difference between two looks includes the cost of looking itself, so that is taken off
    // to leave just the reads made by ReadBlock.
    const uint64_t reads = HostReads() - before - looking;
    CloseBinary(f);
    EXPECT_EQ(bytes, size);
    // The full blocks, a partial one if bytes are left over, and the empty one at the end: 65535
    // bytes take 1 + 1 = 2 blocks, 65536 take 1 + 2 = 3, and an empty file takes 1.
    EXPECT_EQ(blocks, size / 65535 + (size % 65535 ? 2 : 1)) << size;
    EXPECT_EQ(reads, blocks) << size;
  }
}

TEST_F(BinaryFileTest, TheSizeAskedBeforeTheFirstReadIsTheOneTheOpenFound) {
  Write("grows.bin", Pattern(1000));
  BinaryFile f;
  OpenBinary(f, "D:\\grows.bin");
  int fd = open(Host("grows.bin").c_str(), O_WRONLY | O_APPEND);
  ASSERT_EQ(write(fd, "more", 4), 4);
  EXPECT_EQ(FileSizeOf(f), 1000);  // no later than the open: nothing has been read
  EXPECT_EQ(ReadBlock(f, block.data(), 65535), 1004u);
  ASSERT_EQ(write(fd, "more", 4), 4);
  close(fd);
  EXPECT_EQ(FileSizeOf(f), 1008);  // asked again after a read: as the file is now
  EXPECT_EQ(IoResult(), 0);
  CloseBinary(f);
}

TEST_F(BinaryFileTest, ABlockIsNeverMoreThan65535Bytes) {
  Write("big.bin", Pattern(70000));
  BinaryFile f;
  OpenBinary(f, "D:\\big.bin");
  EXPECT_EQ(ReadBlock(f, block.data(), 70000), 65535u);
  EXPECT_EQ(ReadBlock(f, block.data(), 70000), 70000u - 65535u);
  CloseBinary(f);
}

TEST_F(BinaryFileTest, ReadOnlyOpenCannotChangeTheFile) {
  Write("keep.bin", "precious");
  // An old, fixed modification time, so that a change made by opening, reading or closing would
  // show in the stat below.
  timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Host("keep.bin").c_str(), old, 0), 0);
  BinaryFile f;
  OpenBinary(f, "D:\\keep.bin");
  ASSERT_EQ(IoResult(), 0);
  EXPECT_EQ(write(f.fd, "x", 1), -1);
  EXPECT_EQ(ftruncate(f.fd, 0), -1);
  EXPECT_EQ(fcntl(f.fd, F_GETFL) & O_ACCMODE, O_RDONLY);
  while (ReadBlock(f, block.data(), 65535) > 0) {
  }
  CloseBinary(f);
  struct stat st;
  ASSERT_EQ(stat(Host("keep.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(Content("keep.bin"), "precious");

  OpenMode = 2;
  EXPECT_EQ(OpenMode, 2);
  OpenBinary(f, "D:\\keep.bin");
  EXPECT_EQ(fcntl(f.fd, F_GETFL) & O_ACCMODE, O_RDWR);
  CloseBinary(f);
}

TEST_F(BinaryFileTest, ASparse3GiBFileHasItsFullSizeAndIsReadToItsEnd) {
  // The value is widened before the shift because 3 << 30 does not fit a 32-bit int. The size is
  // past the signed 32-bit range too, so a size or total cut to 32 bits would show.
  constexpr int64_t kSize = int64_t{3} << 30;
  int fd = open(Host("sparse.bin").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, kSize), 0);
  close(fd);
  BinaryFile f;
  OpenBinary(f, "D:\\sparse.bin");
  ASSERT_EQ(IoResult(), 0);
  EXPECT_EQ(FileSizeOf(f), kSize);
  int64_t total = 0;
  uint64_t reads = 0;
  while (uint32_t n = ReadBlock(f, block.data(), 65535)) {
    total += n;
    ++reads;
  }
  EXPECT_EQ(IoResult(), 0);
  EXPECT_EQ(total, kSize);
  // Division rounded up: 49152 full blocks and a last one of 49152 bytes make 49153. The empty
  // read ends the loop without being counted.
  EXPECT_EQ(reads, static_cast<uint64_t>((kSize + 65534) / 65535));
  CloseBinary(f);
}

TEST_F(BinaryFileTest, AFileThatShrinksOrGrowsWhileReadJustEndsTheRead) {
  Write("shrinks.bin", Pattern(300000));
  BinaryFile f;
  OpenBinary(f, "D:\\shrinks.bin");
  EXPECT_EQ(ReadBlock(f, block.data(), 65535), 65535u);
  ASSERT_EQ(truncate(Host("shrinks.bin").c_str(), 1000), 0);
  // The file position, 65535, now lies past the new end at 1000. That counts as the end of the
  // file and not as an error.
  EXPECT_EQ(ReadBlock(f, block.data(), 65535), 0u);
  EXPECT_EQ(IoResult(), 0);
  CloseBinary(f);

  Write("grows.bin", Pattern(1000));
  OpenBinary(f, "D:\\grows.bin");
  EXPECT_EQ(ReadBlock(f, block.data(), 65535), 1000u);
  int fd = open(Host("grows.bin").c_str(), O_WRONLY | O_APPEND);
  ASSERT_EQ(write(fd, "more", 4), 4);
  close(fd);
  // A block shorter than asked for does not end the file for good: the next read goes on from byte
  // 1000 and finds what was appended. Here only 0 means the end.
  EXPECT_EQ(ReadBlock(f, block.data(), 65535), 4u);
  EXPECT_EQ(ReadBlock(f, block.data(), 65535), 0u);
  EXPECT_EQ(IoResult(), 0);
  CloseBinary(f);
}

TEST_F(BinaryFileTest, OnlyRegularFilesOpenAndNothingBlocks) {
  Fifo("pipe");
  Dir("dir");
  tm.machine->drives['F' - 'A'] = "/dev";
  // A plain read-only open of a pipe waits until someone opens it for writing, so an open that did
  // not guard against this would hang the test. Both modes must refuse the pipe, the directory and
  // the two devices with the same code.
  for (int mode : {0, 2}) {
    OpenMode = mode;
    for (const char* name : {"D:\\pipe", "D:\\dir", "F:\\null", "F:\\zero"}) {
      BinaryFile f;
      OpenBinary(f, name);
      EXPECT_EQ(IoResult(), 5) << name << " mode " << mode;
      EXPECT_EQ(f.fd, -1);
    }
  }
}

// Pages of the file that the host holds in its page cache.
size_t CachedPages(const std::string& path, size_t size) {
  int fd = open(path.c_str(), O_RDONLY);
  // Mapping the file does not read it, so the count is not disturbed by taking it. The mapping
  // stays valid after the descriptor is closed.
  void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  size_t pages = (size + 4095) / 4096, cached = 0;
  std::vector<unsigned char> resident(pages);
  // SIZE_MAX equals neither count that the caller expects, so a failed look cannot pass as a
  // result.
  if (map == MAP_FAILED || mincore(map, size, resident.data()) != 0) return SIZE_MAX;
  for (unsigned char r : resident) cached += r & 1;
  munmap(map, size);
  return cached;
}

TEST_F(BinaryFileTest, OpeningDropsTheFilesCachedPagesUnlessKept) {
  struct statfs fs {};
  ASSERT_EQ(statfs(Root().c_str(), &fs), 0);
  if (fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC) {
    GTEST_SKIP() << "the temporary directory lives in memory: its pages cannot be dropped";
  }
  constexpr size_t kSize = 1 << 20;
  Write("cached.bin", Pattern(kSize));
  int fd = open(Host("cached.bin").c_str(), O_RDONLY);
  ASSERT_EQ(fsync(fd), 0);  // only clean pages can be dropped
  close(fd);
  for (bool keep : {true, false}) {
    EXPECT_EQ(Content("cached.bin").size(), kSize);  // now in the cache
    tm.machine->keep_cache = keep;
    BinaryFile f;
    OpenBinary(f, "D:\\cached.bin");
    // Counted before any block is read through f, since a read would bring pages back and hide
    // what the open did.
    size_t cached = CachedPages(Host("cached.bin"), kSize);
    CloseBinary(f);
    if (keep) {
      EXPECT_EQ(cached, kSize / 4096);
    } else {
      EXPECT_EQ(cached, 0u);
    }
  }
}

TEST_F(BinaryFileTest, AReadFaultStrikesTheNamedBlock) {
  Write("big.dat", Pattern(300000));
  // The last number is how many reads succeed before the fault: two blocks come through and the
  // third gives 154. The 0 bytes then returned are not the end of the file, as 131070 of 300000
  // bytes were read, so only IoResult tells the two apart.
  ASSERT_TRUE(tm.machine->faults.Parse("read:BIG.DAT:154:2"));
  BinaryFile f;
  OpenBinary(f, "D:\\big.dat");
  EXPECT_EQ(ReadBlock(f, block.data(), 65535), 65535u);
  EXPECT_EQ(ReadBlock(f, block.data(), 65535), 65535u);
  EXPECT_EQ(IoResult(), 0);
  EXPECT_EQ(ReadBlock(f, block.data(), 65535), 0u);
  EXPECT_EQ(IoResult(), 154);
  CloseBinary(f);
}

}  // namespace
}  // namespace vorn
