// The comparer's main routine: help or parameters, preparation of both files, the comparison
// pass and the report.
#pragma once

#include <cstdint>

#include "lintar/build_texts.h"
#include "lintar/line_key.h"

namespace vorn {

// How a line of the first file is found in the second: through the indexes (beside the list in
// the in-memory mode, of the file's lines in the re-reading mode), or as the reference they are
// checked against (the list item by item, the file read again from its start). Both find the
// same line with the same effects.
enum class SearchMethod { kIndexed, kReference };

// What a test may change about the searches of a run, and what it sees of them once the
// comparison is over.
struct SearchProbe {
  LineHash::Function hash = nullptr;  // in place of the run's keyed hash
  // false: the re-reading plans read the second file at positions, as where it cannot be mapped
  bool second_file_mapped = true;
  uint64_t text_comparisons = 0;  // second-file texts the searches compared with a line
  uint64_t plan_rounds = 0;       // rounds of the re-reading plans (at most two a batch)
};

void LintarMain(const BuildTexts& texts, SearchMethod search, SearchProbe* probe = nullptr);

}  // namespace vorn
