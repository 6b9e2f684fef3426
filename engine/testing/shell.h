// Running a command line through the shell in a test, also under a resource limit: its
// standard output and its exit code; quoting a word for it.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

struct ShellRun {
  std::string out;     // everything the command wrote to its standard output
  int exit_code = -1;  // -1 when it did not exit normally (a signal) or could not be started
};

ShellRun RunShell(const std::string& command);

// RunShell in a shell that reads an empty standard input, has only standard input, output and
// error open, and runs under `limit` for the resource `resource` (RLIMIT_NOFILE, RLIMIT_AS ...),
// as after `ulimit` (soft and hard limit).
ShellRun RunShellLimited(const std::string& command, int resource, uint64_t limit);

// `s` quoted for the shell: one word that stands for exactly these bytes.
std::string ShellQuoted(const std::string& s);

}  // namespace vorn
