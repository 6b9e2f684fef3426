// Running a program in a test on a pseudo-terminal of its own, as in a terminal window: the
// terminal is its controlling terminal and its standard input, output and error, and the test
// gets every byte it wrote to the terminal.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vorn {

struct PtyRun {
  std::string out;     // everything written to the terminal
  int exit_code = -1;  // -1 when it did not exit normally (a signal) or could not be started
};

// Runs `argv` (argv[0] the program's path) on a terminal of `columns` x `rows`, with the
// environment's NAME=VALUE settings in `env` added. After each read of its output, `answer`
// (when given) sees everything written so far and may write keys to `master`.
PtyRun RunOnPty(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                int columns, int rows,
                const std::function<void(const std::string& out, int master)>& answer = {});

}  // namespace vorn
