// Looking the current first-file line (Line1) up in the second file. Each search sets Found and
// clears SameOrder and Identical as the comparison's verdicts require.
#pragma once

#include "lintar/lintar_main.h"
#include "lintar/lintar_state.h"
#include "lintar/reread_plan.h"

namespace vorn {

// In-memory mode, item by item: from Cur to the end of the list, then (clearing SameOrder) from
// the first item, until a match or back at the start. Identical is cleared by every item that
// does not match. Cur is left after the match.
void SearchListByWalk(LintarState& s);
// In-memory mode through the index: the same item, the same Cur and the same verdicts as the
// walk, without walking. `line1` is Line1's text where it was read (which the search reads
// sooner than the copy just made of it in Line1).
void SearchListByIndex(LintarState& s, std::string_view line1);
// Re-reading mode: the next line of the second file first; on a mismatch the second file is
// read again from its start.
void SearchByRereading(LintarState& s);
// Re-reading mode through the index of the second file's lines: the search worked out for Line1
// by the plan of its batch, with the same line, the same next line and the same verdicts as
// reading the file again.
void ApplyRereadStep(LintarState& s, const RereadPlan::Step& step);
// Whether the second file is used up: the list passed in the in-memory mode, the file at its
// end in the re-reading mode.
bool SecondFileUsedUp(LintarState& s, SearchMethod search);

}  // namespace vorn
