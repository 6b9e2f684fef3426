// The comparer's command line: the help text, the switches and the output name, the naming of
// both input files and the refusal of an output file that is one of them.
#pragma once

#include "lintar/build_texts.h"
#include "lintar/lintar_state.h"

namespace vorn {

void WriteHelp(const BuildTexts& texts);
// Parameters 3 to the last: "/c" (second character, any case), "/=", one output name; every
// other one gets an "Error Parameter " line and is skipped.
void ScanParameters(LintarState& s);
// File1 by parameter 1; File2 by parameter 2, completed by parameter 1's name part when
// parameter 2 names only a directory or drive. Line2 is left holding the name part.
void NameInputFiles(LintarState& s);
// The output file, whatever its name, is one of the two input files (the create refused to
// empty it): the run ends with an error line and exit code 1, nothing written.
[[noreturn]] void RefuseOutputIsInput(const LintarState& s);

}  // namespace vorn
