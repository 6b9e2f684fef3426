// The host's own part of a machine: what the host layer keeps of a run for itself (the spools of
// its inputs, the names it has looked up, the text files open, the reading ahead of a walk),
// opaque to the DOS layer. The host installs it on the machine the first time it needs it,
// with the two functions the DOS layer calls on it; it ends with the machine. Through them the
// DOS layer reaches the host without depending on it. (Plain function pointers, not virtual
// functions: the part may first be made where the process can open no file, which a check of
// a dynamic type would need.)
#pragma once

namespace vorn {

struct HostPart {
  // The run is over (or a fatal error ends it): every text file's buffered output is written.
  void (*end_of_run)(HostPart& part) = nullptr;
  void (*destroy)(HostPart* part) = nullptr;
};

struct HostPartDeleter {
  void operator()(HostPart* part) const { part->destroy(part); }
};

}  // namespace vorn
