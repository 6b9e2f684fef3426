// The comparer's main routine: help or parameters, preparation of both files, the comparison
// pass and the report.
#pragma once

#include "lintar/build_texts.h"

namespace vorn {

// How a line of the first file is found in the second: through the indexes (beside the list in
// the in-memory mode, of the file's lines in the re-reading mode), or as the reference they are
// checked against (the list item by item, the file read again from its start). Both find the
// same line with the same effects.
enum class SearchMethod { kIndexed, kReference };

void LintarMain(const BuildTexts& texts, SearchMethod search);

}  // namespace vorn
