// dendrow's progress line on a tree whose counts outgrow their fields (more than 99999 files and
// 9999 directories): at every entry the frame's middle row shows the entry and the counts before
// it, the counts a blank apart once one is wider than its field, the counter block moved left as
// far as the wider counts need and never wrapped away.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dendrow/dendrow.h"
#include "engine/testing/temp_dir.h"
#include "engine/testing/test_machine.h"
#include "row80.h"

namespace vorn {
namespace {

constexpr int kDirs = 10050;
constexpr int kFilesPerDir = 10;

std::string Field(uint32_t n, int width) {
  std::string text = std::to_string(n);
  return text.size() < static_cast<size_t>(width) ? std::string(width - text.size(), ' ') + text
                                                  : text;
}

// Knows the tree's shape: the root holds only directories, each with "." and ".." and then its
// files. From the path a row shows it follows which entry it is and so what the counts before
// it are; each row is compared with the line those make, and the first row that differs is kept.
struct CheckingKeyboard : ScriptKeyboard {
  bool KeyWaiting() override {
    std::string row = tm->RowText(13);
    std::string window = row.substr(2, 77);
    std::string path = window.substr(0, window.find(' '));
    size_t last = path.rfind('\\');
    if (last == std::string::npos || last < 2) {
      Mismatch(window, "an entry's progress line");
    } else if (last == 2) {  // D:\Dnnnnn, a directory entry of the root
      ++dirs_met;
      files_in_dir = 0;
      Expect(window, path, kFilesPerDir * (dirs_met - 1), dirs_met - 1);
    } else if (path.substr(last) == "\\." || path.substr(last) == "\\..") {
      Expect(window, path, kFilesPerDir * (dirs_met - 1), dirs_met);
    } else {
      Expect(window, path, kFilesPerDir * (dirs_met - 1) + files_in_dir++, dirs_met);
    }
    if (row[0] != '\xBA' || row[79] != '\xBA') Mismatch(row, "the frame's borders");
    return ScriptKeyboard::KeyWaiting();
  }
  void Expect(const std::string& window, const std::string& path, uint32_t files, uint32_t dirs) {
    const bool wide = files > 99999 || dirs > 9999;
    std::string block = "Files/Dirs: " + Field(files, 5) + (wide ? " " : "") + Field(dirs, 4);
    // At column 56 while the counts fit their fields; otherwise ending on column 76, so that
    // nothing is written on the window's last column.
    size_t column = wide ? 77 - block.size() : 56;
    std::string want = path.substr(0, column - 1);
    want.resize(77, ' ');
    want.replace(column - 1, block.size(), block);
    if (window != want) Mismatch(window, want);
    if (files > 99999) ++rows_with_wide_files;
    if (dirs > 9999) ++rows_with_wide_dirs;
  }
  void Mismatch(const std::string& got, const std::string& want) {
    if (first_mismatch.empty()) {
      first_mismatch = "poll " + std::to_string(polls) + ": \"" + got + "\", not \"" + want + "\"";
    }
  }
  const TestMachine* tm = nullptr;
  uint32_t dirs_met = 0;
  uint32_t files_in_dir = 0;
  uint64_t rows_with_wide_files = 0;
  uint64_t rows_with_wide_dirs = 0;
  std::string first_mismatch;
};

TEST(DendrowWideCounts, ProgressLineStaysReadablePast99999FilesAnd9999Dirs) {
  TempDir tree;
  char name[32];
  for (int d = 0; d < kDirs; ++d) {
    for (int f = 0; f < kFilesPerDir; ++f) {
      std::snprintf(name, sizeof name, "D%05d/F%d", d, f);
      tree.File(name, 0);
    }
  }
  TestMachine tm;
  CheckingKeyboard keyboard;
  keyboard.tm = &tm;
  tm.machine->keyboard = &keyboard;
  tm.machine->drives['D' - 'A'] = tree.Root();
  EXPECT_EQ(tm.Run(kDendrow, {"D:\\"}), 0);

  EXPECT_EQ(keyboard.first_mismatch, "");
  EXPECT_EQ(keyboard.polls, uint64_t{kDirs} * (kFilesPerDir + 3));
  EXPECT_GT(keyboard.rows_with_wide_files, 0u);
  EXPECT_GT(keyboard.rows_with_wide_dirs, 0u);
  EXPECT_EQ(tm.RowText(4),
            Row80(" Found: 100500 files, 10050 dirs;       0 B   (0.0 kB)   0.00 MB"));
  EXPECT_EQ(tm.RowText(5),
            Row80("  CD Clusters (2048): 100500 =>  205824000 B   (201000.0 kB)   196.29 MB"));
}

}  // namespace
}  // namespace vorn
