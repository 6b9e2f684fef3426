// A test run whose files a thread opens ahead of the search shows and logs exactly what a run on
// one thread does: every screen at every key poll (after each block and each file), the final
// screen and the protocol, for files of every size around a block, empty and hidden files, and
// a file that changes, or goes, after it was listed and before it is read.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/host/host_state.h"
#include "engine/host/search/open_ahead.h"
#include "tests/brenik/brenik_fixture.h"

namespace vorn {
namespace {

class OpenedAhead : public BrenikTest {
 protected:
  struct Outcome {
    std::vector<std::vector<uint8_t>> screens;  // at every key read, the credits' wait last
    std::vector<std::string> protocol, final_lines;
    uint64_t taken_ahead = 0;
  };

  void SetUp() override {
    BrenikTest::SetUp();
    SetOpenAheadFreshness(std::chrono::hours(1));
  }
  void TearDown() override { SetOpenAheadFreshness(kDefaultOpenAheadFreshness); }

  // What a run over D:\ with its subdirectories and the protocol left, its screens those
  // `shots` took.
  Outcome Collect(const std::vector<Screen>& shots) {
    Outcome out;
    for (const Screen& s : shots) out.screens.emplace_back(s.Bytes(), s.Bytes() + Screen::kBytes);
    out.protocol = ProtocolLines();
    out.final_lines = FinalLines();
    out.taken_ahead = HostOf(*tm_->machine).files_taken_ahead;
    return out;
  }
  // One such run on `threads` threads with the simulated clock and `keys` typed ahead.
  Outcome RunOn(int threads, const std::string& keys) {
    Start(25, 1);
    tm_->machine->search_threads = threads;
    tm_->Keys(keys);
    EXPECT_EQ(Run({"D:\\", "/d", "/f"}), 0);
    return Collect(keys_->shots);
  }

  void ExpectSame(const Outcome& ahead, const Outcome& one) {
    EXPECT_EQ(one.taken_ahead, 0u);
    EXPECT_GT(ahead.taken_ahead, 40u);
    ASSERT_EQ(ahead.screens.size(), one.screens.size());
    for (size_t i = 0; i < one.screens.size(); ++i) {
      EXPECT_TRUE(ahead.screens[i] == one.screens[i]) << "screen at key " << i;
    }
    EXPECT_EQ(ahead.protocol, one.protocol);
    EXPECT_EQ(ahead.final_lines, one.final_lines);
  }

  // The regular files of data/`dir` in the order the host lists them.
  std::vector<std::string> HostOrder(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir((data_ + "/" + dir).c_str())) {
      while (dirent* e = readdir(d)) {
        if (e->d_type == DT_REG) names.push_back(e->d_name);
      }
      closedir(d);
    }
    return names;
  }

  // 100 files in data/sub and 20 in data: every size from 0 up by 1111 bytes, those around a
  // block and two blocks, and a hidden one.
  void MakeFiles() {
    const size_t around[] = {0, 1, 65534, 65535, 65536, 131069, 131070, 131071};
    for (int i = 0; i < 100; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "sub/f%03d.dat", i);
      MakeFile(name, i < 8 ? around[i] : static_cast<size_t>(i) * 1111);
    }
    for (int i = 0; i < 20; ++i) MakeFile("top" + std::to_string(i), static_cast<size_t>(i) * 77);
    MakeFile("sub/.hidden", 4096);
  }
};

TEST_F(OpenedAhead, EveryScreenAndTheProtocolAreThoseOfOneThread) {
  MakeFiles();
  const std::string keys(2000, 'x');  // another key: read and passed over at every poll
  const Outcome one = RunOn(0, keys);
  const Outcome ahead = RunOn(3, keys);
  EXPECT_GT(one.screens.size(), 300u);
  ExpectSame(ahead, one);
}

// The file listed as the thirtieth of data/sub (opened ahead where there is a thread) grows,
// shrinks, is replaced under its name or removed while its first read waits: each run shows the
// size that the listing found and reads what the open file then holds.
TEST_F(OpenedAhead, AFileChangedAfterItWasListedIsShownAsOnOneThread) {
  MakeFiles();
  const std::string changed = HostOrder("sub").at(30);
  const std::string path = data_ + "/sub/" + changed;
  struct Case {
    const char* what;
    void (*change)(const std::string& path);
  } cases[] = {
      {"grows", [](const std::string& p) { ASSERT_EQ(truncate(p.c_str(), 200000), 0); }},
      {"shrinks", [](const std::string& p) { ASSERT_EQ(truncate(p.c_str(), 10), 0); }},
      {"is replaced",
       [](const std::string& p) {
         FILE* f = std::fopen((p + ".new").c_str(), "w");
         ASSERT_NE(f, nullptr);
         std::fputs("another file", f);
         std::fclose(f);
         ASSERT_EQ(rename((p + ".new").c_str(), p.c_str()), 0);
       }},
      {"is removed", [](const std::string& p) { ASSERT_EQ(unlink(p.c_str()), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome outcomes[2];
    for (int threads : {0, 3}) {
      ClearData();
      MakeFiles();
      ASSERT_EQ(HostOrder("sub").at(30), changed);
      // The change is made when the held read lets the key be read, before the block is read.
      struct ChangeAtHold : SnapshotKeyboard {
        ChangeAtHold(TestMachine& tm, const Case& c, const std::string& path)
            : SnapshotKeyboard(tm), c_(c), path_(path), machine_(*tm.machine) {}
        uint8_t ReadKeyCode() override {
          if (machine_.reads_held.load() > 0 && !changed) {
            changed = true;
            c_.change(path_);
          }
          return SnapshotKeyboard::ReadKeyCode();
        }
        const Case& c_;
        std::string path_;
        const Machine& machine_;
        bool changed = false;
      };
      Start(25, 1);
      tm_->machine->search_threads = threads;
      auto keyboard = std::make_unique<ChangeAtHold>(*tm_, c, path);
      tm_->machine->keyboard = keyboard.get();
      ASSERT_TRUE(tm_->machine->faults.Parse("hold:" + changed + ":0:1"));
      tm_->KeyDuringHold('x');
      ASSERT_EQ(Run({"D:\\", "/d", "/f"}), 0);
      outcomes[threads != 0] = Collect(keyboard->shots);
      EXPECT_TRUE(keyboard->changed);
      EXPECT_EQ(tm_->machine->reads_held.load(), 1u);
      tm_->machine->keyboard = keys_.get();
    }
    ExpectSame(outcomes[1], outcomes[0]);
  }
}

}  // namespace
}  // namespace vorn
