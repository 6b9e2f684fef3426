// The read-speed tester on the host.
#include "brenik/brenik.h"
#include "engine/host/runner/run_program.h"

int main(int argc, char** argv) {
  return vorn::RunProgramOnHost(vorn::kBrenik, argc, argv);
}
