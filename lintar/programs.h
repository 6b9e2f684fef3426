// The comparer's two builds as programs of the suite: Lintar (real mode) and Lintar2 (the
// protected-mode build with its larger heap). Each build's library defines one of them.
#pragma once

#include "engine/dos/program.h"
#include "lintar/build_texts.h"

namespace vorn {

extern const Program kLintar;
extern const Program kLintar2;

// The texts of each build, for runs of the comparer with another search (tests).
extern const BuildTexts kLintarTexts;
extern const BuildTexts kLintar2Texts;

}  // namespace vorn
