// Files found by a search whose caller reads each file it finds: the entries are those of any
// search, the open that follows reads the file as it was found (also where a thread opened the
// files of a directory ahead of the search, and the directory changed meanwhile), and nothing
// stays open.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/codec/dos_names.h"
#include "engine/dos/faults.h"
#include "engine/dos/files.h"
#include "engine/dos/search.h"
#include "engine/host/host_state.h"
#include "engine/host/search/open_ahead.h"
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
  // Files opened ahead stay fresh however slowly the test takes them.
  ReadAsFoundTest() {
    OpenMode = 0;
    SetOpenAheadFreshness(std::chrono::hours(1));
  }
  ~ReadAsFoundTest() override { SetOpenAheadFreshness(kDefaultOpenAheadFreshness); }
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
  // The listing of `pattern`, each file read right after it is found, as a read test reads
  // them: the entries and what was read of each.
  std::vector<std::pair<Found, std::string>> ListAndRead(const std::string& dir,
                                                         const std::string& mask, uint8_t attrs) {
    std::vector<std::pair<Found, std::string>> out;
    SearchEntry e;
    FindFirst(dir + mask, attrs, e, FoundFiles::kRead);
    while (SearchResult() == 0 && out.size() < 1000) {
      out.push_back({{e.name.Str(), e.attr, e.size, e.PackedTime()}, ReadAll(dir + e.name.Str())});
      FindNext(e);
    }
    return out;
  }
  // The names a search that only looks finds in D:\dir, in the order found.
  std::vector<std::string> NamesFound() {
    std::vector<std::string> names;
    for (const Found& f : List("D:\\dir\\*.*", 39, FoundFiles::kLookedAt)) names.push_back(f.name);
    return names;
  }
  // `n` files dir/f000 ... of n different sizes, each holding its own name over and over.
  void ManyFiles(int n) {
    for (int i = 0; i < n; ++i) {
      char name[16];  // room for any int
      std::snprintf(name, sizeof name, "f%03d", i);
      std::string content;
      for (int k = 0; k <= i; ++k) content += name;
      Write(std::string("dir/") + name, content);
    }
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

// The open of the file found, spelled as the search spelled it, takes it only while the drive
// still names the directory the search listed: once the drive names another directory, the open
// reads what that one holds under the name.
TEST_F(ReadAsFoundTest, AFoundFileIsTakenOnlyWhileItsDriveNamesItsDirectory) {
  Write("dir/data.bin", "found");
  Write("other/dir/data.bin", "on the drive as it is now");
  SearchEntry e;
  FindFirst("D:\\dir\\*.*", 39, e, FoundFiles::kRead);
  ASSERT_EQ(SearchResult(), 0);
  ASSERT_EQ(e.name.Str(), "data.bin");
  const std::string drive = tm.machine->drives['D' - 'A'];
  tm.machine->drives['D' - 'A'] = Host("other");
  EXPECT_EQ(ReadAll("D:\\dir\\data.bin"), "on the drive as it is now");
  tm.machine->drives['D' - 'A'] = drive;
  FindFirst("D:\\dir\\*.*", 39, e, FoundFiles::kRead);
  ASSERT_EQ(SearchResult(), 0);
  EXPECT_EQ(ReadAll("d:\\dir\\data.bin"), "found");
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

// A directory of many files is read as it is listed, also where a thread opens its files ahead
// of the search: every entry is that of a search that only looks, and what is read of each is
// the whole file of that name; files of 0, 65535 and 65536 bytes, hidden files (listed only with
// their attribute), a name the DOS machine spells otherwise, a link to a file and a directory
// among them, with masks that take all or some.
TEST_F(ReadAsFoundTest, ADirectoryOfManyFilesIsReadAsItIsListed) {
  ManyFiles(150);
  File("dir/empty", 0);
  File("dir/block", 65535);
  File("dir/block1", 65536);
  Write("dir/.hidden", "hidden");
  Write("dir/.f999", "hidden too");
  Write("dir/x:y", "spelt otherwise");
  Link("dir/f_link", "f010");
  Dir("dir/f_sub");
  const struct {
    const char* mask;
    uint8_t attrs;
    size_t files;
  } cases[] = {{"*.*", 39, 157}, {"*.*", 37, 155}, {"F1*.*", 39, 50}, {"*.", 39, 155}};
  for (int threads : {0, 2}) {
    tm.machine->search_threads = threads;
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << c.mask << ", attributes " << int{c.attrs} << ", " << threads << " threads");
      HostOf(*tm.machine).files_taken_ahead = 0;
      const int before = OpenDescriptors();
      const std::vector<Found> looked_at =
          List("D:\\dir\\" + std::string(c.mask), c.attrs, FoundFiles::kLookedAt);
      const auto read = ListAndRead("D:\\dir\\", c.mask, c.attrs);
      EXPECT_EQ(OpenDescriptors(), before);
      ASSERT_EQ(read.size(), c.files);
      ASSERT_EQ(read.size(), looked_at.size());
      for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].first, looked_at[i]);
        EXPECT_EQ(read[i].second, Content("dir/" + HostNameFromDos(read[i].first.name)))
            << read[i].first.name;
      }
      // All but the first few are taken from the thread, where there is one.
      const uint64_t taken = HostOf(*tm.machine).files_taken_ahead;
      if (threads == 0) {
        EXPECT_EQ(taken, 0u);
      } else {
        EXPECT_GT(taken, c.files / 2);
      }
    }
  }
}

// Files removed, replaced under their names or made after the search had read its directory
// but before the thread opening its files ahead listed it: the search finds what it listed and
// can still open, each file read as the name now gives it; a file made since is not found.
TEST_F(ReadAsFoundTest, AFileChangedAfterTheListingBeganIsReadAsItIsFound) {
  tm.machine->search_threads = 2;
  ManyFiles(120);
  const std::vector<std::string> order = NamesFound();
  ASSERT_EQ(order.size(), 120u);
  const std::string gone = order[40], replaced = order[41], later_gone = order[90];
  SearchEntry e;
  FindFirst("D:\\dir\\*.*", 39, e, FoundFiles::kRead);
  ASSERT_EQ(SearchResult(), 0);
  ASSERT_EQ(e.name.Str(), order[0]);
  // The thread begins with the search's fourth file: all of this comes before it lists.
  ASSERT_EQ(unlink(Host("dir/" + gone).c_str()), 0);
  ASSERT_EQ(unlink(Host("dir/" + later_gone).c_str()), 0);
  Write("dir/replacement", "another file under the name");
  ASSERT_EQ(rename(Host("dir/replacement").c_str(), Host("dir/" + replaced).c_str()), 0);
  Write("dir/new", "made after the search had begun");
  std::vector<std::string> expected;
  for (const std::string& name : order) {
    if (name != gone && name != later_gone) expected.push_back(name);
  }
  std::vector<std::string> names;
  while (SearchResult() == 0 && names.size() < 1000) {
    names.push_back(e.name.Str());
    const std::string got = ReadAll("D:\\dir\\" + e.name.Str());
    EXPECT_EQ(got, Content("dir/" + e.name.Str())) << e.name.Str();
    EXPECT_EQ(static_cast<int64_t>(got.size()), e.size) << e.name.Str();
    FindNext(e);
  }
  EXPECT_EQ(names, expected);
  EXPECT_GT(HostOf(*tm.machine).files_taken_ahead, 50u);
}

// Files a thread opened ahead and the search never reached are closed: when the search is
// given up half way through a large directory, and when it goes through it without opening any.
TEST_F(ReadAsFoundTest, FilesOpenedAheadAndNotTakenAreClosed) {
  tm.machine->search_threads = 2;
  ManyFiles(300);
  const int before = OpenDescriptors();
  {
    SearchEntry e;
    FindFirst("D:\\dir\\*.*", 39, e, FoundFiles::kRead);
    for (int i = 0; i < 10 && SearchResult() == 0; ++i) FindNext(e);
    ASSERT_EQ(SearchResult(), 0);
  }
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(List("D:\\dir\\*.*", 39, FoundFiles::kRead).size(), 300u);
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_GT(HostOf(*tm.machine).files_taken_ahead, 0u);
}


// A search that keeps its listing for the next search of its directory (a walk that looks at
// the entries for subdirectories, then reads the directory's files): the next search reads the
// kept records only while the directory is as it was read, and finds what a search finds then
// in every case. Nothing is kept of a directory whose entries changed a moment before, nor of
// a listing not read to its end.
TEST_F(ReadAsFoundTest, ASearchAfterOneThatKeptItsListingFindsWhatTheDirectoryHoldsThen) {
  struct Case {
    const char* what;
    bool kept_used;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"nothing changed", true, [] {}},
      {"a file's bytes changed", true, [this] { Write("dir/f003", "new"); }},
      {"a file made", false, [this] { Write("dir/made", "made"); }},
      {"a file removed", false,
       [this] { ASSERT_EQ(unlink(Host("dir/f007").c_str()), 0); }},
      {"a file renamed", false,
       [this] {
         ASSERT_EQ(rename(Host("dir/f008").c_str(), Host("dir/g008").c_str()), 0);
       }},
      {"the directory replaced by one as old", false,
       [this] {
         ASSERT_EQ(rename(Host("dir").c_str(), Host("old").c_str()), 0);
         Dir("dir");
         Write("dir/other", "another directory");
         AgeDirectories();
       }},
  };
  for (int threads : {0, 2}) {
    tm.machine->search_threads = threads;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << threads << " threads");
      std::filesystem::remove_all(Host("dir"));
      std::filesystem::remove_all(Host("old"));
      ManyFiles(200);
      Dir("dir/sub");
      Write("dir/.hidden", "hidden");
      AgeDirectories();
      HostState& host = HostOf(*tm.machine);
      const uint64_t used = host.listings_kept_used, taken = host.files_taken_ahead;
      const std::vector<Found> first =
          List("D:\\dir\\*.*", 55, FoundFiles::kLookedAtThenSearchedAgain);
      ASSERT_EQ(first.size(), 204u);  // with "." and ".."
      c.change();
      const int before = OpenDescriptors();
      const auto read = ListAndRead("D:\\dir\\", "*.*", 39);
      EXPECT_EQ(OpenDescriptors(), before);
      EXPECT_EQ(host.listings_kept_used - used, c.kept_used ? 1u : 0u);
      const std::vector<Found> now = List("D:\\dir\\*.*", 39, FoundFiles::kLookedAt);
      ASSERT_EQ(read.size(), now.size());
      for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].first, now[i]);
        EXPECT_EQ(read[i].second, Content("dir/" + read[i].first.name)) << read[i].first.name;
      }
      // Of a directory of many, most files are opened by the thread, as without a kept listing.
      if (threads > 0 && read.size() > 100) {
        EXPECT_GT(host.files_taken_ahead - taken, read.size() / 2);
      }
    }
  }
  // Kept of neither: a directory changed a moment before it was listed, and a listing left
  // before its end.
  std::filesystem::remove_all(Host("dir"));
  ManyFiles(20);
  HostState& host = HostOf(*tm.machine);
  const uint64_t used = host.listings_kept_used;
  List("D:\\dir\\*.*", 55, FoundFiles::kLookedAtThenSearchedAgain);
  EXPECT_EQ(ListAndRead("D:\\dir\\", "*.*", 39).size(), 20u);
  AgeDirectories();
  {
    SearchEntry e;
    FindFirst("D:\\dir\\*.*", 55, e, FoundFiles::kLookedAtThenSearchedAgain);
    for (int i = 0; i < 5 && SearchResult() == 0; ++i) FindNext(e);
    ASSERT_EQ(SearchResult(), 0);
  }
  EXPECT_EQ(ListAndRead("D:\\dir\\", "*.*", 39).size(), 20u);
  EXPECT_EQ(host.listings_kept_used, used);
}


// Files opened ahead and read to their end are closed by the thread that opened them, a batch
// at a time, so that few stay open meanwhile; once the search has ended, a file it found is
// closed where the program closes it, as is any file opened otherwise under the same
// descriptor number.
TEST_F(ReadAsFoundTest, FilesOpenedAheadAreClosedByTheirThreadWhileItRuns) {
  tm.machine->search_threads = 2;
  ManyFiles(400);
  HostState& host = HostOf(*tm.machine);
  const int before = OpenDescriptors();
  {
    SearchEntry e;
    FindFirst("D:\\dir\\*.*", 39, e, FoundFiles::kRead);
    int most = 0;
    for (int i = 0; SearchResult() == 0; ++i) {
      EXPECT_EQ(ReadAll("D:\\dir\\" + e.name.Str()), Content("dir/" + e.name.Str()));
      most = std::max(most, OpenDescriptors() - before);
      FindNext(e);
    }
    // The thread holds at most 128 files ahead and 256 to close; with the directories and
    // the thread's own, a few more.
    EXPECT_LE(most, 128 + 256 + 8);
  }
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_GT(host.files_closed_ahead, 300u);

  const uint64_t closed = host.files_closed_ahead;
  BinaryFile f;
  {
    SearchEntry e;
    FindFirst("D:\\dir\\*.*", 39, e, FoundFiles::kRead);
    for (int i = 0; i < 50 && SearchResult() == 0; ++i) FindNext(e);
    const uint64_t taken = host.files_taken_ahead;
    FindNext(e);
    ASSERT_EQ(SearchResult(), 0);
    ASSERT_EQ(host.files_taken_ahead, taken + 1);  // the thread had opened it
    OpenBinary(f, "D:\\dir\\" + e.name.Str());
    ASSERT_EQ(IoResult(), 0);
  }
  CloseBinary(f);
  EXPECT_EQ(IoResult(), 0);
  Write("other", "opened as any file is");
  OpenBinary(f, "D:\\other");
  ASSERT_EQ(IoResult(), 0);
  CloseBinary(f);
  EXPECT_EQ(IoResult(), 0);
  EXPECT_EQ(host.files_closed_ahead, closed);
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace vorn
