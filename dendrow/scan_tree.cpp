// ScanTree and ScanErrorText: the toolkit walk with dendrow's rules.
#include "dendrow/scan_tree.h"

namespace vorn {

const ShortStr ScanErrorText[5] = {"OK", "ESC pressed", "TotalSize overflow",
                                   "Such scanning not implemented", "Too many open files"};

namespace {
constexpr uint32_t kEscPauseMs = 400;  // keeps the interrupt text readable before the frame goes
}

uint8_t ScanTree(const ShortStr& path, WalkCounts& totals, int progress_mode, bool recurse) {
  WalkRules rules;
  rules.refused_code = kScanRefused;
  rules.overflow_code = kScanOverflow;
  rules.failed_code = kScanNoHandles;
  rules.esc_to_column_1 = true;
  rules.esc_pause_ms = kEscPauseMs;
  rules.count_clusters = true;
  return WalkTreeWith(path, totals, progress_mode, recurse, rules);
}

}  // namespace vorn
