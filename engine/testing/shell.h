// Running a command line through the shell in a test: its standard output and its exit code;
// quoting a word for it.
#pragma once

#include <string>

namespace vorn {

struct ShellRun {
  std::string out;     // everything the command wrote to its standard output
  int exit_code = -1;  // -1 when it did not exit normally (a signal) or could not be started
};

ShellRun RunShell(const std::string& command);

// `s` quoted for the shell: one word that stands for exactly these bytes.
std::string ShellQuoted(const std::string& s);

}  // namespace vorn
