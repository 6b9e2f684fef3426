// Private mount namespaces for tests: made by util-linux's unshare for a script, by unshare(2)
// for a child process.
#include "engine/testing/mount_namespace.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorn {
namespace {

// Gives tests two ways into a private mount namespace. CanMakeMountNamespace probes with the same
// unshare command line that RunInMountNamespace uses later, so both ask the system for the same
// thing. InMountNamespace forks and calls unshare(2) in the child, so that a C++ body can mount
// there while the test process keeps its own view.
const char* const kUnshare = "unshare --mount --propagation private ";

}  // namespace

bool CanMakeMountNamespace(std::string* why_not) {
  if (RunShell("command -v unshare >/dev/null 2>&1").exit_code != 0) {
    *why_not = "unshare (util-linux) is not installed";
    return false;
  }
  ShellRun probe = RunShell(std::string(kUnshare) + "true 2>&1");
  if (probe.exit_code != 0) {
    *why_not = "no private mount namespace may be made here: " + probe.out;
    return false;
  }
  return true;
}

ShellRun RunInMountNamespace(const std::string& script) {
  return RunShell(std::string(kUnshare) + "sh -c " + ShellQuoted(script));
}

std::string KernelMountsScript(const std::string& before, const std::string& after) {
  // The && chain stops at the first failure, and the braces turn a refused mount into exit code 77
  // instead of an ordinary failure.
  return "mkdir -p t/a t/real && printf x > t/a/f"
         " && { mount -t tmpfs vorn-test t/real || { echo 'cannot mount a tmpfs'; exit 77; }; }"
         " && printf yyyy > t/real/g && " +
         before +
         " && mkdir t/proc t/sys"
         " && { mount -t proc proc t/proc || { echo 'cannot mount proc'; exit 77; }; }"
         " && { mount -t sysfs sysfs t/sys || { echo 'cannot mount sysfs'; exit 77; }; } && " +
         after;
}

int InMountNamespace(const std::function<int(std::string* why_not)>& body, std::string* why_not) {
  int ends[2];
  if (pipe(ends) != 0) {
    *why_not = "no pipe";
    return kCannotMount;
  }
  pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    std::string why;
    int code = kCannotMount;
    // A new namespace copies the mounts with their propagation, so everything from / down is made
    // private before the body runs; otherwise its mounts could spread outside.
    if (unshare(CLONE_NEWNS) != 0) {
      why = std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
    } else if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      why = std::string("mount propagation private: ") + std::strerror(errno);
    } else {
      code = body(&why);
    }
    if (write(ends[1], why.data(), why.size()) < 0) code = kCannotMount;
    // _exit skips the exit handlers and the stdio buffers copied from the test process.
    _exit(code);
  }
  close(ends[1]);
  why_not->clear();
  char buffer[512];
  // Reading to the end before waitpid keeps a long reason from blocking the child on a full pipe.
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) != 0;) {
    if (n > 0) why_not->append(buffer, static_cast<size_t>(n));
    if (n < 0 && errno != EINTR) break;
  }
  close(ends[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace vorn
