// Running a program on the machine: start-up steps, main routine, end of the run.
#include "engine/dos/program.h"

#include "engine/dos/files.h"
#include "engine/dos/system.h"

namespace vorn {

int RunOn(Machine& machine, const Program& program) {
  MachineScope scope(machine);
  int code = 0;
  try {
    for (auto startup : program.unit_startups) startup();
    program.main();
  } catch (const ProgramExit& exit) {
    code = exit.code;
  }
  machine.io_result = 0;
  FlushAllTextFiles();
  return code;
}

}  // namespace vorn
