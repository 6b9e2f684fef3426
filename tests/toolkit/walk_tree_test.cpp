// The tree walker on real temporary trees mapped to drive D: counts, masks with and without
// recursion, the progress line of both modes, Esc and other keys, the 64-bit byte-total limit
// with its continuation, and a tree as deep as 255-character paths allow.
#include "engine/toolkit/walk_tree.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/dos/console.h"
#include "engine/dos/search.h"
#include "engine/testing/temp_dir.h"
#include "engine/testing/test_machine.h"

namespace vorn {
namespace {

constexpr int64_t kLimit = std::numeric_limits<int64_t>::max();
const char* const kEscMessage = "User Interrupt. Esc Pressed...";

class WalkTest : public testing::Test {
 protected:
  WalkTest() { tm_.machine->drives['D' - 'A'] = tree_.Root(); }

  uint8_t Walk(const char* path, int mode, bool recurse) {
    return WalkTree(path, files_, dirs_, bytes_, mode, recurse);
  }
  void ResetCounts() {
    files_ = dirs_ = 0;
    bytes_ = 0;
  }

  // How often the interrupt message is on the screen or scrolled off it.
  int EscMessages() {
    int count = 0;
    for (int r = 1; r <= tm_.screen().Rows(); ++r) {
      if (tm_.RowText(r).find(kEscMessage) != std::string::npos) ++count;
    }
    for (const std::string& line : tm_.ScrolledOff()) {
      if (line.find(kEscMessage) != std::string::npos) ++count;
    }
    return count;
  }

  TempDir tree_;
  TestMachine tm_;
  MachineScope scope_{*tm_.machine};
  uint32_t files_ = 0;
  uint32_t dirs_ = 0;
  int64_t bytes_ = 0;
};

// Files: a.txt 0, b.TXT 100, c.dat 5000, .hidden 7; Sub1: d.txt 1, e.bin 2; Sub1\Deep: f.txt 3;
// sub2 empty; the directory Docs.TXT: g.txt 11.
class MixedTreeTest : public WalkTest {
 protected:
  MixedTreeTest() {
    tree_.File("a.txt", 0);
    tree_.File("b.TXT", 100);
    tree_.File("c.dat", 5000);
    tree_.File(".hidden", 7);
    tree_.File("Sub1/d.txt", 1);
    tree_.File("Sub1/e.bin", 2);
    tree_.File("Sub1/Deep/f.txt", 3);
    tree_.Dir("sub2");
    tree_.File("Docs.TXT/g.txt", 11);
  }
};

TEST_F(MixedTreeTest, Counts) {
  struct Case {
    const char* path;
    bool recurse;
    int result;
    uint32_t files;
    uint32_t dirs;
    int64_t bytes;
  };
  const Case cases[] = {
      {"D:\\", true, 0, 8, 4, 5124},
      {"D:\\*.*", true, 0, 8, 4, 5124},
      {"d:", true, 0, 8, 4, 5124},
      {"D:\\", false, 0, 4, 3, 5107},
      {"D:\\*.TXT", false, 0, 2, 1, 100},  // the directory Docs.TXT matches too
      {"D:\\*.TXT", true, 1, 0, 0, 0},
      {"D:\\SUB1", false, 0, 0, 1, 0},  // the entry of the directory itself
      {"D:\\SUB1", true, 1, 0, 0, 0},
      {"D:\\Sub1\\", true, 0, 3, 1, 6},
      {"D:\\sub1\\*.*", false, 0, 2, 1, 3},
      {"D:\\Sub1\\Deep\\f.txt", false, 0, 1, 0, 3},
      {"D:\\nothere\\", true, 0, 0, 0, 0},
      {"D:\\*.xyz", false, 0, 0, 0, 0},
      {"E:\\", true, 0, 0, 0, 0},  // an unmapped drive
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path << (c.recurse ? " recursive" : ""));
    ResetCounts();
    EXPECT_EQ(Walk(c.path, 0, c.recurse), c.result);
    EXPECT_EQ(files_, c.files);
    EXPECT_EQ(dirs_, c.dirs);
    EXPECT_EQ(bytes_, c.bytes);
  }
}

TEST_F(MixedTreeTest, AddsToWhatTheCallerPassesIn) {
  files_ = 10;
  dirs_ = 20;
  bytes_ = 30;
  EXPECT_EQ(Walk("D:\\", 0, true), 0);
  EXPECT_EQ(files_, 18u);
  EXPECT_EQ(dirs_, 24u);
  EXPECT_EQ(bytes_, 5154);
}

TEST_F(MixedTreeTest, RefusedWalkShowsNothing) {
  SetWindow(3, 13, 79, 14);
  EXPECT_EQ(Walk("D:\\*.TXT", 2, true), 1);
  EXPECT_EQ(tm_.RowText(13), std::string(80, ' '));
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(tm_.keyboard.polls, 0u);
}

// D:\ holds only A, A only B, B the files f1, f2 and f3 of 10 bytes each; so the order of the
// polls is known: 0 A, 1 A\., 2 A\.., 3 A\B, 4 B\., 5 B\.., 6 to 8 the files.
class ChainTreeTest : public WalkTest {
 protected:
  ChainTreeTest() {
    for (const char* name : {"A/B/f1", "A/B/f2", "A/B/f3"}) tree_.File(name, 10);
    SetWindow(3, 13, 79, 14);
    WriteText(std::string(77, 'X'));  // the first row full, the cursor wraps to the second
    MoveCursor(1, 1);
  }

  // The window's first row as the progress line shows it; '?' in `path` matches any character.
  testing::AssertionResult ProgressLineIs(const std::string& path, const std::string& counts) {
    std::string want = path + std::string(55 - path.size(), ' ') + "Files/Dirs: " + counts + " ";
    std::string got = tm_.RowText(13).substr(2, 77);
    for (size_t i = 0; i < want.size(); ++i) {
      if (want[i] != got[i] && !(want[i] == '?' && i < path.size())) {
        return testing::AssertionFailure() << "window row 1 is \"" << got << "\"";
      }
    }
    return testing::AssertionSuccess();
  }
};

TEST_F(ChainTreeTest, ProgressLinesAndEsc) {
  struct Case {
    int mode;
    int esc_poll;      // -1: no key
    const char* path;  // the last progress line shown; nullptr: none
    const char* counts;
    uint32_t files;
    uint32_t dirs;
  };
  const Case cases[] = {
      {2, 0, "D:\\A", "    0   0", 0, 0},
      {2, 1, "D:\\A\\.", "    0   1", 0, 1},
      {2, 2, "D:\\A\\..", "    0   1", 0, 1},
      {2, 3, "D:\\A\\B", "    0   1", 0, 1},
      {2, 4, "D:\\A\\B\\.", "    0   2", 0, 2},
      {2, 7, "D:\\A\\B\\f?", "    1   2", 1, 2},
      {2, -1, "D:\\A\\B\\f?", "    2   2", 3, 2},
      {1, 1, "D:\\A", "    0   0", 0, 1},
      {1, 4, "D:\\A\\B", "    0   1", 0, 2},
      {1, -1, "D:\\A\\B", "    0   1", 3, 2},
      {0, 4, nullptr, nullptr, 0, 2},
      {3, 7, nullptr, nullptr, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " Esc at poll " << c.esc_poll);
    ResetCounts();
    tm_.keyboard.polls = 0;
    tm_.keyboard.keys.clear();
    if (c.esc_poll >= 0) {
      tm_.KeyAfterPolls(27, static_cast<uint32_t>(c.esc_poll));
      tm_.Keys("z");  // read by any poll after the one that met Esc
    }
    SetWindow(3, 13, 79, 14);
    WriteText(std::string(77, 'X'));  // the first row full, the cursor wraps to the second
    ClearToLineEnd();
    MoveCursor(1, 1);

    EXPECT_EQ(Walk("D:\\", c.mode, true), c.esc_poll >= 0 ? 1 : 0);
    EXPECT_EQ(files_, c.files);
    EXPECT_EQ(dirs_, c.dirs);
    EXPECT_EQ(bytes_, int64_t{10} * c.files);
    if (c.path) {
      EXPECT_TRUE(ProgressLineIs(c.path, c.counts));
    } else {
      EXPECT_EQ(tm_.RowText(13).substr(2, 77), std::string(77, 'X'));
    }
    std::string second_row = tm_.RowText(14).substr(2, 77);
    if (c.esc_poll >= 0) {
      EXPECT_EQ(second_row, kEscMessage + std::string(77 - 30, ' '));
      EXPECT_EQ(EscMessages(), 1);
      // No entry is looked at after the one where Esc was read.
      EXPECT_EQ(tm_.keyboard.keys.size(), 1u);
    } else {
      EXPECT_EQ(second_row, std::string(77, ' '));
      EXPECT_EQ(tm_.keyboard.polls, 9u);
    }
    EXPECT_EQ(tm_.screen().WindowLeft(), 3);
    EXPECT_EQ(tm_.screen().WindowBottom(), 14);
  }
}

TEST_F(ChainTreeTest, CountsShownAreThoseBeforeTheEntry) {
  files_ = 12;
  dirs_ = 3;
  EXPECT_EQ(Walk("D:\\A\\", 1, true), 0);
  EXPECT_TRUE(ProgressLineIs("D:\\A\\B", "   12   3"));
  EXPECT_EQ(files_, 15u);
  EXPECT_EQ(dirs_, 4u);
}

// Counts wider than their fields stand a blank apart and move the counter block left so that it
// ends on the column before the window's last one; the path gives way to it, and the line never
// wraps to the next row.
TEST_F(ChainTreeTest, WideCountsStayOnTheirRow) {
  const std::string long_dir(52, 'L');  // "D:\" and it, then "\B": a path of 57 characters
  tree_.Dir(long_dir + "/B");
  struct Case {
    const char* dir;
    uint32_t files;
    uint32_t dirs;
    int column;  // where "Files/Dirs: " starts, in the window
    const char* counts;
  };
  const Case cases[] = {
      {"A", 99999, 9999, 56, "999999999"},
      {"A", 100000, 9999, 54, "100000 9999"},
      {"A", 99999, 10000, 54, "99999 10000"},
      {"A", 123456, 54321, 53, "123456 54321"},
      {"A", 4294967295u, 4294967295u, 44, "4294967295 4294967295"},
      {long_dir.c_str(), 99999, 9999, 56, "999999999"},
      {long_dir.c_str(), 1000000, 100000, 51, "1000000 100000"},
  };
  for (const Case& c : cases) {
    std::string path = std::string("D:\\") + c.dir + "\\B";
    SCOPED_TRACE(testing::Message() << path << " " << c.files << " " << c.dirs);
    files_ = c.files;
    dirs_ = c.dirs;
    SetWindow(3, 13, 79, 14);
    EXPECT_EQ(Walk((std::string("D:\\") + c.dir + "\\").c_str(), 1, true), 0);
    std::string want = path.substr(0, c.column - 1);
    want.resize(77, ' ');
    std::string block = std::string("Files/Dirs: ") + c.counts;
    want.replace(c.column - 1, block.size(), block);
    EXPECT_EQ(tm_.RowText(13).substr(2, 77), want);
    EXPECT_EQ(tm_.RowText(14).substr(2, 77), std::string(77, ' '));
    EXPECT_EQ(CursorRow(), 1);
    EXPECT_EQ(CursorColumn(), 77);
  }
}

TEST_F(ChainTreeTest, OtherKeysAreSwallowedWithAPause) {
  struct Case {
    std::string keys;
    uint64_t pause_ms;
    int result;
    uint32_t files;
    uint32_t dirs;
  };
  const Case cases[] = {
      {"x", 99, 0, 3, 2},
      {"xy", 198, 0, 3, 2},
      {std::string("\0H", 2), 198, 0, 3, 2},    // Up: 0, then its scan code at the next entry
      {std::string("\0\x1b", 2), 99, 1, 0, 1},  // a scan code of 27 is read as Esc
      {"\r", 99, 0, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "keys of length " << c.keys.size() << ": "
                                    << int{static_cast<uint8_t>(c.keys.back())});
    ResetCounts();
    tm_.Keys(c.keys);
    uint64_t start_ms = tm_.clock.ElapsedMs();
    EXPECT_EQ(Walk("D:\\", 0, true), c.result);
    EXPECT_EQ(tm_.clock.ElapsedMs() - start_ms, c.pause_ms);
    EXPECT_TRUE(tm_.keyboard.keys.empty());
    EXPECT_EQ(files_, c.files);
    EXPECT_EQ(dirs_, c.dirs);
  }
}

struct LimitCase {
  const char* path;
  int64_t bytes_in;
  int result;
  int64_t bytes_out;
  uint32_t files;
};

// The byte total is 64-bit: trees past 2 GiB and 4 GiB are totalled, and only a total that would
// pass the largest 64-bit value stops the walk (a caller's total near it, as the walker adds to
// what it is given).
TEST_F(WalkTest, ByteTotalLimit) {
  constexpr int64_t k2GiB = int64_t{1} << 31, k5GiB = int64_t{5} << 30;
  tree_.File("exact/big", 2147483647, true);
  tree_.File("pair/big", 2147483547, true);
  tree_.File("pair/small", 100);
  tree_.File("hundred/small", 100);
  tree_.File("empty/zero", 0);
  tree_.File("two_gib/big", k2GiB, true);
  tree_.File("five_gib/big", k5GiB, true);
  tree_.File("past_4_gib/a", k2GiB, true);
  tree_.File("past_4_gib/b", k2GiB, true);
  tree_.File("past_4_gib/c/d", 3, true);
  const LimitCase cases[] = {
      {"D:\\exact\\", 0, 0, 2147483647, 1},
      {"D:\\two_gib\\", 0, 0, k2GiB, 1},
      {"D:\\five_gib\\", 0, 0, k5GiB, 1},
      {"D:\\past_4_gib\\", 0, 0, 2 * k2GiB + 3, 3},
      {"D:\\exact\\", kLimit - 2147483647, 0, kLimit, 1},
      {"D:\\exact\\", kLimit - 2147483646, 1, kLimit - 2147483646, 1},
      {"D:\\pair\\", kLimit - 2147483647, 0, kLimit, 2},
      {"D:\\hundred\\", kLimit - 100, 0, kLimit, 1},
      {"D:\\hundred\\", kLimit - 99, 1, kLimit - 99, 1},
      {"D:\\empty\\", kLimit, 0, kLimit, 1},
      {"D:\\five_gib\\", kLimit - k5GiB + 1, 1, kLimit - k5GiB + 1, 1},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path << " from " << c.bytes_in);
    ResetCounts();
    bytes_ = c.bytes_in;
    EXPECT_EQ(Walk(c.path, 0, true), c.result);
    EXPECT_EQ(bytes_, c.bytes_out);
    EXPECT_EQ(files_, c.files);
  }
}

// A total from which a 3 GiB file no longer fits, but a few bytes more still do.
constexpr int64_t kHugeFile = int64_t{3} << 30;
constexpr int64_t kNearTheLimit = kLimit - kHugeFile + 1;

TEST_F(WalkTest, OverflowGoesOnThroughTheFilesOfItsDirectory) {
  tree_.File("outer/cont/huge", kHugeFile, true);
  tree_.File("outer/cont/s1", 1);
  tree_.File("outer/cont/s2", 2);
  tree_.File("outer/cont/s4", 4);
  bytes_ = kNearTheLimit;
  EXPECT_EQ(Walk("D:\\outer\\", 0, true), 1);
  EXPECT_EQ(files_, 4u);
  EXPECT_EQ(dirs_, 1u);
  EXPECT_EQ(bytes_, kNearTheLimit + 7);
}

// Each directory mK holds hK (3 GiB, over the limit from the total given), the directory sK
// with two files of 1 byte, and tK (1 byte), made in every order and under different names, so
// that the directories together show the cases whatever order the search returns names in.
// What the walk finds follows from that order alone.
TEST_F(WalkTest, OverflowStopsAtTheNextSubdirectory) {
  struct Outcome {
    uint32_t files;
    int64_t bytes;  // added to the total given
  };
  // By the order of h, s and t: after h overflows, t is still counted and added, and s is
  // counted but not entered, and the level returns at it.
  const std::map<std::string, Outcome> by_order = {
      {"hst", {1, 0}}, {"hts", {2, 1}}, {"sht", {4, 3}},
      {"sth", {4, 3}}, {"ths", {2, 1}}, {"tsh", {4, 3}},
  };
  const char* const made_in[] = {"hst", "hts", "sht", "sth", "ths", "tsh"};
  for (int k = 0; k < 12; ++k) {
    std::string dir = "m" + std::to_string(k) + "/";
    for (const char* role = made_in[k % 6]; *role; ++role) {
      std::string name = dir + *role + std::to_string(k * 37);
      if (*role == 'h') tree_.File(name, kHugeFile, true);
      if (*role == 's') {
        tree_.File(name + "/a", 1);
        tree_.File(name + "/b", 1);
      }
      if (*role == 't') tree_.File(name, 1);
    }
  }
  for (int k = 0; k < 12; ++k) {
    std::string path = "D:\\m" + std::to_string(k) + "\\";
    std::string order;
    SearchEntry entry;
    for (FindFirst(path + "*.*", 54, entry); SearchResult() == 0; FindNext(entry)) {
      if (!(entry.name == ".") && !(entry.name == "..")) order += static_cast<char>(entry.name[0]);
    }
    SCOPED_TRACE(path + " listed in the order " + order);
    ASSERT_EQ(by_order.count(order), 1u);
    ResetCounts();
    bytes_ = kNearTheLimit;
    EXPECT_EQ(Walk(path.c_str(), 0, true), 1);
    EXPECT_EQ(dirs_, 1u);
    EXPECT_EQ(files_, by_order.at(order).files);
    EXPECT_EQ(bytes_, kNearTheLimit + by_order.at(order).bytes);
  }
}

std::string Chain(int levels) {
  std::string path;
  for (int i = 0; i < levels; ++i) path += "d/";
  return path;
}

// "D:\" and 124 levels of "d\" make a 251-character directory whose search pattern, with
// "*.*", takes 254 characters: the deepest a walk can list.
TEST_F(WalkTest, DeepTreeUpToThePathLimit) {
  tree_.File(Chain(124) + "f", 1);
  SetWindow(3, 13, 79, 14);
  EXPECT_EQ(Walk("D:\\", 2, true), 0);
  EXPECT_EQ(dirs_, 124u);
  EXPECT_EQ(files_, 1u);
  EXPECT_EQ(bytes_, 1);
}

TEST_F(WalkTest, DirectoryTooDeepToSearchStopsTheWalk) {
  struct Case {
    const char* last_dir;
    int result;
    uint32_t files;
    uint32_t dirs = 124;
  };
  // Below 123 levels of "d\" (249 characters with "E:\"): "x\" leaves a 254-character
  // pattern, "xx\" a 255-character one that still fits, "xxx\" one that does not, and the
  // path of "xxxxxxx" with its "\" does not fit either. A directory "*.*" whose path fills
  // 255 characters would, cut, be its own parent again.
  const Case cases[] = {
      {"x", 0, 1}, {"xx", 0, 1}, {"xxx", 1, 0}, {"xxxxxxx", 1, 0}, {"ab/*.*", 1, 0, 125}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last_dir);
    TempDir tree;
    tree.File(Chain(123) + c.last_dir + "/f", 1);
    tm_.machine->drives['E' - 'A'] = tree.Root();
    ResetCounts();
    EXPECT_EQ(Walk("E:\\", 1, true), c.result);
    EXPECT_EQ(dirs_, c.dirs);
    EXPECT_EQ(files_, c.files);
  }
}

}  // namespace
}  // namespace vorn
