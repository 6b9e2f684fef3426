// Files found by a search whose caller reads each file it finds: the entries are those of any
// search, the open that follows reads the file as it was found, and nothing stays open.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/dos/faults.h"
#include "engine/dos/files.h"
#include "engine/dos/search.h"
#include "temp_tree.h"

namespace vorn {
namespace {

struct Found {
  std::string name;
  uint8_t attr;
  int64_t size;
  uint32_t time;
  bool operator==(const Found&) const = default;
};

class ReadAsFoundTest : public TempTree {
 protected:
  ReadAsFoundTest() { OpenMode = 0; }
  std::vector<Found> List(const std::string& pattern, uint8_t attrs, FoundFiles found) {
    std::vector<Found> out;
    SearchEntry e;
    FindFirst(pattern, attrs, e, found);
    while (SearchResult() == 0 && out.size() < 1000) {
      out.push_back({e.name.Str(), e.attr, e.size, e.PackedTime()});
      FindNext(e);
    }
    return out;
  }
  // The whole file, read in blocks as a read test reads it; "(not opened)" when the open fails.
  std::string ReadAll(const std::string& dos_name) {
    BinaryFile f;
    OpenBinary(f, dos_name);
    if (IoResult() != 0) return "(not opened)";
    std::string got;
    std::vector<char> block(65535);
    while (uint32_t n = ReadBlock(f, block.data(), 65535)) got.append(block.data(), n);
    CloseBinary(f);
    return IoResult() == 0 ? got : "(read failed)";
  }
  static int OpenDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
      while (readdir(d)) ++n;
      closedir(d);
    }
    return n;
  }
};

// Every kind of entry a directory holds is listed alike whether the caller reads what it finds
// or only looks at it: regular, empty, read-only and hidden files, links to a file, to a
// directory and to nothing, a FIFO, a socket, a name the DOS machine spells otherwise, and
// directories.
TEST_F(ReadAsFoundTest, EntriesAreThoseOfASearchThatOnlyLooks) {
  Write("dir/plain.txt", "12345");
  Write("dir/empty.bin", "");
  Write("dir/locked.txt", "locked");
  chmod(Host("dir/locked.txt").c_str(), 0444);
  Write("dir/.hidden", "hidden!");
  Write("dir/a file with a long name.text", "long");
  Link("dir/to_file", "plain.txt");
  Link("dir/to_dir", "sub");
  Link("dir/dangling", "nothing");
  Fifo("dir/fifo");
  Socket("dir/socket");
  Dir("dir/sub");
  // Six files (the link to a file among them); with directories also ".", ".." and sub.
  const struct {
    uint8_t attrs;
    size_t entries;
  } cases[] = {{39, 6}, {55, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "attributes " << int{c.attrs});
    const std::vector<Found> looked_at = List("D:\\dir\\*.*", c.attrs, FoundFiles::kLookedAt);
    const std::vector<Found> read = List("D:\\dir\\*.*", c.attrs, FoundFiles::kRead);
    EXPECT_EQ(looked_at.size(), c.entries);
    EXPECT_EQ(read, looked_at);
  }
}

// A file replaced under its name after the search found it and before it is opened is read as
// it was found: its bytes are those of the size listed, not those of the file that took its name.
TEST_F(ReadAsFoundTest, TheOpenReadsTheFileAsItWasFound) {
  Write("dir/data.bin", "found");
  SearchEntry e;
  FindFirst("D:\\dir\\*.*", 39, e, FoundFiles::kRead);
  ASSERT_EQ(SearchResult(), 0);
  ASSERT_EQ(e.name.Str(), "data.bin");
  Write("dir/replacement", "written after the search had found data.bin");
  ASSERT_EQ(rename(Host("dir/replacement").c_str(), Host("dir/data.bin").c_str()), 0);
  const std::string got = ReadAll("D:\\dir\\data.bin");
  EXPECT_EQ(got, "found");
  EXPECT_EQ(static_cast<int64_t>(got.size()), e.size);
  // A second open of it looks it up again.
  EXPECT_EQ(ReadAll("D:\\dir\\data.bin"), "written after the search had found data.bin");
}

// Only the file found is opened as found: another file of the directory, or the found one
// through another name, is opened by its own path.
TEST_F(ReadAsFoundTest, AnOpenOfAnotherFileOpensThatFile) {
  Write("dir/a.bin", "first");
  Write("dir/b.bin", "second");
  SearchEntry e;
  FindFirst("D:\\dir\\a.bin", 39, e, FoundFiles::kRead);
  ASSERT_EQ(SearchResult(), 0);
  EXPECT_EQ(ReadAll("D:\\dir\\b.bin"), "second");
  EXPECT_EQ(ReadAll("D:\\dir\\a.bin"), "first");
}

// Files found and never opened do not stay open: not when the search goes on, nor when it ends
// or is given up half way, nor when an open of the file fails by a rule of the machine.
TEST_F(ReadAsFoundTest, FilesFoundAndNotOpenedAreClosed) {
  for (int i = 0; i < 20; ++i) Write("dir/f" + std::to_string(i), "x");
  const int before = OpenDescriptors();
  EXPECT_EQ(List("D:\\dir\\*.*", 39, FoundFiles::kRead).size(), 20u);
  EXPECT_EQ(OpenDescriptors(), before);
  {
    SearchEntry e;
    FindFirst("D:\\dir\\*.*", 39, e, FoundFiles::kRead);
    FindNext(e);
    ASSERT_EQ(SearchResult(), 0);
  }
  EXPECT_EQ(OpenDescriptors(), before);
  ASSERT_TRUE(tm.machine->faults.Parse("open:*:5"));
  {
    SearchEntry e;
    FindFirst("D:\\dir\\*.*", 39, e, FoundFiles::kRead);
    ASSERT_EQ(SearchResult(), 0);
    EXPECT_EQ(ReadAll("D:\\dir\\" + e.name.Str()), "(not opened)");
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace vorn
