// The two ways dendrow's run ends on the screen: the totals with their CD cluster figures, or
// the line that names the error that stopped the scan.
#pragma once

#include <cstdint>

#include "engine/toolkit/walk_tree.h"

namespace vorn {

void WriteTotalsReport(const WalkCounts& totals);
void WriteErrorReport(uint8_t code);

}  // namespace vorn
