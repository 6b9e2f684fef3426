// The tree walk with its listings read ahead by a pool of threads against the same walk on one
// thread, on random trees (deep, wide, one huge directory, many empty directories, links and
// special files, names of every kind, a byte total past its limit), with entries removed and
// added while the walk runs, with fault rules and with Esc: the same entries in the same order
// with the same progress line at each, the same counts, total and result. And a walk whose
// listings run out of file handles: reading ahead stops, the levels that wait give their
// directories back, and the walk is the same as one that had handles enough.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/dos/console.h"
#include "engine/dos/search.h"
#include "engine/host/host_state.h"
#include "engine/host/search/dir_change.h"
#include "engine/host/search/listing_pool.h"
#include "engine/testing/mount_namespace.h"
#include "engine/testing/temp_dir.h"
#include "engine/testing/test_machine.h"
#include "engine/toolkit/walk_tree.h"

namespace vorn {
namespace {

// Called at every key poll with the poll's number and the progress line then shown.
using PollHook = std::function<void(uint64_t poll, const std::string& line)>;

struct Outcome {
  std::vector<std::string> lines;  // the window's row at every key poll
  uint32_t files = 0;
  uint32_t dirs = 0;
  int64_t bytes = 0;
  uint8_t result = 0;
  uint64_t taken_ahead = 0;
  int ahead_threads = 0;  // the most the pool read with
};

struct RecordingKeyboard : ScriptKeyboard {
  bool KeyWaiting() override {
    lines->push_back(tm->RowText(13).substr(2, 77));
    if (hook) hook(polls, lines->back());
    return ScriptKeyboard::KeyWaiting();
  }
  const TestMachine* tm = nullptr;
  std::vector<std::string>* lines = nullptr;
  PollHook hook;
};

struct WalkSetup {
  const char* faults = nullptr;  // fault rules, if any
  uint32_t esc_after_polls = 0;  // 0: no Esc
  PollHook hook;
  int threads_waiting = -1;  // threads a pool may grow to; -1: those it starts with
};

Outcome WalkOnce(const std::string& root, int threads, const WalkSetup& setup) {
  TestMachine tm;
  RecordingKeyboard keyboard;
  Outcome out;
  keyboard.tm = &tm;
  keyboard.lines = &out.lines;
  keyboard.hook = setup.hook;
  if (setup.esc_after_polls) keyboard.keys.push_back({27, setup.esc_after_polls});
  tm.machine->keyboard = &keyboard;
  tm.machine->drives['D' - 'A'] = root;
  tm.machine->search_threads = threads;
  tm.machine->search_threads_waiting = setup.threads_waiting;
  if (setup.faults) {
    EXPECT_TRUE(tm.machine->faults.Parse(setup.faults));
  }
  MachineScope scope(*tm.machine);
  SetWindow(3, 13, 79, 13);
  out.result = WalkTree("D:\\", out.files, out.dirs, out.bytes, 2, true);
  out.taken_ahead = HostOf(*tm.machine).listings_taken_ahead;
  out.ahead_threads = HostOf(*tm.machine).ahead_threads;
  return out;
}

using Maker = std::function<void(const TempDir& tree, std::mt19937& rng)>;

int Pick(std::mt19937& rng, int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(rng);
}

void SomeFiles(const TempDir& tree, const std::string& dir, std::mt19937& rng, int most) {
  for (int f = Pick(rng, 0, most); f > 0; --f) {
    tree.File(dir + "f" + std::to_string(f) + ".dat", Pick(rng, 0, 3000), true);
  }
}

void Deep(const TempDir& tree, std::mt19937& rng) {
  std::string dir;
  for (int level = 0; level < 60; ++level) {
    dir += "L" + std::to_string(level) + "/";
    tree.Dir(dir);
    SomeFiles(tree, dir, rng, 3);
    if (Pick(rng, 0, 3) == 0) SomeFiles(tree, dir + "side/", rng, 4);
  }
}

void Wide(const TempDir& tree, std::mt19937& rng) {
  for (int d = 0; d < 200; ++d) {
    std::string dir = "W" + std::to_string(d) + "/";
    tree.Dir(dir);
    SomeFiles(tree, dir, rng, 4);
    if (Pick(rng, 0, 4) == 0) SomeFiles(tree, dir + "sub/", rng, 5);
  }
}

void Huge(const TempDir& tree, std::mt19937& rng) {
  for (int f = 0; f < 6000; ++f) {
    tree.File("big/" + std::string(Pick(rng, 20, 60), 'n') + std::to_string(f), Pick(rng, 0, 99),
              true);
    if (f % 1000 == 0) SomeFiles(tree, "big/d" + std::to_string(f) + "/", rng, 3);
  }
}

void EmptyDirs(const TempDir& tree, std::mt19937& rng) {
  for (int a = 0; a < 20; ++a) {
    for (int b = 0; b < 25; ++b) tree.Dir("E" + std::to_string(a) + "/e" + std::to_string(b));
    if (Pick(rng, 0, 5) == 0) tree.File("E" + std::to_string(a) + "/only", 1);
  }
}

void LinksAndSpecials(const TempDir& tree, std::mt19937& rng) {
  for (int d = 0; d < 20; ++d) {
    std::string dir = "S" + std::to_string(d) + "/";
    SomeFiles(tree, dir, rng, 3);
    tree.File(dir + "target", Pick(rng, 1, 500));
    std::string host = tree.Host(dir);
    EXPECT_EQ(symlink("target", (host + "to_file").c_str()), 0);
    EXPECT_EQ(symlink("..", (host + "to_dir").c_str()), 0);
    EXPECT_EQ(symlink("missing", (host + "dangling").c_str()), 0);
    EXPECT_EQ(symlink("loop", (host + "loop").c_str()), 0);
    EXPECT_EQ(mkfifo((host + "fifo").c_str(), 0644), 0);
    EXPECT_EQ(link((host + "target").c_str(), (host + "hard").c_str()), 0);
  }
}

void NamesOfEveryKind(const TempDir& tree, std::mt19937& rng) {
  for (int i = 0; i < 400; ++i) {
    std::string name;
    for (int n = Pick(rng, 1, 30); n > 0; --n) {
      char c = static_cast<char>(Pick(rng, 1, 255));
      name += c == '/' ? '_' : c;
    }
    name += "~" + std::to_string(i);  // no two alike
    if (i % 5 == 0) {
      tree.File(name + "/inner", Pick(rng, 0, 100));
    } else {
      tree.File(name, Pick(rng, 0, 100));
    }
  }
}

void PastTheLimit(const TempDir& tree, std::mt19937& rng) {
  Wide(tree, rng);
  tree.File("W7/huge1", 1500000000, true);
  tree.File("W150/huge2", 1500000000, true);
}

// Removes and adds entries in the directories of a wide tree that the walk has not begun to
// list at that moment (those it is inside of, the ones named on the line, are left alone).
PollHook Changes(const TempDir& tree) {
  return [&tree](uint64_t poll, const std::string& line) {
    if (poll % 97 != 0) return;
    std::string path = line.substr(0, line.find(' '));
    for (int k = 0; k < 3; ++k) {
      std::string dir = "W" + std::to_string((poll * 7 + k * 101) % 200);
      if (path.rfind("D:\\" + dir + "\\", 0) == 0) continue;
      std::string host = tree.Host(dir);
      std::error_code error;
      switch ((poll / 97 + k) % 4) {
        case 0:
          std::filesystem::remove_all(host, error);
          break;
        case 1:
          tree.File(dir + "/added" + std::to_string(poll), 7);
          break;
        case 2:
          tree.File(dir + "/new" + std::to_string(poll) + "/x", 3);
          break;
        case 3:
          std::filesystem::remove(host + "/f1.dat", error);
          break;
      }
    }
  };
}

struct Case {
  const char* name;
  Maker make;
  WalkSetup setup;
  bool changes;  // entries removed and added while it runs
};

// `patient`: the walk waits for every listing the pool has begun, however slow the machine;
// otherwise it lists any it finds unfinished itself, so that the pool's threads go on below a
// directory the walk is reading on its own. The pool starts `threads` threads.
void ExpectSameWalk(const Case& c, unsigned seed, bool patient = true, int threads = 4) {
  SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed << (patient ? "" : ", impatient")
                                  << ", " << threads << " threads");
  TempDir one_thread, ahead;
  for (const TempDir* tree : {&one_thread, &ahead}) {
    std::mt19937 rng(seed);
    c.make(*tree, rng);
    tree->AgeDirectories();
  }
  WalkSetup setup = c.setup;
  if (c.changes) setup.hook = Changes(one_thread);
  Outcome want = WalkOnce(one_thread.Root(), 0, setup);
  if (c.changes) setup.hook = Changes(ahead);
  SetAheadPatience(patient ? std::chrono::hours(1) : std::chrono::nanoseconds(0));
  Outcome got = WalkOnce(ahead.Root(), threads, setup);
  SetAheadPatience(kDefaultAheadPatience);

  EXPECT_EQ(want.taken_ahead, 0u);
  // An impatient walk may, on a busy machine, find every listing unfinished.
  if (patient) {
    EXPECT_GT(got.taken_ahead, 0u) << "nothing was read ahead";
  }
  ASSERT_EQ(got.lines.size(), want.lines.size());
  for (size_t i = 0; i < want.lines.size(); ++i) {
    ASSERT_EQ(got.lines[i], want.lines[i]) << "at poll " << i;
  }
  EXPECT_EQ(got.files, want.files);
  EXPECT_EQ(got.dirs, want.dirs);
  EXPECT_EQ(got.bytes, want.bytes);
  EXPECT_EQ(got.result, want.result);
}

TEST(SearchAhead, GivesExactlyWhatTheOneThreadWalkGives) {
  const Case cases[] = {
      {"deep", Deep, {}, false},
      {"wide", Wide, {}, false},
      {"one huge directory", Huge, {}, false},
      {"many empty directories", EmptyDirs, {}, false},
      {"links and special files", LinksAndSpecials, {}, false},
      {"names of every kind", NamesOfEveryKind, {}, false},
      {"a byte total past its limit", PastTheLimit, {}, false},
      {"entries removed and added while it runs", Wide, {}, true},
      {"fault rules on listings", Wide, {"find:W1*:152:3,find:SUB:161:1", 0, {}}, false},
      {"Esc in the middle", Wide, {nullptr, 700, {}}, false},
  };
  for (const Case& c : cases) {
    for (unsigned seed : {1u, 2u}) ExpectSameWalk(c, seed);
  }
}

TEST(SearchAhead, WalkListingUnfinishedDirectoriesItselfGivesTheSame) {
  const Case cases[] = {
      {"deep", Deep, {}, false},
      {"wide", Wide, {}, false},
      {"one huge directory", Huge, {}, false},
      {"entries removed and added while it runs", Wide, {}, true},
      {"fault rules on listings", Wide, {"find:W1*:152:3,find:SUB:161:1", 0, {}}, false},
      {"Esc in the middle", Wide, {nullptr, 700, {}}, false},
  };
  for (const Case& c : cases) {
    for (unsigned seed : {3u, 4u}) ExpectSameWalk(c, seed, false);
  }
}

// A pool whose reads wait for the disk grows while every thread is busy and more is queued:
// started with one thread or two, each chunk counted as one that waited, it grows to the six it
// may have and no further, and the walk is exactly the one-thread walk, also when it lists
// unfinished directories itself, while entries are removed and added, with fault rules, with
// Esc and under a limit on open files that leaves the pool only a few directories open ahead.
TEST(SearchAhead, APoolGrownWhileItsReadsWaitGivesTheSameWalk) {
  constexpr int kMost = 6;
  const Case cases[] = {
      {"deep", Deep, {nullptr, 0, {}, kMost}, false},
      {"wide", Wide, {nullptr, 0, {}, kMost}, false},
      {"one huge directory", Huge, {nullptr, 0, {}, kMost}, false},
      {"many empty directories", EmptyDirs, {nullptr, 0, {}, kMost}, false},
      {"entries removed and added while it runs", Wide, {nullptr, 0, {}, kMost}, true},
      {"fault rules on listings", Wide, {"find:W1*:152:3,find:SUB:161:1", 0, {}, kMost}, false},
      {"Esc in the middle", Wide, {nullptr, 700, {}, kMost}, false},
  };
  SetAheadChunksWait(true);
  for (const Case& c : cases) {
    for (int threads : {1, 2}) {
      ExpectSameWalk(c, 11, true, threads);
      ExpectSameWalk(c, 12, false, threads);
    }
  }
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  if (saved.rlim_max >= 420) {
    rlimit low = saved;
    low.rlim_cur = 420;  // a pool that may hold 9 directories open ahead
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    for (const Case& c : cases) ExpectSameWalk(c, 13, true, 1);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  }
  SetAheadChunksWait(false);

  // How far it grew: the wide tree's 200 directories keep every thread busy.
  TempDir tree;
  std::mt19937 rng(14);
  Wide(tree, rng);
  tree.AgeDirectories();
  const Outcome want = WalkOnce(tree.Root(), 0, {});
  for (int threads : {1, 2}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    SetAheadPatience(std::chrono::hours(1));
    SetAheadChunksWait(true);
    const Outcome grown = WalkOnce(tree.Root(), threads, {nullptr, 0, {}, kMost});
    SetAheadChunksWait(false);
    SetAheadPatience(kDefaultAheadPatience);
    EXPECT_EQ(grown.ahead_threads, kMost);
    EXPECT_EQ(grown.lines, want.lines);
    EXPECT_EQ(grown.bytes, want.bytes);
  }
}

// The walk gives up waiting for the first chunk of the top directory's listing while a thread
// makes that chunk's fstatat calls (on a cold cache, where each call waits for the disk, this
// comes about by itself), with one thread, and with two of which the other reads the listing's
// next chunk meanwhile. The walk lists the directory itself; the pool still reads the rest of it
// and tells every subdirectory it found, and the walk takes each of their listings read ahead:
// none is left to the walk alone.
TEST(SearchAhead, ADirectoryTheWalkListsItselfHasItsSubdirectoriesReadAhead) {
  constexpr int kSubdirs = 2000;  // records of some 80 KB: more than two chunks
  TempDir tree;
  for (int d = 0; d < kSubdirs; ++d) tree.File("subdirectory_" + std::to_string(d) + "/f", 1);
  tree.AgeDirectories();
  const Outcome want = WalkOnce(tree.Root(), 0, {});

  for (int threads : {1, 2}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    std::mutex mu;
    std::condition_variable cv;
    std::string top;  // the key of the first listing read: the top directory's
    bool walk_lists_itself = false, second_chunk_done = false, top_let_go = false;
    const AheadStepHook hook = [&](AheadStep step, const std::string& key, size_t chunk) {
      std::unique_lock<std::mutex> lock(mu);
      if (top.empty()) top = key;
      if (key != top) return;
      switch (step) {
        case AheadStep::kChunkBegins:
          if (chunk == 1 && threads == 2) cv.wait(lock, [&] { return walk_lists_itself; });
          break;
        case AheadStep::kRecordsRead:
          if (chunk == 0) {
            cv.wait(lock, [&] { return threads == 2 ? second_chunk_done : walk_lists_itself; });
          }
          break;
        case AheadStep::kChunkDone:
          if (chunk == 1) second_chunk_done = true;
          break;
        case AheadStep::kLetGo:
          top_let_go = true;
          break;
        case AheadStep::kDescriptorGivenBack:
        case AheadStep::kRecordAskedAbout:
          break;
        case AheadStep::kWalkListsItself:
          walk_lists_itself = true;
          // From here on the walk waits for every listing, however slow the machine, and goes
          // on once the pool is done with the top directory.
          SetAheadPatience(std::chrono::hours(1));
          cv.notify_all();
          cv.wait(lock, [&] { return top_let_go; });
          break;
      }
      cv.notify_all();
    };
    SetAheadPatience(std::chrono::nanoseconds(0));
    SetAheadStepHook(&hook);
    Outcome got = WalkOnce(tree.Root(), threads, {});
    SetAheadStepHook(nullptr);
    SetAheadPatience(kDefaultAheadPatience);

    EXPECT_TRUE(walk_lists_itself);
    EXPECT_EQ(got.taken_ahead, static_cast<uint64_t>(kSubdirs));
    EXPECT_EQ(got.lines, want.lines);
    EXPECT_EQ(got.files, want.files);
    EXPECT_EQ(got.dirs, want.dirs);
    EXPECT_EQ(got.bytes, want.bytes);
    EXPECT_EQ(got.result, want.result);
  }
}

// What a listing read ahead (or kept) is checked against before it is used: the directory's
// status when it was read and now. An unchanged directory passes; one with an entry added does
// not; nor does one removed, even where its status was taken only after the removal (a thread
// may open a directory just before it goes and look at it just after), so that its times are
// those of now.
TEST(SearchAhead, ADirectoryRemovedOrChangedIsNotTakenAsUnchanged) {
  TempDir tree;
  tree.Dir("kept");
  tree.Dir("added");
  tree.Dir("gone");
  tree.AgeDirectories();
  auto status = [](int fd) {
    struct stat st {};
    EXPECT_EQ(fstat(fd, &st), 0);
    return st;
  };
  const int kept = open(tree.Host("kept").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int added = open(tree.Host("added").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int gone = open(tree.Host("gone").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(kept, 0);
  ASSERT_GE(added, 0);
  ASSERT_GE(gone, 0);
  const struct stat kept_then = status(kept), added_then = status(added);
  tree.File("added/new", 1);
  ASSERT_EQ(rmdir(tree.Host("gone").c_str()), 0);
  const struct stat gone_then = status(gone);

  EXPECT_TRUE(Settled(kept_then));
  EXPECT_TRUE(UnchangedSince(kept_then, status(kept)));
  EXPECT_FALSE(UnchangedSince(added_then, status(added)));
  EXPECT_FALSE(UnchangedSince(gone_then, status(gone)));
  close(kept);
  close(added);
  close(gone);
}

// On a cold disk each fstatat call of a chunk waits for it: a chunk of a thousand
// subdirectories takes a quarter second. Here a hook makes the calls of the top directory's one
// chunk that slow, and holds its thread after the last of them until another thread has read
// the listing of a subdirectory found in it: one that is only told with its chunk holds it for
// good (a minute, and the test fails). The walk takes every listing read ahead and is the same
// as the walk on one thread.
TEST(SearchAhead, SubdirectoriesOfAChunkWhoseCallsAreSlowAreReadBeforeItIsDone) {
  constexpr size_t kSubdirs = 40;
  TempDir tree;
  for (size_t d = 0; d < kSubdirs; ++d) tree.File("sub" + std::to_string(d) + "/f", 1);
  tree.AgeDirectories();
  const Outcome want = WalkOnce(tree.Root(), 0, {});

  std::mutex mu;
  std::condition_variable cv;
  std::string top;  // the key of the first listing read: the top directory's
  size_t asked = 0;
  bool below_read = false, held_for_good = false;
  const AheadStepHook hook = [&](AheadStep step, const std::string& key, size_t) {
    std::unique_lock<std::mutex> lock(mu);
    if (top.empty()) top = key;
    if (key != top) {
      if (step == AheadStep::kChunkDone) below_read = true;
      cv.notify_all();
      return;
    }
    if (step != AheadStep::kRecordAskedAbout) return;
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::microseconds(200));  // as a call that waits
    lock.lock();
    if (++asked == kSubdirs) {
      held_for_good = !cv.wait_for(lock, std::chrono::minutes(1), [&] { return below_read; });
    }
  };
  SetAheadPatience(std::chrono::hours(1));
  SetAheadStepHook(&hook);
  const Outcome got = WalkOnce(tree.Root(), 2, {});
  SetAheadStepHook(nullptr);
  SetAheadPatience(kDefaultAheadPatience);

  EXPECT_EQ(asked, kSubdirs);
  EXPECT_FALSE(held_for_good);
  EXPECT_EQ(got.taken_ahead, kSubdirs + 1);
  EXPECT_EQ(got.lines, want.lines);
  EXPECT_EQ(got.files, want.files);
  EXPECT_EQ(got.dirs, want.dirs);
  EXPECT_EQ(got.bytes, want.bytes);
  EXPECT_EQ(got.result, want.result);
}

// Under a limit on open files that leaves the pool only a few directories open ahead, the
// listings read furthest ahead give their directories back and are looked at again by their
// paths when the walk takes them, also while entries are removed and added: the same walk.
TEST(SearchAhead, ListingsFarAheadGiveTheirDirectoriesBackAndTheWalkIsTheSame) {
  struct LowOpenFileLimit {
    rlimit saved{};
    bool set = false;
    LowOpenFileLimit() {
      if (getrlimit(RLIMIT_NOFILE, &saved) != 0 || saved.rlim_max < 420) return;
      rlimit low = saved;
      low.rlim_cur = 420;  // a pool that may hold 9 directories open ahead
      set = setrlimit(RLIMIT_NOFILE, &low) == 0;
    }
    ~LowOpenFileLimit() {
      if (set) setrlimit(RLIMIT_NOFILE, &saved);
    }
  };
  const Case cases[] = {
      {"deep", Deep, {}, false},
      {"wide", Wide, {}, false},
      {"one huge directory", Huge, {}, false},
      {"many empty directories", EmptyDirs, {}, false},
      {"entries removed and added while it runs", Wide, {}, true},
      {"fault rules on listings", Wide, {"find:W1*:152:3,find:SUB:161:1", 0, {}}, false},
  };
  std::atomic<int> given_back{0};
  const AheadStepHook hook = [&](AheadStep step, const std::string&, size_t) {
    if (step == AheadStep::kDescriptorGivenBack) ++given_back;
  };
  {
    LowOpenFileLimit limit;
    if (!limit.set) GTEST_SKIP() << "the open-file limit cannot be set to 420";
    SetAheadStepHook(&hook);
    for (const Case& c : cases) ExpectSameWalk(c, 8);
    SetAheadStepHook(nullptr);
  }
  EXPECT_GT(given_back.load(), 0);
}

// "Too many open files" injected on listings (their start and their steps) after AFTER of them,
// TIMES times: each time the searches under way give a handle back (reading ahead stops first,
// then the level opened longest ago is read into memory, the one being stepped included) and
// the listing is tried again. TIMES stays within the handles the walk holds at that point.
TEST(SearchAhead, ListingsOutOfHandlesTakeThemBackAndTheWalkIsTheSame) {
  struct Tree {
    const char* name;
    Maker make;
    std::vector<const char*> rules;
  };
  const Tree trees[] = {
      {"deep", Deep, {"find:*:4:3:1", "find:*:4:40:2", "find:*:4:150:10", "find:L3*:4:0:3"}},
      {"wide", Wide, {"find:*:4:3:1", "find:*:4:40:1", "find:*:4:100:1,find:*:4:150:1"}},
      {"one huge directory", Huge, {"find:*:4:3:1", "find:*:4:2000:2"}},
  };
  for (const Tree& t : trees) {
    TempDir tree;
    std::mt19937 rng(5);
    t.make(tree, rng);
    tree.AgeDirectories();
    Outcome want = WalkOnce(tree.Root(), 0, {});
    ASSERT_EQ(want.result, 0);
    for (int threads : {0, 4}) {
      for (const char* rule : t.rules) {
        SCOPED_TRACE(testing::Message() << t.name << ", " << threads << " threads, " << rule);
        Outcome got = WalkOnce(tree.Root(), threads, {rule, 0, {}});
        ASSERT_EQ(got.lines.size(), want.lines.size());
        for (size_t i = 0; i < want.lines.size(); ++i) {
          ASSERT_EQ(got.lines[i], want.lines[i]) << "at poll " << i;
        }
        EXPECT_EQ(got.files, want.files);
        EXPECT_EQ(got.dirs, want.dirs);
        EXPECT_EQ(got.bytes, want.bytes);
        EXPECT_EQ(got.result, 0);
      }
    }
  }
}

// When no search holds a handle to give back any more, the listing fails, and so does the walk:
// its totals would miss that directory.
TEST(SearchAhead, AListingThatFindsNoHandleFailsTheWalk) {
  TempDir tree;
  std::mt19937 rng(6);
  Deep(tree, rng);
  for (int threads : {0, 4}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    Outcome got = WalkOnce(tree.Root(), threads, {"find:L30:4", 0, {}});
    EXPECT_EQ(got.result, 1);
  }
}

// Mounts in a private mount namespace (of a child process): proc and sysfs on D:\\proc and
// D:\\sys, a tmpfs holding one file on D:\\real. The listing marks proc and sysfs as made up,
// and the walk, on one thread or reading ahead, counts them as directories and goes into the
// tmpfs only.
TEST(SearchAhead, KernelFileSystemsAreCountedNotEntered) {
  TempDir tree;
  std::mt19937 rng(7);
  Wide(tree, rng);
  for (const char* dir : {"proc", "sys", "real"}) tree.Dir(dir);
  std::string why_not;
  int code = InMountNamespace(
      [&](std::string* why) {
        if (mount("proc", tree.Host("proc").c_str(), "proc", 0, nullptr) != 0 ||
            mount("sysfs", tree.Host("sys").c_str(), "sysfs", 0, nullptr) != 0 ||
            mount("vorn-test", tree.Host("real").c_str(), "tmpfs", 0, nullptr) != 0) {
          *why = "cannot mount proc, sysfs or a tmpfs";
          return kCannotMount;
        }
        tree.File("real/g", 4);
        tree.AgeDirectories();
        {
          TestMachine tm;
          tm.machine->drives['D' - 'A'] = tree.Root();
          MachineScope scope(*tm.machine);
          std::map<std::string, bool> made_up;
          SearchEntry e;
          for (FindFirst("D:\\*.*", 54, e); SearchResult() == 0; FindNext(e)) {
            made_up[e.name.Str()] = e.made_up;
          }
          EXPECT_TRUE(made_up["proc"]);
          EXPECT_TRUE(made_up["sys"]);
          EXPECT_FALSE(made_up["real"]);
          EXPECT_FALSE(made_up["W0"]);
        }
        Outcome one_thread = WalkOnce(tree.Root(), 0, {});
        Outcome ahead = WalkOnce(tree.Root(), 4, {});
        EXPECT_EQ(ahead.lines, one_thread.lines);
        EXPECT_EQ(ahead.files, one_thread.files);
        EXPECT_EQ(ahead.dirs, one_thread.dirs);
        EXPECT_EQ(ahead.bytes, one_thread.bytes);
        for (const std::string& line : one_thread.lines) {
          EXPECT_EQ(line.find("D:\\proc\\"), std::string::npos) << line;
          EXPECT_EQ(line.find("D:\\sys\\"), std::string::npos) << line;
        }
        EXPECT_NE(std::find_if(one_thread.lines.begin(), one_thread.lines.end(),
                               [](const std::string& l) { return l.rfind("D:\\real\\g", 0) == 0; }),
                  one_thread.lines.end());
        return testing::Test::HasFailure() ? 1 : 0;
      },
      &why_not);
  if (code == kCannotMount) GTEST_SKIP() << why_not;
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace vorn
