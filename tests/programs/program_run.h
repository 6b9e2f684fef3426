// Running one of the suite's programs from a test as a user would from a shell: its standard
// output, standard error and exit code.
#pragma once

#include <string>

namespace vorn {

struct ProgramRun {
  std::string out, err;
  int exit_code = -1;
};

// Runs the program `name` of this build with `args` (shell words) and `settings` (shell
// assignments before it) in the directory `dir`, its keys from /dev/null.
ProgramRun RunProgramIn(const std::string& dir, const std::string& name, const std::string& args,
                        const std::string& settings = "");
// The same in a fresh empty directory.
ProgramRun RunProgram(const std::string& name, const std::string& args,
                      const std::string& settings = "");

}  // namespace vorn
