// The comparison pass: every line of the first file looked up in the second, the selected lines
// written to the console or the output file, progress every 32 lines with Esc, and the report.
#pragma once

#include <cstddef>

#include "lintar/lintar_main.h"
#include "lintar/lintar_state.h"

namespace vorn {

// First-file lines read ahead at a time: in memory, the look-ups of a group of lines ask for
// their memory together; re-reading through the index, a batch's matches are confirmed in one
// sweep over the second file where it is not in memory, so batches are large.
constexpr size_t kMemoryBatchLines = 4096;
constexpr size_t kRereadBatchLines = 32768;

// The progress line of the check at LineNo: " In Progress ", LineNo in a field of 7, the bar
// and Lines1, then a carriage return; Esc waiting sets EscPressed, any other key is swallowed.
void ShowProgress(LintarState& s);
void ComparePass(LintarState& s, SearchMethod search);
// Ends the run: output file closed (with its Esc marker), the report, exit code 0.
[[noreturn]] void WriteReport(LintarState& s, SearchMethod search);
// The report of a pass stopped by Esc, "Esc Pressed (Line " LineNo "). Bye...", without a line
// end, in the colour in force.
void WriteEscPressed(const LintarState& s);

}  // namespace vorn
