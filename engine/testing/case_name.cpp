// Test case names from the words that describe a case.
#include "engine/testing/case_name.h"

namespace vorn {

std::string CaseName(std::string_view words) {
  std::string name;
  bool word_start = true;
  for (char c : words) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool digit = c >= '0' && c <= '9';
    if (c == ' ') {
      word_start = true;
    } else if (letter || digit) {
      name += word_start && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      word_start = false;
    }
  }
  return name;
}

}  // namespace vorn
