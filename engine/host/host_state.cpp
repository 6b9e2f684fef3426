// The host's part of a machine (see host_state.h).
#include "engine/host/host_state.h"

#include "engine/dos/files.h"

namespace vorn {

void HostState::EndOfRun() {
  FlushAllTextFiles();
}

}  // namespace vorn
