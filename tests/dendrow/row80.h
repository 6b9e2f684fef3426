// A whole screen row of text, as the dendrow tests compare the screen row by row.
#pragma once

#include <string>

namespace vorn {

// `text` padded with blanks to 80 characters.
inline std::string Row80(const std::string& text) {
  return text + std::string(80 - text.size(), ' ');
}

}  // namespace vorn
