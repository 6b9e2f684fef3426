// Directory listings through FindFirst/FindNext on real temporary trees.
#include "engine/dos/search.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/dos/faults.h"
#include "engine/dos/files.h"
#include "engine/host/host_state.h"
#include "temp_tree.h"

namespace vorn {
namespace {

// One listed entry, copied out of the SearchEntry because each FindNext is handed that same record
// again.
struct Listed {
  std::string name;
  uint8_t attr;
  int64_t size;
};

// The tests build a tree with the fixture's helpers, list it with List, which keeps the order, and
// mostly look entries up through ByName, since beyond the two dots the order is up to the file
// system.
class SearchTest : public TempTree {
 protected:
  // The whole listing in order, and the result that ended it.
  std::vector<Listed> List(const std::string& pattern, uint8_t attrs, int* end = nullptr) {
    std::vector<Listed> out;
    SearchEntry e;
    FindFirst(pattern, attrs, e);
    // The bound on the count keeps a listing that never ends from hanging the test. Stopped that
    // way, `end` receives 0, so a check for 18 fails.
    while (SearchResult() == 0 && out.size() < 100000) {
      out.push_back({e.name.Str(), e.attr, e.size});
      FindNext(e);
    }
    if (end) *end = SearchResult();
    return out;
  }
  // Loses the order, and of two entries with the same name keeps the later, so the map's size
  // counts distinct names. Looking up a missing name with [] adds an entry with attribute 0 and
  // size 0: check size() and count() first, and don't take a size of 0 as proof that the name was
  // listed.
  static std::map<std::string, Listed> ByName(const std::vector<Listed>& listing) {
    std::map<std::string, Listed> m;
    for (const Listed& l : listing) m[l.name] = l;
    return m;
  }
  std::string Read(const std::string& dos_name) {
    TextFile f;
    AssignText(f, dos_name);
    OpenText(f);
    ShortStr line;
    ReadLine(f, line);
    CloseText(f);
    // The result is asked for once, after the close. The marker text keeps a failed read from
    // passing for an empty line.
    return IoResult() == 0 ? line.Str() : "(not opened)";
  }
};

TEST_F(SearchTest, DotsComeFirstAndOnlyFilesAndDirectoriesAreListed) {
  Dir("sub/child");
  Write("sub/a.txt", "12345");
  File("sub/B.DAT", 0);
  Fifo("sub/pipe");
  Socket("sub/sock");
  int end = 0;
  auto listing = List("D:\\sub\\*.*", 54, &end);
  EXPECT_EQ(end, 18);
  // The two dots, child, a.txt and B.DAT; the pipe and the socket are left out even with this wide
  // mask.
  ASSERT_EQ(listing.size(), 5u);
  EXPECT_EQ(listing[0].name, ".");
  EXPECT_EQ(listing[1].name, "..");
  EXPECT_EQ(listing[0].attr, kAttrDirectory);
  EXPECT_EQ(listing[1].attr, kAttrDirectory);
  auto names = ByName(listing);
  EXPECT_EQ(names.count("pipe"), 0u);
  EXPECT_EQ(names.count("sock"), 0u);
  EXPECT_EQ(names["child"].attr, kAttrDirectory);
  EXPECT_EQ(names["child"].size, 0);
  EXPECT_EQ(names["a.txt"].attr, kAttrArchive);
  EXPECT_EQ(names["a.txt"].size, 5);
  EXPECT_EQ(names["B.DAT"].attr, kAttrArchive);
}

TEST_F(SearchTest, ADriveRootHasNoDots) {
  File("top.txt", 0);
  Dir("dir");
  // The root is written with its backslash, without it, and by way of `..`. There is no `sub` in
  // this root, so the third form works only if `..` is resolved in the path's text.
  for (const char* pattern : {"D:\\*.*", "D:*.*", "D:\\sub\\..\\*.*"}) {
    auto names = ByName(List(pattern, 55));
    EXPECT_EQ(names.size(), 2u) << pattern;
    EXPECT_EQ(names.count("."), 0u) << pattern;
    EXPECT_EQ(names.count("top.txt"), 1u) << pattern;
  }
}

TEST_F(SearchTest, AttributeMasksSelectFilesOrFilesAndDirectories) {
  Dir("d/inner");
  File("d/f.txt", 0);
  File("d/.hidden", 0);
  File("d/locked.txt", 0);
  chmod(Host("d/locked.txt").c_str(), 0444);
  Dir("d/.hiddendir");
  // 39 is 32+4+2+1, without the directory bit 16, so both directories and the dots stay out and
  // three files remain.
  auto files = ByName(List("D:\\d\\*.*", 39));
  EXPECT_EQ(files.size(), 3u);
  EXPECT_EQ(files["f.txt"].attr, kAttrArchive);
  EXPECT_EQ(files[".hidden"].attr, kAttrArchive | kAttrHidden);
  EXPECT_EQ(files["locked.txt"].attr, kAttrArchive | kAttrReadOnly);
  auto all = ByName(List("D:\\d\\*.*", 54));
  // Two dots, two directories and three files. 54 is 32+16+4+2, without the read-only bit 1, yet
  // locked.txt is still listed: that bit isn't needed to find a read-only file.
  EXPECT_EQ(all.size(), 7u);
  EXPECT_EQ(all["inner"].attr, kAttrDirectory);
  EXPECT_EQ(all[".hiddendir"].attr, kAttrDirectory | kAttrHidden);
  // Without the hidden bit, hidden names stay out.
  auto plain = ByName(List("D:\\d\\*.*", 16 | 32));
  EXPECT_EQ(plain.count(".hidden"), 0u);
  EXPECT_EQ(plain.count(".hiddendir"), 0u);
  EXPECT_EQ(plain.count("inner"), 1u);
}

TEST_F(SearchTest, MasksSelectNamesWithoutCase) {
  Dir("m");
  for (const char* n : {"a.txt", "B.TXT", "c.dat", "README", "ab.txt"})
    File(std::string("m/") + n, 0);
  auto txt = ByName(List("D:\\m\\*.TXT", 39));
  EXPECT_EQ(txt.size(), 3u);
  EXPECT_EQ(txt.count("a.txt"), 1u);
  // `?` stands for exactly one character: a.txt and B.TXT match, ab.txt does not.
  auto one = ByName(List("D:\\m\\?.txt", 39));
  EXPECT_EQ(one.size(), 2u);
  EXPECT_EQ(one.count("ab.txt"), 0u);
  int end = 0;
  EXPECT_TRUE(List("D:\\m\\*.none", 39, &end).empty());
  // A mask that matches nothing ends with 18, the same result as a listing that has run out.
  EXPECT_EQ(end, 18);
}

TEST_F(SearchTest, LinksAreNeverFollowedIntoDirectories) {
  Dir("t/real");
  Write("t/real/target.txt", "linked\n");
  // Apart from alias.txt, these links lead to themselves, round in a circle, to a directory or
  // nowhere, so none of them ends at a regular file.
  Link("t/self", "self");
  Link("t/ping", "pong");
  Link("t/pong", "ping");
  Link("t/up", "..");
  Link("t/realdir", "real");
  Link("t/alias.txt", "real/target.txt");
  Link("t/dangling", "nowhere");
  auto names = ByName(List("D:\\t\\*.*", 54));
  EXPECT_EQ(names.size(), 4u);  // ".", "..", real, alias.txt
  ASSERT_EQ(names.count("alias.txt"), 1u);
  EXPECT_EQ(names["alias.txt"].attr, kAttrArchive);
  // The size is that of the target, "linked" and its newline, not the length of the link's own
  // text.
  EXPECT_EQ(names["alias.txt"].size, 7);
  EXPECT_EQ(Read("D:\\t\\alias.txt"), "linked");
  for (const char* n : {"self", "ping", "pong", "up", "realdir", "dangling"}) {
    EXPECT_EQ(names.count(n), 0u) << n;
  }
}

TEST_F(SearchTest, ListingAndOpeningExactNamesNeverUseTheCaseFallback) {
  Dir("Fast/Inner");
  Write("Fast/Inner/Name.Txt", "x\n");
  auto listing = List("D:\\Fast\\Inner\\*.*", 54);
  EXPECT_EQ(listing.size(), 3u);
  EXPECT_EQ(Read("D:\\Fast\\Inner\\Name.Txt"), "x");
  // This must be checked before the upper-case read below, which needs the fallback and so fills
  // the cache.
  EXPECT_TRUE(HostOf(*tm.machine).name_cache.empty());
  EXPECT_EQ(Read("D:\\FAST\\INNER\\NAME.TXT"), "x");
  EXPECT_FALSE(HostOf(*tm.machine).name_cache.empty());
}

TEST_F(SearchTest, SizesAre64Bit) {
  Dir("big");
  int fd = open(Host("big/sparse.bin").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  // 3 << 30 is 3221225472, past the signed 32-bit limit of 2147483647. Extending the file by
  // ftruncate gives it that size without writing the data.
  ASSERT_EQ(ftruncate(fd, int64_t{3} << 30), 0);
  close(fd);
  auto names = ByName(List("D:\\big\\*.*", 39));
  EXPECT_EQ(names["sparse.bin"].size, int64_t{3} << 30);
}

TEST_F(SearchTest, TimeStampIsTheModificationTimePackedAsDosPacksIt) {
  Dir("when/dir");
  File("when/f.txt", 0);
  std::tm local{};
  local.tm_year = 2021 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 4;
  local.tm_hour = 5;
  local.tm_min = 6;
  local.tm_sec = 9;
  // -1 lets mktime work out whether daylight saving applies on that date, so the hour stays 5 in
  // local time in any zone.
  local.tm_isdst = -1;
  timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Host("when/f.txt").c_str(), times, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, Host("when/dir").c_str(), times, 0), 0);
  // The high half holds years since 1980, month and day; the low half holds hour, minute and
  // seconds halved. The 9 seconds set above become 4, and tm_mon 2, counted from 0, becomes month
  // 3.
  constexpr uint32_t kPacked =
      uint32_t{(2021 - 1980) << 9 | 3 << 5 | 4} << 16 | (5 << 11 | 6 << 5 | 4);
  SearchEntry e;
  FindFirst("D:\\when\\*.*", 54, e);
  int seen = 0;
  for (; SearchResult() == 0; FindNext(e)) {
    if (e.name == "f.txt" || e.name == "dir") {
      EXPECT_EQ(e.PackedTime(), kPacked) << e.name.Str();
      ++seen;
    }
  }
  // Without this count the test would pass if neither name were listed.
  EXPECT_EQ(seen, 2);
}

// A pattern fills at most 255 characters: one that fits is searched, one past it is refused.
TEST_F(SearchTest, APatternOfUpTo255CharactersIsSearched) {
  struct Case {
    int dir_length;  // "D:\" + dir + "\*.*"
    int end;
    size_t found;
  } cases[] = {{247, 18, 3}, {248, 18, 3}, {249, 3, 0}};
  for (const Case& c : cases) {
    // The fixed parts take 3 + 4 characters, so lengths 247, 248 and 249 give patterns of 254, 255
    // and 256. The longest name is still a valid Linux file name, so the directory exists and only
    // the pattern is refused.
    std::string dir(static_cast<size_t>(c.dir_length), 'd');
    File(dir + "/f", 1);
    std::string pattern = "D:\\" + dir + "\\*.*";
    SCOPED_TRACE(pattern.size());
    int end = 0;
    EXPECT_EQ(List(pattern, 54, &end).size(), c.found);  // ".", ".." and f
    EXPECT_EQ(end, c.end);
  }
}

TEST_F(SearchTest, FailuresGiveTheirDosCode) {
  Dir("e");
  File("e/file.txt", 0);
  struct Case {
    std::string pattern;
    int code;
  } cases[] = {
      {"D:\\missing\\*.*", 3},
      {"D:\\e\\missing\\*.*", 3},
      {"D:\\e\\file.txt\\*.*", 3},
      {"Q:\\*.*", 3},
      {"D:\\" + std::string(260, 'x') + "\\*.*", 3},
      {"D:\\e\\nothing.*", 18},
  };
  // 3 means the part before the mask leads to no directory, also where it names a file or is too
  // long; 18 means the directory was there but nothing matched.
  for (const Case& c : cases) {
    int end = 0;
    EXPECT_TRUE(List(c.pattern, 54, &end).empty()) << c.pattern;
    EXPECT_EQ(end, c.code) << c.pattern;
  }
  SearchEntry e;
  FindFirst("D:\\missing\\*.*", 54, e);
  // With no listing to continue, FindNext replaces the 3 with 18, so a caller must read
  // FindFirst's result before stepping on.
  FindNext(e);
  EXPECT_EQ(SearchResult(), 18);
}

TEST_F(SearchTest, AFindFaultFailsTheListingOnceAndThenItGoesOn) {
  Dir("F/one");
  Dir("F/two");
  // The last two numbers are how many steps pass first and how often the fault then strikes: F
  // fails at once, G at its third step, each one time. The lower-case `f` also matches the
  // directory F.
  ASSERT_TRUE(tm.machine->faults.Parse("find:f:152:0:1,find:G:161:2:1"));
  int end = 0;
  EXPECT_TRUE(List("D:\\F\\*.*", 54, &end).empty());
  EXPECT_EQ(end, 152);
  EXPECT_EQ(List("D:\\F\\*.*", 54).size(), 4u);

  Dir("G/one");
  SearchEntry e;
  FindFirst("D:\\G\\*.*", 54, e);  // "."
  EXPECT_EQ(SearchResult(), 0);
  FindNext(e);  // ".."
  EXPECT_EQ(SearchResult(), 0);
  // The third step fails but uses up no entry: the next call returns "one", which would otherwise
  // have been lost.
  FindNext(e);
  EXPECT_EQ(SearchResult(), 161);
  FindNext(e);
  EXPECT_EQ(SearchResult(), 0);
  EXPECT_EQ(e.name, "one");
  FindNext(e);
  EXPECT_EQ(SearchResult(), 18);
}

TEST_F(SearchTest, ADirectoryThatVanishesWhileListedEndsTheListing) {
  Dir("gone");
  for (int i = 0; i < 2000; ++i) File("gone/file" + std::to_string(i), 0);
  SearchEntry e;
  FindFirst("D:\\gone\\*.*", 39, e);
  ASSERT_EQ(SearchResult(), 0);
  std::filesystem::remove_all(Host("gone"));
  int steps = 0;
  // Entries read before the removal may still be returned, so the number of steps isn't fixed. The
  // bound lies well above the 2000 files and only catches a listing that never ends.
  while (SearchResult() == 0 && steps < 5000) {
    FindNext(e);
    ++steps;
  }
  EXPECT_LT(steps, 5000);
  EXPECT_EQ(SearchResult(), 18);
  // Its name no longer leads anywhere.
  FindFirst("D:\\gone\\*.*", 39, e);
  EXPECT_EQ(SearchResult(), 3);
}

}  // namespace
}  // namespace vorn
