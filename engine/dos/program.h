// A program of the suite as the machine runs it: the start-up steps of its units in link order,
// then its main routine, then the end of the run (files flushed) with its exit code.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/dos/machine.h"

namespace vorn {

constexpr uint32_t kRealModeHeapBytes = 573440;
constexpr uint32_t kProtectedModeHeapBytes = 268435456;

// What a program says of itself when asked on the host's command line (--help, --version).
struct ProgramAbout {
  const char* version;         // as its title line gives it ("1.08f")
  const char* engine_version;  // as the toolkit's banner in it gives it ("1.14-")
  const char* usage;           // usage lines, what it does, its parameters, switches and keys
  const char* own_settings;    // lines on the VORN_* settings it alone reads; may be empty
};

struct Program {
  const char* name;  // the host program's name ("brenik"), which begins its host messages
  uint32_t heap_bytes;
  std::vector<void (*)()> unit_startups;  // run before main, in this order
  void (*main)();                         // returning from it is exit code 0
  const ProgramAbout* about = nullptr;    // null: no --help or --version (test programs)
};

// Runs `program` on `machine` (which becomes current) and returns its exit code. The machine's
// params, devices and drives must be set; its display is not finished here. Host memory that
// the program cannot get ends it with 203, as its heap does.
int RunOn(Machine& machine, const Program& program);

}  // namespace vorn
