// Preparing both files before the comparison: the counting pass over the first file, the
// loading of the second file into the list while the heap has room, the choice between the
// in-memory and the re-reading mode, and the status line.
#pragma once

#include "lintar/lintar_main.h"
#include "lintar/lintar_state.h"

namespace vorn {

// The largest free heap block holds at least 256 bytes plus the length of Line2.
bool HeapHasRoom(const LintarState& s);

// Opens the first file (an error line and exit code 1 when it cannot be), counts its lines
// into Lines1 with a progress line every 64 lines, and closes it.
void CountFirstFile(LintarState& s);
// Opens the second file (an error line and exit code 1 when it cannot be), loads its lines
// into List while the heap has room, closes it and chooses the mode: in memory (Cur on the
// first item) or re-reading (the second file open again from its start).
void LoadSecondFile(LintarState& s, SearchMethod search);
void WriteStatusLine(const LintarState& s);

}  // namespace vorn
