// Running a command line through the shell in a test, taking its output and exit code.
#include "engine/testing/shell.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace vorn {

// Runs commands through sh and returns their output and exit code. RunShell leaves the work to
// popen; RunShellLimited forks by itself, because descriptors and limit must be set between fork
// and exec. Both read to the end of the output before waiting, so a full pipe cannot hold up the
// command.
ShellRun RunShell(const std::string& command) {
  ShellRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  int status = pclose(pipe);
  if (status != -1 && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  return run;
}

ShellRun RunShellLimited(const std::string& command, int resource, uint64_t limit) {
  ShellRun run;
  int ends[2];
  if (pipe(ends) != 0) return run;
  int empty = open("/dev/null", O_RDONLY | O_CLOEXEC);
  pid_t child = fork();
  if (child == 0) {
    dup2(empty, STDIN_FILENO);
    dup2(ends[1], STDOUT_FILENO);
    // Closes the original pipe ends too, now that standard output has its own copy.
    close_range(3, ~0U, 0);
    rlimit r{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    // Comes after the child's own set-up, so that a low limit cannot hinder the dup2 calls.
    if (setrlimit(static_cast<__rlimit_resource>(resource), &r) != 0) _exit(126);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // While the parent held this end open, read would never report the end of the output.
  close(ends[1]);
  if (empty >= 0) close(empty);
  if (child < 0) {
    close(ends[0]);
    return run;
  }
  char buffer[4096];
  ssize_t n;
  while ((n = read(ends[0], buffer, sizeof buffer)) != 0) {
    if (n > 0) {
      run.out.append(buffer, static_cast<size_t>(n));
    } else if (errno != EINTR) {
      break;
    }
  }
  close(ends[0]);
  int status = 0;
  if (waitpid(child, &status, 0) == child && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  return run;
}

std::string ShellQuoted(const std::string& s) {
  std::string quoted = "'";
  // A single quote closes the word, adds an escaped quote and opens it again: it's becomes
  // 'it'\''s'.
  for (char c : s) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace vorn
