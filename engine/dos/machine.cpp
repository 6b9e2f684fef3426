// Which DOS machine is current: the one the DOS services act on while a program runs.
#include "engine/dos/machine.h"

#include <cstdlib>

namespace vorn {
namespace machine_detail {
Machine* current = nullptr;

void NoMachine() {
  std::abort();  // a DOS service used with no machine: a bug in the caller
}
}  // namespace machine_detail

bool HasMachine() { return machine_detail::current != nullptr; }

MachineScope::MachineScope(Machine& machine) : previous_(machine_detail::current) {
  machine_detail::current = &machine;
}
MachineScope::~MachineScope() { machine_detail::current = previous_; }

}  // namespace vorn
