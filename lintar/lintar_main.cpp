// The comparer's main routine.
#include "lintar/lintar_main.h"

#include <memory>

#include "engine/dos/console.h"
#include "engine/dos/system.h"
#include "lintar/command_line.h"
#include "lintar/comparison.h"
#include "lintar/preparation.h"

namespace vorn {

// Runs one comparison on a single heap-held state, which the parameter scan, the loading of the
// files, the pass and the report share in turn.
void LintarMain(const BuildTexts& texts, SearchMethod search, SearchProbe* probe) {
  auto state = std::make_unique<LintarState>();
  LintarState& s = *state;
  // Set before any line is hashed, since hashes made by two different functions would not meet.
  if (probe && probe->hash) s.Hash = LineHash(probe->hash);
  if (probe) s.MapSecondFile = probe->second_file_mapped;

  TextAttr = 10;
  WriteText(texts.title);
  TextAttr = 15;
  WriteText(" Available Memory ");
  WriteInt(FreeMemory());
  WriteText(" B");
  WriteLineEnd();

  if (ParamCount() < 2) {
    WriteHelp(texts);
    ExitProgram(1);
  }

  ScanParameters(s);
  NameInputFiles(s);

  CountFirstFile(s);
  LoadSecondFile(s, search);
  WriteStatusLine(s);

  ComparePass(s, search);
  if (probe) {
    // Read after the pass, whose look-ups add to the counts; the index's own count outlives its
    // Clear.
    probe->text_comparisons = s.Index.TextComparisons() + s.Plan.TextComparisons();
    probe->plan_rounds = s.Plan.Rounds();
  }
  WriteReport(s, search);
}

}  // namespace vorn
