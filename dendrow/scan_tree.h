// ScanTree: dendrow's walk of a tree, the toolkit walker with its own result codes, the Esc
// text on column 1 followed by a pause, and the CD clusters of every file entry.
#pragma once

#include <cstdint>

#include "engine/cells/short_str.h"
#include "engine/toolkit/walk_tree.h"

namespace vorn {

constexpr int kClusterBytes = 2048;

// The scan's result codes, also the index into ScanErrorText.
constexpr uint8_t kScanDone = 0;
constexpr uint8_t kScanEscPressed = 1;
constexpr uint8_t kScanOverflow = 2;  // the byte total would pass its largest 64-bit value
constexpr uint8_t kScanRefused = 3;
// A directory could not be listed for want of file handles: the totals would miss it.
constexpr uint8_t kScanNoHandles = 4;

extern const ShortStr ScanErrorText[5];

// Adds to `totals` what the walk of `path` meets; 0 when it ran to its end, otherwise the code
// of what stopped it.
uint8_t ScanTree(const ShortStr& path, WalkCounts& totals, int progress_mode, bool recurse);

}  // namespace vorn
