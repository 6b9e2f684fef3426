// The host's own part of a machine: what the host layer keeps of a run for itself (the spools of
// its inputs, the names it has looked up, the text files open, the reading ahead of a walk),
// opaque to the DOS layer. The host installs it on the machine the first time it needs it; it
// ends with the machine. Through it the DOS layer reaches the host without depending on it.
#pragma once

namespace vorn {

class HostPart {
 public:
  virtual ~HostPart() = default;
  // The run is over (or a fatal error ends it): every text file's buffered output is written.
  virtual void EndOfRun() = 0;
};

}  // namespace vorn
