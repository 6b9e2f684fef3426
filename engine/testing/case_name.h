// Names of value-parameterised test cases: made from the words that say what a case tests, so
// that test listings and `ctest -R` show and pick each case by its meaning.
#pragma once

#include <string>
#include <string_view>

namespace vorn {

// "typed and Enter" -> "TypedAndEnter": each word begins in upper case and only letters and
// digits stay, which makes a valid test name ("re-reading" -> "Rereading").
std::string CaseName(std::string_view words);

}  // namespace vorn
