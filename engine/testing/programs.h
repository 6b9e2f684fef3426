// Where a test finds the suite's programs: the bin directory of the build the test belongs to,
// wherever the test is started from, or the directory that VORN_BIN names.
#pragma once

#include <string>

namespace vorn {

// The host path of the program `name` ("dendrow", "lintar2" ...).
std::string ProgramPath(const std::string& name);

}  // namespace vorn
