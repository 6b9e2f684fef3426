// A program run on a pseudo-terminal of its own.
#include "engine/testing/pty_run.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vorn {

// Runs a program on a new pseudo-terminal and collects what it writes there. The child sets up the
// slave side and executes the program, while the parent reads the master side, calls answer after
// each read, and reaps the child once reading ends.
PtyRun RunOnPty(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                int columns, int rows,
                const std::function<void(const std::string& out, int master)>& answer) {
  PtyRun run;
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    if (master >= 0) close(master);
    return run;
  }
  std::string slave = ptsname(master);
  pid_t pid = fork();
  if (pid == 0) {
    // Only a session leader without a controlling terminal can gain one by opening it, so this
    // comes before open.
    setsid();
    int tty = open(slave.c_str(), O_RDWR);  // becomes the controlling terminal
    // Set before execv, so that the program finds the size at its first query.
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(tty, TIOCSWINSZ, &ws);
    for (int fd = 0; fd <= 2; ++fd) dup2(tty, fd);
    if (tty > 2) close(tty);
    for (const std::string& setting : env) {
      // Splits at the first '=' only, so the value may hold more of them.
      size_t eq = setting.find('=');
      setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  char buf[4096];
  // When fork failed the loop is skipped and exit_code stays -1.
  while (pid > 0) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO once the program has ended and closed the terminal
    run.out.append(buf, static_cast<size_t>(n));
    if (answer) answer(run.out, master);
  }
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    run.exit_code = WEXITSTATUS(status);
  }
  close(master);
  return run;
}

}  // namespace vorn
