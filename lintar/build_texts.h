// The two texts by which the real-mode and the protected-mode build of the comparer differ.
#pragma once

namespace vorn {

struct BuildTexts {
  const char* title;  // the title line's version text
  const char* usage;  // the help text's usage line
};

}  // namespace vorn
