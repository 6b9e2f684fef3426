// Running a program on the machine: start-up steps, main routine, end of the run.
#include "engine/dos/program.h"

#include <new>

#include "engine/dos/system.h"

namespace vorn {

int RunOn(Machine& machine, const Program& program) {
  MachineScope scope(machine);
  int code = 0;
  try {
    try {
      for (auto startup : program.unit_startups) startup();
      program.main();
    } catch (const std::bad_alloc&) {
      // Host memory that the program cannot get (the indexes it keeps beside its heap, a
      // buffer) ends it as memory that its heap cannot give does.
      FatalError(203);
    }
  } catch (const ProgramExit& exit) {
    code = exit.code;
  }
  machine.io_result = 0;
  if (machine.host) machine.host->end_of_run(*machine.host);
  return code;
}

}  // namespace vorn
