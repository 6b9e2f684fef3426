// Running a shell script in a private mount namespace of its own (mount propagation private),
// where a test may mount file systems (tmpfs, proc, sysfs) that go away with it and are seen by
// nothing else on the machine.
#pragma once

#include <functional>
#include <string>

#include "engine/testing/shell.h"

namespace vorn {

// Whether this machine lets a test make such a namespace; when it does not, `why_not` says why.
bool CanMakeMountNamespace(std::string* why_not);

// `script` run by sh in a namespace of its own; its standard output and exit code. A script
// that cannot mount what it needs says why on its output and exits with kCannotMount.
ShellRun RunInMountNamespace(const std::string& script);
constexpr int kCannotMount = 77;

// For RunInMountNamespace: makes the tree t below the current directory, t/a/f (1 byte) and the
// tmpfs t/real holding g (4 bytes); runs the script `before`; mounts proc on t/proc and sysfs on
// t/sys; runs the script `after`. Exits with kCannotMount when a mount is refused.
std::string KernelMountsScript(const std::string& before, const std::string& after);

// `body` run in a child process in a namespace of its own, as root of which it may mount file
// systems; the child's exit code is what `body` returns. kCannotMount when the namespace could
// not be made, or `body` could not mount what it needs; `why_not` then says why.
int InMountNamespace(const std::function<int(std::string* why_not)>& body, std::string* why_not);

}  // namespace vorn
