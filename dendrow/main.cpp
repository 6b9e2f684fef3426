// dendrow on the host: the program run with the host's command line, screen and keyboard.
#include "dendrow/dendrow.h"
#include "engine/host/runner/run_program.h"

int main(int argc, char** argv) {
  return vorn::RunProgramOnHost(vorn::kDendrow, argc, argv);
}
