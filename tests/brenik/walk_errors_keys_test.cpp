// The walk order, the Local Tree lines, I/O errors through fault rules, and the run keys.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/host/host_state.h"
#include "engine/host/search/listing_pool.h"
#include "tests/brenik/brenik_fixture.h"

namespace vorn {
namespace {

class Walk : public BrenikTest {
 protected:
  // A holds A; S holds B and U; U holds C. With a suffix, each file name gets it.
  void MakeTree(const std::string& suffix = "") {
    MakeDir("S/U");
    MakeFile("A" + suffix, 10);
    MakeFile("S/B" + suffix, 10);
    MakeFile("S/U/C" + suffix, 10);
  }
  int TonesOf(uint16_t hz, uint64_t length_ms) const {
    int n = 0;
    for (const Tone& t : tm_->Tones()) n += t.hz == hz && t.length_ms == length_ms;
    return n;
  }
};

TEST_F(Walk, PostOrderWithLocalTreeAndProtocol) {
  MakeTree();
  Start();
  ASSERT_EQ(Run({"D:\\", "/d", "/f"}), 0);
  EXPECT_EQ(Text(Credits(), 4, 5, 1), "C");
  EXPECT_EQ(Text(Credits(), 4, 6, 1), "B");
  EXPECT_EQ(Text(Credits(), 4, 7, 1), "A");
  EXPECT_EQ(Text(Credits(), 28, 18, 6), "\\S\\U\\ ");
  EXPECT_EQ(Text(Credits(), 28, 19, 4), "\\S\\ ");
  EXPECT_EQ(Text(Credits(), 28, 20, 2), "\\ ");
  EXPECT_EQ(Credits().At(28, 18).attr, 29);
  std::vector<std::string> lines = ProtocolLines();
  std::vector<std::string> body(lines.begin() + 3, lines.begin() + 9);
  EXPECT_EQ(body, (std::vector<std::string>{"* SubDirectory: \\S\\U\\", "           C   O.K.",
                                            "* SubDirectory: \\S\\", "           B   O.K.",
                                            "* SubDirectory: \\", "           A   O.K."}));
  EXPECT_EQ(TonesOf(1000, 3), 2);  // a tick after each subdirectory
}

TEST_F(Walk, LongMaskTestsTheFilesItNamesInEveryDirectory) {
  MakeDir("S");
  MakeFile("quarterly-report-1.dat", 10);
  MakeFile("S/quarterly-report-2.dat", 10);
  MakeFile("quarterly-re", 10);
  Start();
  ASSERT_EQ(Run({"D:\\quarterly-report*.dat", "/d"}), 0);
  EXPECT_EQ(Text(Credits(), 4, 5, 18), "quarterly-report-2");
  EXPECT_EQ(Text(Credits(), 4, 6, 18), "quarterly-report-1");
  EXPECT_EQ(Text(Credits(), 3, 7, 28), "2 file(s) found to test. Don");
}

TEST_F(Walk, OpenFailingWithAccessDenied) {
  MakeFile("A", 100);
  Start();
  tm_->machine->faults.Parse("open:A:5");
  ASSERT_EQ(Run({"D:\\", "/f"}), 0);
  const Screen& s = Credits();
  EXPECT_EQ(Text(s, 41, 5, 35), "Error 5: Access Denied (?read-only)");
  EXPECT_EQ(s.At(41, 5).attr, 0x1C);
  EXPECT_EQ(Text(s, 39, 5, 2), "  ");
  EXPECT_EQ(Text(s, 76, 5, 3), "   ");
  EXPECT_EQ(Text(s, 18, 18, 4), "   0");
  EXPECT_EQ(Text(s, 18, 19, 4), "   1");
  EXPECT_EQ(Text(s, 27, 3, 9), "         ");  // totals untouched
  ASSERT_EQ(TonesOf(99, 9), 1);
  EXPECT_EQ(ProtocolLines().at(3), "           A  Error 5:  Access Denied (?read-only)");
  EXPECT_EQ(FinalLines().at(2), " Tested 1 files. Error files: 1");
}

TEST_F(Walk, ReadFailingAfterTwoBlocks) {
  MakeFile("A", 204800);
  Start(25, 200);
  tm_->machine->faults.Parse("read:A:154:2");
  ASSERT_EQ(Run({"D:\\", "/f"}), 0);
  const Screen& s = Credits();
  EXPECT_EQ(Text(s, 39, 5, 2), "  ");  // no time, no rate, no result
  EXPECT_EQ(Text(s, 41, 5, 38), "Error 154: CRC failed                 ");
  EXPECT_EQ(Text(s, 27, 3, 9), "   131070");
  EXPECT_EQ(Text(s, 18, 19, 4), "   1");
  EXPECT_EQ(TonesOf(99, 9), 1);
  EXPECT_EQ(ProtocolLines().at(3), "           A  Error 154:  CRC failed");
}

TEST_F(Walk, UnknownCodeIsUnexpected) {
  MakeFile("A", 1);
  Start();
  tm_->machine->faults.Parse("open:A:31");
  ASSERT_EQ(Run({"D:\\"}), 0);
  EXPECT_EQ(Text(Credits(), 41, 5, 28), "Error 31: - Unexpected error");
}

// A mask other than *.* keeps the pre-scan out of the tree, so the fault rules meet the walk.
TEST_F(Walk, ListingFailureDialogEscGivesUpSubdirectories) {
  MakeTree(".D");
  Start();
  tm_->machine->faults.Parse("find:S:152");
  tm_->Keys("\x1b");
  ASSERT_EQ(Run({"D:\\*.D", "/d"}), 0);
  ASSERT_EQ(keys_->shots.size(), 2u);
  const Screen& dialog = keys_->shots[0];
  EXPECT_EQ(dialog.At(13, 9).ch, 201);
  EXPECT_EQ(Text(dialog, 15, 9, 15), " Read Error 152");
  EXPECT_EQ(Text(dialog, 15, 10, 49), "  Press [Esc] to Abort. Any other key to Retry...");
  EXPECT_EQ(dialog.At(16, 10).attr, 78);
  EXPECT_EQ(TonesOf(750, 500), 1);
  EXPECT_EQ(Text(Credits(), 4, 5, 3), "A.D");
  EXPECT_EQ(Text(Credits(), 3, 6, 30), "1 file(s) found to test. Done.");
  EXPECT_EQ(Text(Credits(), 28, 18, 4), "\\S\\ ");
}

TEST_F(Walk, ListingRetrySucceeds) {
  MakeTree(".D");
  Start();
  tm_->machine->faults.Parse("find:S:152:0:1");
  tm_->Keys("r");
  ASSERT_EQ(Run({"D:\\*.D", "/d"}), 0);
  EXPECT_EQ(keys_->shots.size(), 2u);
  EXPECT_EQ(Text(Credits(), 3, 8, 30), "3 file(s) found to test. Done.");
}

TEST_F(Walk, FailingListingStepEndsTheListingWithoutDialog) {
  MakeTree(".D");
  Start();
  tm_->machine->faults.Parse("find:S:152:1");
  ASSERT_EQ(Run({"D:\\*.D", "/d"}), 0);
  EXPECT_EQ(keys_->shots.size(), 1u);
  EXPECT_EQ(Text(Credits(), 3, 6, 30), "1 file(s) found to test. Done.");
}

TEST_F(Walk, MissingStartDirectoryWithSubdirsShowsPathNotFound) {
  Start();
  tm_->Keys("\x1b");
  ASSERT_EQ(Run({"D:\\NONE\\", "/d"}), 0);
  ASSERT_EQ(keys_->shots.size(), 2u);
  EXPECT_EQ(Text(keys_->shots[0], 15, 9, 13), " Read Error 3");
}

// The relative path of directory_K is "directory_1\...\directory_K\". Below D:\ the listing
// pattern of directory_20 has 257 characters: too long for DOS, so the search gives 3 and the
// read error dialog comes up, as for any directory that cannot be listed. Cut to 255 it would
// name another directory, and the file d in it would be tested as one of directory_21's.
std::string DeepPath(int levels) {
  std::string path;
  for (int k = 1; k <= levels; ++k) path += "directory_" + std::to_string(k) + "\\";
  return path;
}

TEST_F(Walk, ADirectoryTooDeepForItsPathBringsUpTheReadErrorDialog) {
  std::string host = DeepPath(40);
  std::replace(host.begin(), host.end(), '\\', '/');
  MakeFile(host + "f.txt", 10);
  std::string twenty = DeepPath(20);
  std::replace(twenty.begin(), twenty.end(), '\\', '/');
  MakeFile(twenty + "d", 10);
  MakeFile("top.txt", 10);
  ASSERT_EQ(("D:\\" + DeepPath(20) + "*.*").size(), 257u);
  for (bool seen : {true, false}) {
    SCOPED_TRACE(seen ? "screen seen" : "screen unseen");
    Start();
    tm_->SetScreenSeen(seen);
    tm_->KeyAfterPolls('r', 1000000);  // never seen by a poll: the dialog's, to retry
    tm_->KeyAfterPolls(27, 1000000);   // and then to give up
    ASSERT_EQ(Run({"D:\\", "/d", "/f"}), 0);
    EXPECT_EQ(TonesOf(750, 500), 2);
    ASSERT_EQ(keys_->shots.size(), seen ? 3u : 2u);
    for (int i : {0, 1}) EXPECT_EQ(Text(keys_->shots[i], 15, 9, 13), " Read Error 3");
    const std::string aside = "! cannot list D:\\" + DeepPath(20) + ": Path Not Found (error 3)";
    std::vector<std::string> asides;
    if (!seen) asides = {aside, aside};
    EXPECT_EQ(tm_->Asides(), asides);
    std::vector<std::string> want = {"The Vorn Brenik v1.08f... Error Listing...",
                                     "Test *.* in D:\\ directory and subdirectories", ""};
    for (int k = 20; k >= 0; --k) want.push_back("* SubDirectory: \\" + DeepPath(k));
    for (const char* line :
         {"     top.txt   O.K.", "", "- End Of Listing -", "Tested 1 files. Error files: 0"}) {
      want.push_back(line);
    }
    EXPECT_EQ(ProtocolLines(), want);
    EXPECT_EQ(FinalLines().at(2), " Tested 1 files. Error files: 0");
  }
}

// "Too many open files" injected on the listings of U, in the pre-scan (its first two) or in the
// run (two after the pre-scan's four): the directories the walk holds open give their handles
// back, the listing goes on, and the pre-scan's counts and the files tested are whole, with no
// dialog.
TEST_F(Walk, ListingsOutOfHandlesTakeThemBackFromTheWalk) {
  for (const char* faults : {"find:U:4:0:2", "find:U:4:4:2"}) {
    SCOPED_TRACE(faults);
    ClearData();
    MakeTree();
    Start();
    tm_->machine->search_threads = 0;
    ASSERT_TRUE(tm_->machine->faults.Parse(faults));
    ASSERT_EQ(Run({"D:\\", "/d"}), 0);
    EXPECT_EQ(keys_->shots.size(), 1u);
    EXPECT_EQ(TonesOf(750, 500), 0);
    EXPECT_EQ(Text(Credits(), 37, 1, 25), " Found: 3 Files, 2 Dirs; ");
    EXPECT_EQ(Text(Credits(), 4, 5, 1), "C");
    EXPECT_EQ(Text(Credits(), 3, 8, 30), "3 file(s) found to test. Done.");
  }
}

// The test walk enters every subdirectory as it meets its entry, as the pre-scan does: threads
// read its subdirectory listings ahead too (each directory once in the pre-scan and once in the
// test walk, the walk waiting for every one), and it shows and logs exactly what it shows and
// logs on one thread.
TEST_F(Walk, TheTestWalkReadsItsSubdirectoryListingsAhead) {
  MakeTree();
  temp_.AgeDirectories();  // settled: a listing read ahead of them may be used
  std::vector<uint8_t> screens[2];
  std::vector<std::string> protocols[2];
  uint64_t taken_ahead[2];
  for (int threads : {0, 3}) {
    Start();
    tm_->machine->search_threads = threads;
    SetAheadPatience(std::chrono::hours(1));
    EXPECT_EQ(Run({"D:\\", "/d", "/f"}), 0);
    SetAheadPatience(kDefaultAheadPatience);
    const Screen& s = Credits();
    screens[threads != 0].assign(s.Bytes(), s.Bytes() + Screen::kBytes);
    protocols[threads != 0] = ProtocolLines();
    taken_ahead[threads != 0] = HostOf(*tm_->machine).listings_taken_ahead;
  }
  EXPECT_EQ(taken_ahead[0], 0u);
  EXPECT_EQ(taken_ahead[1], 6u);  // the root, S and U, in the pre-scan and in the test walk
  EXPECT_TRUE(screens[1] == screens[0]);
  EXPECT_EQ(protocols[1], protocols[0]);
}

class Keys : public Walk {};

TEST_F(Keys, SpaceAbortsTheFileAndTheNextIsTested) {
  MakeFile("A", 204800);
  MakeFile("B", 204800);
  Start(25, 200);
  tm_->KeyAfterPolls(' ', 2);  // at the poll after the first block
  ASSERT_EQ(Run({"D:\\", "/f"}), 0);
  const Screen& s = Credits();
  EXPECT_EQ(Text(s, 39, 5, 8), " 0: 2. 0");
  EXPECT_EQ(Text(s, 68, 5, 7), " Abort!");
  EXPECT_EQ(s.At(69, 5).attr, 0x1B);
  EXPECT_EQ(Text(s, 68, 6, 6), "  O.K.");
  EXPECT_EQ(Text(s, 18, 18, 4), "   1");
  EXPECT_EQ(Text(s, 18, 20, 4), "   1");
  EXPECT_EQ(ProtocolLines().at(3).substr(13), " Abort!");
  EXPECT_EQ(FinalLines().at(2), " Tested 2 files. Error files: 0; Aborted: 1");
}

TEST_F(Keys, EscThenOtherKeyGoesOn) {
  MakeFile("A", 204800);
  Start();
  tm_->KeyAfterPolls(27, 1);
  tm_->Keys("x");
  ASSERT_EQ(Run({"D:\\"}), 0);
  ASSERT_EQ(keys_->shots.size(), 3u);
  const Screen& pause = keys_->shots[1];
  EXPECT_EQ(pause.At(8, 9).ch, 201);
  EXPECT_EQ(Text(pause, 10, 9, 7), " Pause ");
  EXPECT_EQ(Text(pause, 10, 10, 64),
            "Press Esc once more to Cancel testing. Any other key to Continue");
  EXPECT_EQ(Text(Credits(), 68, 5, 6), "  O.K.");
  EXPECT_EQ(Text(Credits(), 27, 3, 9), "   204800");
}

TEST_F(Keys, EscEscCancelsTheRun) {
  MakeDir("S");
  MakeFile("S/B", 10);
  MakeFile("A", 204800);
  MakeFile("Z", 204800);
  Start(25, 200);
  // Pre-scan polls: A, Z, S, and in S: ., .., B. Then S\B's blocks (2), after S\B (1), then
  // the first block of the root's first file.
  tm_->KeyAfterPolls(27, 9);
  tm_->Keys("\x1b");
  ASSERT_EQ(Run({"D:\\", "/d", "/f"}), 0);
  const Screen& s = Credits();
  EXPECT_EQ(Text(s, 4, 5, 1), "B");
  EXPECT_EQ(Text(s, 68, 6, 6), "  Esc!");
  EXPECT_EQ(s.At(70, 6).attr, 0x1B);
  EXPECT_EQ(Text(s, 39, 6, 8), "        ");
  EXPECT_EQ(Text(s, 27, 3, 9), "    65545");
  EXPECT_EQ(Text(s, 3, 7, 35), "Interrupted by User. Esc Pressed...");
  EXPECT_EQ(Text(s, 28, 19, 2), "\\ ");  // shown on the way back
  std::vector<std::string> lines = ProtocolLines();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[3], "* SubDirectory: \\S\\");
  EXPECT_EQ(lines[5], "* SubDirectory: \\");
  EXPECT_EQ(lines[6].substr(13), "  Esc!");
  EXPECT_EQ(lines[9], "Tested 2 files. Error files: 0  Interrupted by User. Esc Pressed...");
  EXPECT_EQ(FinalLines().at(2), " Tested 2 files. Error files: 0; Aborted: 1; Esc Pressed.");
}

}  // namespace
}  // namespace vorn
