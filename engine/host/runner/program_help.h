// --help, -h and --version as a program's first parameter, answered before any DOS machine,
// screen or terminal set-up: the usage (what the program does, its parameters and switches, the
// VORN_* settings it reads, where its manual page is) or its version and the suite's, written
// on standard output.
#pragma once

#include "engine/dos/program.h"

namespace vorn {

// True when argv[1] is exactly --help, -h or --version: the answer has then been written and
// *exit_code is 0, or 1 when standard output could not take it (a reader that closed its pipe
// is no failure). False, with nothing written, for every other command line.
bool AnswerHelpOrVersion(const Program& program, int argc, char** argv, int* exit_code);

}  // namespace vorn
