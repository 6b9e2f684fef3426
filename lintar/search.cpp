// The comparer's look-up of a first-file line in the second file, in its four forms.
#include "lintar/search.h"

#include <algorithm>

#include "engine/dos/files.h"
#include "engine/toolkit/text.h"
#include "lintar/io_errors.h"

namespace vorn {

void SearchListByWalk(LintarState& s) {
  s.SearchStart = s.Cur;
  do {
    if (!s.Cur) {
      s.SameOrder = false;
      s.List->First();
      s.Cur = s.List->Current();
    } else {
      if (EqualStr(static_cast<LineItem*>(s.Cur)->View(), s.Line1, s.CaseSensitive)) {
        s.Found = true;
      } else {
        s.Identical = false;
      }
      s.Cur = s.List->Next();
    }
  } while (s.Cur != s.SearchStart && !s.Found);
}

// The walk compares the items from the start item p (the first item when it starts past the
// last one, after a wrap) cyclically until the first match m. So: a wrap happens when the
// search starts past the last item, when m lies before p, or when nothing matches; Identical
// survives only a match at the first item compared.
void SearchListByIndex(LintarState& s, std::string_view line1) {
  if (s.Index.Size() == 0) {
    s.SameOrder = false;
    return;
  }
  auto* first_compared = static_cast<LineItem*>(s.Cur);
  if (!first_compared) {
    s.SameOrder = false;
    first_compared = static_cast<LineItem*>(s.List->Head()->GetNext());
  }
  std::optional<LineIndex::Match> match = s.Index.FindFrom(line1, s.Line1Hash, first_compared);
  if (!match) {
    s.SameOrder = false;
    s.Identical = false;
    return;  // every item compared once: Cur is back where the search began
  }
  if (match->wrapped) s.SameOrder = false;
  if (match->item != first_compared) s.Identical = false;
  s.Found = true;
  s.Cur = match->item->GetNext();
}

void ApplyRereadStep(LintarState& s, const RereadPlan::Step& step) {
  s.Found = step.found;
  if (step.clears_same_order) s.SameOrder = false;
  if (step.clears_identical) s.Identical = false;
  s.NextLine2 = step.next_line2;
}

bool SecondFileUsedUp(LintarState& s, SearchMethod search) {
  if (s.InMemory) return s.Cur == nullptr;
  if (search == SearchMethod::kIndexed && s.Reread.Built()) return s.NextLine2 == s.Reread.Lines();
  return AtEndChecked(s.File2);
}

void SearchByRereading(LintarState& s) {
  bool at_end = AtEnd(s.File2);
  IoCheck();
  if (!at_end) {
    ReadLine(s.File2, s.Line2);
    IoCheck();
    s.Line2Read = true;
  } else {
    s.Identical = false;
  }
  // Before any line of the second file was read, Line2 holds a name, not a line.
  if (s.Line2Read && EqualStr(s.Line1, s.Line2, s.CaseSensitive)) {
    s.Found = true;
    return;
  }
  s.SameOrder = false;
  CloseText(s.File2);
  IoCheck();
  OpenText(s.File2);
  IoCheck();
  while (!s.Found) {
    at_end = AtEnd(s.File2);
    IoCheck();
    if (at_end) break;
    ReadLine(s.File2, s.Line2);
    IoCheck();
    s.Line2Read = true;
    if (EqualStr(s.Line1, s.Line2, s.CaseSensitive)) s.Found = true;
  }
}

}  // namespace vorn
