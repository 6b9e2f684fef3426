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

struct Program {
  const char* name;
  uint32_t heap_bytes;
  std::vector<void (*)()> unit_startups;  // run before main, in this order
  void (*main)();                         // returning from it is exit code 0
};

// Runs `program` on `machine` (which becomes current) and returns its exit code. The machine's
// params, devices and drives must be set; its display is not finished here.
int RunOn(Machine& machine, const Program& program);

}  // namespace vorn
