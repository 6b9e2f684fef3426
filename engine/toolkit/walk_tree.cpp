// The recursive directory walker shared by the programs that total a tree.
#include "engine/toolkit/walk_tree.h"

#include <algorithm>
#include <cstring>

#include "engine/cells/number_text.h"
#include "engine/dos/console.h"
#include "engine/dos/machine.h"
#include "engine/dos/search.h"
#include "engine/dos/search_ahead.h"
#include "engine/dos/system.h"
#include "engine/toolkit/text.h"

namespace vorn {
namespace {

constexpr uint8_t kWalkAttrs = 54;  // hidden, system, directory, archive

constexpr int kCountsColumn = 56;

// Bell, backspace, line feed and carriage return: the bytes console output acts on.
bool HasControlByte(const ShortStr& s) {
  for (int i = 0; i < s.Length(); ++i) {
    uint8_t c = s[i];
    if (c == 7 || c == 8 || c == 10 || c == 13) return true;
  }
  return false;
}

// P, then "Files/Dirs: " with the file count in 5 and the directory count in 4 at column 56.
// Counts wider than their fields move that block left, over the end of P, so that it never
// reaches the window's last column: writing there would wrap the cursor, and a one-row window
// would scroll the whole line away.
void ShowProgress(const ShortStr& p, const WalkCounts& counts) {
  static constexpr char kLabel[] = "Files/Dirs: ";
  char block[sizeof kLabel + 2 * kNumberTextMax];
  int n = sizeof kLabel - 1;
  std::memcpy(block, kLabel, n);
  n += FormatInt(counts.files, 5, block + n);
  n += FormatInt(counts.dirs, 4, block + n);
  const Screen& screen = M().screen;
  const int width = screen.WindowRight() - screen.WindowLeft() + 1;
  int column = kCountsColumn;
  if (column + n > width) column = std::max(1, width - n);
  MoveCursor(1, CursorRow());
  // A walk writes this line for every entry. When P stays inside the row and holds no byte the
  // console acts on, the line goes in as one run that leaves the cells and the cursor exactly
  // as the steps below do.
  const int end = column - 1 + n;
  if (p.Length() < width && end < width && !HasControlByte(p)) {
    char row[Screen::kColumns];
    const int kept = std::min(p.Length(), column - 1);
    std::memcpy(row, p.Data(), kept);
    std::memset(row + kept, ' ', column - 1 - kept);
    std::memcpy(row + column - 1, block, n);
    WriteText(std::string_view(row, end));
    ClearToLineEnd();
    return;
  }
  WriteText(p);
  ClearToLineEnd();
  MoveCursor(column, CursorRow());
  WriteText(std::string_view(block, n));
}

// P as the progress line shows it: P itself, or, where the rules spell the start otherwise, its
// copy in `respelled` with that start.
const ShortStr& Shown(const ShortStr& p, const WalkRules& rules, ShortStr& respelled) {
  if (rules.shown_start.Empty()) return p;
  respelled = p;
  std::memcpy(respelled.Data(), rules.shown_start.Data(),
              std::min(p.Length(), rules.shown_start.Length()));
  return respelled;
}

// One level of the walk. Each level keeps its own directory part, mask, entry path and search.
uint8_t WalkLevel(const ShortStr& path, WalkCounts& counts, int mode, bool recurse,
                  const WalkRules& rules, SearchAhead& ahead) {
  ShortStr dir, mask;
  SplitPath(path, dir, mask);
  if (mask.Empty()) mask = "*.*";
  if (recurse && !(mask == "*.*")) return rules.refused_code;
  // A directory so deep that its search pattern does not fit in 255 characters cannot be
  // listed: the cut pattern would name something else. The walk stops as a refused one does,
  // rather than ending with totals that silently miss that directory.
  if (dir.Length() + mask.Length() > ShortStr::kMaxLength) return rules.refused_code;
  uint8_t stop = 0;
  SearchEntry entry;
  ShortStr respelled;
  FindFirst(dir + mask, kWalkAttrs, entry);
  while (SearchResult() == 0) {
    if (mode == 2) ShowProgress(Shown(dir + entry.name, rules, respelled), counts);
    if (KeyWaiting()) {
      if (ReadKeyCode() == 27) {
        ahead.Stop();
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
      ShortStr p = dir + entry.name;
      if (mode == 1) ShowProgress(Shown(p, rules, respelled), counts);
      ++counts.dirs;
      if (stop == 0 && recurse && IsWalkedDirEntry(entry)) {
        // Likewise a subdirectory whose path and its "\" do not fit: cut, it would be
        // another path (a directory named "*.*" would be its own parent again).
        bool fits = dir.Length() + entry.name.Length() + 1 <= ShortStr::kMaxLength;
        stop = fits ? WalkLevel(p + "\\", counts, mode, true, rules, ahead) : rules.refused_code;
      }
      if (stop != 0) return stop;
    }
    FindNext(entry);
  }
  // Totals that miss a directory are no totals: a listing that found no file handle, even once
  // the searches under way gave theirs back, fails the walk.
  if (SearchResult() == kTooManyOpenFiles) return rules.failed_code;
  return stop;
}

}  // namespace

uint8_t WalkTreeWith(const ShortStr& path, WalkCounts& counts, int progress_mode, bool recurse,
                     const WalkRules& rules) {
  // A walk that enters every subdirectory it meets asks for the listings in an order known
  // ahead: threads can read them while the walk shows and counts.
  SearchAhead ahead(recurse);
  return WalkLevel(path, counts, progress_mode, recurse, rules, ahead);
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
