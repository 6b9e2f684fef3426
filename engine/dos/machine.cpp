// Which DOS machine is current: the one the DOS services act on while a program runs.
#include "engine/dos/machine.h"

#include <cstdlib>

namespace vorn {
namespace {
Machine* g_current = nullptr;
}

Machine& M() {
  if (!g_current) std::abort();  // a DOS service used with no machine: a bug in the caller
  return *g_current;
}

bool HasMachine() { return g_current != nullptr; }

MachineScope::MachineScope(Machine& machine) : previous_(g_current) { g_current = &machine; }
MachineScope::~MachineScope() { g_current = previous_; }

}  // namespace vorn
