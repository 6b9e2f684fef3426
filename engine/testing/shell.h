// Running a command line through the shell in a test: its standard output and its exit code.
#pragma once

#include <string>

namespace vorn {

struct ShellRun {
  std::string out;     // everything the command wrote to its standard output
  int exit_code = -1;  // -1 when it did not exit normally (a signal) or could not be started
};

ShellRun RunShell(const std::string& command);

}  // namespace vorn
