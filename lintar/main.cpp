// The comparer's executable: lintar, or lintar2 when built with VORN_LINTAR2.
#include "engine/host/runner/run_program.h"
#include "lintar/programs.h"

int main(int argc, char** argv) {
#ifdef VORN_LINTAR2
  return vorn::RunProgramOnHost(vorn::kLintar2, argc, argv);
#else
  return vorn::RunProgramOnHost(vorn::kLintar, argc, argv);
#endif
}
