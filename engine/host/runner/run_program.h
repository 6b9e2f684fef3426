// Runs a program of the suite on the host: the DOS machine built from the VORN_* settings, the
// display chosen by what standard output is, the exit code returned for main() to return.
#pragma once

#include "engine/dos/program.h"

namespace vorn {

int RunProgramOnHost(const Program& program, int argc, char** argv);

}  // namespace vorn
