// The recursive directory walker shared by the programs that total a tree.
#include "engine/toolkit/walk_tree.h"

#include <algorithm>
#include <cstring>

#include "engine/codec/key_codes.h"
#include "engine/dos/console.h"
#include "engine/dos/dos_codes.h"
#include "engine/dos/machine.h"
#include "engine/dos/search.h"
#include "engine/dos/search_ahead.h"
#include "engine/dos/system.h"
#include "engine/toolkit/progress_line.h"
#include "engine/toolkit/text.h"

namespace vorn {
namespace {

constexpr uint8_t kWalkAttrs = 54;  // hidden, system, directory, archive

// What one walk keeps across its levels.
struct Walk {
  explicit Walk(bool recurse) : ahead(recurse) {}
  SearchAhead ahead;
  ProgressLine line;
};

// The progress line of one level's entries. P, the level's directory part D followed by an
// entry's name, is shown as it is, or, where the rules spell the walk's start otherwise, with
// that start: D is spelled so once for the level.
class LevelLine {
 public:
  LevelLine(const ShortStr& dir, const WalkRules& rules) : start_(rules.shown_start), dir_(&dir) {
    if (!start_.Empty()) {
      respelled_ = dir;
      std::memcpy(respelled_.Data(), start_.Data(), std::min(dir.Length(), start_.Length()));
      dir_ = &respelled_;
    }
    plain_dir_ = !HasControlByte(dir_->View());
  }
  void Show(ProgressLine& line, const ShortStr& name, const WalkCounts& counts) const {
    if (start_.Length() <= dir_->Length()) {
      line.Show(*dir_, plain_dir_, name, counts.files, counts.dirs);
      return;
    }
    // A start longer than D spells the start of the name too.
    ShortStr p = *dir_ + name;
    std::memcpy(p.Data(), start_.Data(), std::min(p.Length(), start_.Length()));
    line.Show(ShortStr(), !HasControlByte(p.View()), p, counts.files, counts.dirs);
  }

 private:
  const ShortStr& start_;
  const ShortStr* dir_;
  ShortStr respelled_;
  bool plain_dir_;
};

// One level of the walk. Each level keeps its own directory part, mask, entry path and search.
uint8_t WalkLevel(const ShortStr& path, WalkCounts& counts, int mode, bool recurse,
                  const WalkRules& rules, Walk& walk) {
  ShortStr dir, mask;
  SplitPath(path, dir, mask);
  if (mask.Empty()) mask = "*.*";
  if (recurse && !(mask == "*.*")) return rules.refused_code;
  // A directory so deep that its search pattern does not fit in 255 characters cannot be
  // listed: the cut pattern would name something else. The walk stops as a refused one does,
  // rather than ending with totals that silently miss that directory.
  if (dir.Length() + mask.Length() > ShortStr::kMaxLength) return rules.refused_code;
  uint8_t stop = 0;
  const LevelLine line(dir, rules);
  SearchEntry entry;
  FindFirst(dir + mask, kWalkAttrs, entry);
  while (SearchResult() == 0) {
    if (mode == 2) line.Show(walk.line, entry.name, counts);
    if (KeyWaiting()) {
      if (ReadKeyCode() == kKeyEsc) {
        walk.ahead.Stop();
        WriteLineEnd();
        if (rules.esc_to_column_1) WriteChar(13);
        WriteText("User Interrupt. Esc Pressed...");
        if (rules.esc_pause_ms) DelayMs(rules.esc_pause_ms);
        return 1;
      }
      DelayMs(99);
    }
    if (!IsDirEntry(entry)) {
      ++counts.files;
      if (entry.size <= kByteTotalLimit - counts.bytes) {
        counts.bytes += entry.size;
      } else {
        stop = rules.overflow_code;
      }
      if (rules.count_clusters) counts.clusters += (entry.size - 1) / 2048 + 1;
    } else if (!IsDotEntry(entry)) {
      if (mode == 1) line.Show(walk.line, entry.name, counts);
      ++counts.dirs;
      if (stop == 0 && recurse && IsWalkedDirEntry(entry)) {
        // Likewise a subdirectory whose path and its "\" do not fit: cut, it would be
        // another path (a directory named "*.*" would be its own parent again).
        bool fits = dir.Length() + entry.name.Length() + 1 <= ShortStr::kMaxLength;
        stop = fits ? WalkLevel(dir + entry.name + "\\", counts, mode, true, rules, walk)
                    : rules.refused_code;
      }
      if (stop != 0) return stop;
    }
    FindNext(entry);
  }
  // Totals that miss a directory are no totals: a listing that found no file handle, even once
  // the searches under way gave theirs back, fails the walk.
  if (SearchResult() == kDosTooManyOpenFiles) return rules.failed_code;
  return stop;
}

}  // namespace

uint8_t WalkTreeWith(const ShortStr& path, WalkCounts& counts, int progress_mode, bool recurse,
                     const WalkRules& rules) {
  // A walk that enters every subdirectory it meets asks for the listings in an order known
  // ahead: threads can read them while the walk shows and counts.
  Walk walk(recurse);
  return WalkLevel(path, counts, progress_mode, recurse, rules, walk);
}

uint8_t WalkTree(const ShortStr& path, uint32_t& files, uint32_t& dirs, int64_t& bytes,
                 int progress_mode, bool recurse) {
  WalkCounts counts{files, dirs, bytes, 0};
  uint8_t result = WalkTreeWith(path, counts, progress_mode, recurse, WalkRules{});
  files = counts.files;
  dirs = counts.dirs;
  bytes = counts.bytes;
  return result;
}

}  // namespace vorn
