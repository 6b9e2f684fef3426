// The recursive directory walker: counts the file and subdirectory entries a directory search
// returns below a path with an optional mask, adds the file sizes into a 64-bit byte total
// (kept at or below its largest value), shows a progress line in the current window and stops
// on Esc.
#pragma once

#include <cstdint>
#include <limits>

#include "engine/cells/short_str.h"

namespace vorn {

// The host's drives are far larger than DOS's largest, 2147483647 bytes: a byte total is 64-bit.
constexpr int64_t kByteTotalLimit = std::numeric_limits<int64_t>::max();

struct WalkCounts {
  uint32_t files = 0;
  uint32_t dirs = 0;
  int64_t bytes = 0;
  int64_t clusters = 0;  // 2048-byte clusters of the files met, when counted
};

// What differs between the walkers built on the one walk.
struct WalkRules {
  uint8_t refused_code = 1;      // a mask other than "*.*" with recursion, or a path too deep
  uint8_t overflow_code = 1;     // the byte total would pass its limit
  uint8_t failed_code = 1;       // a directory could not be listed for want of file handles
  bool esc_to_column_1 = false;  // character 13 before the interrupt message
  uint32_t esc_pause_ms = 0;     // pause after the interrupt message
  bool count_clusters = false;
  // Shown on the progress line in place of the first characters of every path: the starting
  // directory spelled otherwise, as long as the one walked (brenik walks its test directory as
  // typed and shows it upper-cased). Empty: each path as walked.
  ShortStr shown_start;
};

uint8_t WalkTreeWith(const ShortStr& path, WalkCounts& counts, int progress_mode, bool recurse,
                     const WalkRules& rules);

// The toolkit's walker: result 0 when the walk ran to its end, 1 when it stopped early.
uint8_t WalkTree(const ShortStr& path, uint32_t& files, uint32_t& dirs, int64_t& bytes,
                 int progress_mode, bool recurse);

}  // namespace vorn
