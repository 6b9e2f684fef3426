// The comparer's main routine: help or parameters, preparation of both files, the comparison
// pass and the report.
#pragma once

#include "lintar/build_texts.h"

namespace vorn {

// How the in-memory mode finds a line in the list: through the index beside it, or item by item
// (the reference the index is checked against). Both find the same item with the same effects.
enum class MemorySearch { kIndexed, kItemWalk };

void LintarMain(const BuildTexts& texts, MemorySearch search);

}  // namespace vorn
