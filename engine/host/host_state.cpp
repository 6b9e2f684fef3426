// The host's part of a machine (see host_state.h).
#include "engine/host/host_state.h"

#include "engine/dos/files.h"

namespace vorn {

HostState::HostState() {
  end_of_run = [](HostPart&) { FlushAllTextFiles(); };
  destroy = [](HostPart* part) { delete static_cast<HostState*>(part); };
}

}  // namespace vorn
