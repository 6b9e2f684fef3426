// What separates the names of a DOS path, and what ends its directory part: the one rule that
// every routine which splits a path, joins one, or asks whether one names a directory follows.
// A path typed on the host may separate its names with "/" as well as "\"; both are the same
// separator everywhere. (Whether a parameter that begins with "/" is a switch is each program's
// own rule, asked before its text is taken as a path.)
#pragma once

#include <string_view>

namespace vorn {

constexpr std::string_view kPathSeparators = "\\/";
// A separator, or the ":" after a drive letter.
constexpr std::string_view kDirectoryPartEnds = "\\/:";

constexpr bool IsPathSeparator(char c) {
  return kPathSeparators.find(c) != std::string_view::npos;
}
constexpr bool EndsDirectoryPart(char c) {
  return kDirectoryPartEnds.find(c) != std::string_view::npos;
}

}  // namespace vorn
