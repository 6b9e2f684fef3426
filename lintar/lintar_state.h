// The state of one comparer run: every variable of the comparer, under its own name, with its
// compiled-in value. A run starts from a fresh one.
#pragma once

#include <cstdint>

#include "beadlist/item_list.h"
#include "engine/cells/short_str.h"
#include "engine/dos/files.h"
#include "engine/dos/machine.h"
#include "lintar/line_index.h"
#include "lintar/line_key.h"
#include "lintar/reread_index.h"
#include "lintar/reread_plan.h"

namespace vorn {

struct LintarState {
  // Settings (command line).
  bool InMemory = true;       // all lines of the second file are held in List
  bool CaseSensitive = true;  // "/c" clears it
  bool WriteMissing = true;   // "/=" clears it: the lines found are written instead
  ShortStr OutName;           // empty: results go to the console

  // Verdicts, only ever cleared during the pass.
  bool SameOrder = true;
  bool Identical = true;

  TextFile File1;
  TextFile File2;
  ShortStr Line1;          // the current first-file line (scratch before the pass)
  uint64_t Line1Hash = 0;  // Hash.Of Line1, for the searches through the indexes
  ShortStr Line2;  // the last second-file line read; before that the second name's name part

  // Line counters, 32 bits wide.
  uint32_t Lines1 = 0;
  uint32_t Loaded2 = 0;
  uint32_t DiffCount = 0;
  uint32_t SameCount = 0;

  // The indexes' hash, keyed by the machine's seed for this run.
  LineHash Hash{M().hash_seed};
  ItemList* List = nullptr;  // the second file's lines, on the DOS heap
  ListItem* Cur = nullptr;   // where the next in-memory search begins; nil past the last item
  LineIndex Index;           // List's lines by text, in host memory beside it
  // The re-reading mode through its index: the second file's lines, and the number of the line
  // the file would read next (Reread.Lines() at its end).
  RereadIndex Reread;
  uint32_t NextLine2 = 0;
  RereadPlan Plan;            // the searches of the batch of first-file lines being compared
  bool MapSecondFile = true;  // the plans confirm in the second file mapped, where it can be

  // The comparison pass.
  uint32_t LineNo = 0;
  bool Found = false;
  bool EscPressed = false;
  ListItem* SearchStart = nullptr;  // where the item-by-item walk began
  TextFile OutFile;
  bool Line2Read = false;  // Line2 holds a line of the second file, not its name part
};

}  // namespace vorn
