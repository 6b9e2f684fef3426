// The terminal lent to a program: raw mode, signal handlers that give it back, pacing.
#include "engine/host/tty_session.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "engine/cells/screen.h"

namespace vorn::tty {
namespace {

// Everything below is read by signal handlers: set before they are installed, or atomic.
int g_in_fd = -1;
int g_out_fd = -1;
termios g_saved;
termios g_raw;
volatile sig_atomic_t g_raw_on = 0;
volatile sig_atomic_t g_prompt_row = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_resumed = 0;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSessionSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};

struct Saved {
  int signal;
  struct sigaction action;
  bool replaced;
};
Saved g_previous[sizeof kEndingSignals / sizeof(int) + sizeof kCrashSignals / sizeof(int) +
                 sizeof kSessionSignals / sizeof(int)];
size_t g_previous_count = 0;
struct sigaction g_previous_alarm;

// Async-signal-safe: only write(2) and stack memory.
void WriteRaw(const char* data, size_t length) {
  while (length > 0) {
    ssize_t n = write(g_out_fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<size_t>(n);
  }
}

// Async-signal-safe: the terminal's settings back, then any sequence a cut-off frame left open
// cancelled (CAN), colours, cursor shape and visibility reset, and the cursor on the line after the DOS cursor with the rest of the screen cleared
// below it, so that the final screen stays and the shell's prompt starts on a clean line.
void GiveBack() {
  if (g_raw_on) tcsetattr(g_in_fd, TCSANOW, &g_saved);
  char buf[64];
  size_t n = 0;
  auto put = [&](const char* s) {
    while (*s) buf[n++] = *s++;
  };
  put("\x18\x1B[0m\x1B[0 q\x1B[?25h");
  int row = g_prompt_row;
  if (row > 0) {
    char digits[8];
    int d = 0;
    for (; row > 0 && d < 7; row /= 10) digits[d++] = static_cast<char>('0' + row % 10);
    put("\x1B[");
    while (d > 0) buf[n++] = digits[--d];
    put(";1H");
  }
  put("\r\n\x1B[J");
  WriteRaw(buf, n);
}

void OnEndingSignal(int sig) {
  GiveBack();
  signal(sig, SIG_DFL);
  raise(sig);  // delivered with its default action once this handler returns
}

void OnStop(int) {
  int saved_errno = errno;
  GiveBack();
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // the program stops here until SIGCONT
  struct sigaction again {};
  again.sa_handler = OnStop;
  again.sa_flags = SA_RESTART;
  sigemptyset(&again.sa_mask);
  sigaction(SIGTSTP, &again, nullptr);
  errno = saved_errno;
}

void OnContinue(int) {
  int saved_errno = errno;
  if (g_raw_on) tcsetattr(g_in_fd, TCSANOW, &g_raw);
  g_resumed = 1;
  Screen::draw_due = true;
  errno = saved_errno;
}

void OnResize(int) {
  g_resized = 1;
  Screen::draw_due = true;
}

void OnAlarm(int) {
  Screen::draw_due = true;
}

void Handle(int sig, void (*handler)(int), bool only_if_default) {
  struct sigaction previous;
  sigaction(sig, nullptr, &previous);
  bool keep = previous.sa_handler == SIG_IGN ||
              (only_if_default &&
               ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL));
  g_previous[g_previous_count++] = {sig, previous, !keep};
  if (keep) return;
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

}  // namespace

bool EnterRaw(int in_fd) {
  if (isatty(in_fd) != 1 || tcgetattr(in_fd, &g_saved) != 0) return false;
  g_in_fd = in_fd;
  g_raw = g_saved;
  g_raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
  g_raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  g_raw.c_cc[VMIN] = 1;
  g_raw.c_cc[VTIME] = 0;
  if (tcsetattr(in_fd, TCSANOW, &g_raw) != 0) return false;
  g_raw_on = 1;
  return true;
}

void Install(int out_fd) {
  g_out_fd = out_fd;
  g_previous_count = 0;
  for (int sig : kEndingSignals) Handle(sig, OnEndingSignal, false);
  for (int sig : kCrashSignals) Handle(sig, OnEndingSignal, true);
  Handle(SIGTSTP, OnStop, false);
  Handle(SIGCONT, OnContinue, false);
  Handle(SIGWINCH, OnResize, false);
}

void Leave(int prompt_row) {
  // Handlers go first, so that none can give the terminal back a second time.
  for (size_t i = g_previous_count; i-- > 0;) {
    if (g_previous[i].replaced) sigaction(g_previous[i].signal, &g_previous[i].action, nullptr);
  }
  g_previous_count = 0;
  g_prompt_row = prompt_row;
  GiveBack();
  g_raw_on = 0;
}

void SetPromptRow(int row) {
  g_prompt_row = row;
}

bool TakeResized() {
  if (!g_resized) return false;
  g_resized = 0;
  return true;
}

bool TakeResumed() {
  if (!g_resumed) return false;
  g_resumed = 0;
  return true;
}

void StartFrameTimer(int interval_ms) {
  struct sigaction action {};
  action.sa_handler = OnAlarm;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, &g_previous_alarm);
  itimerval timer{};
  timer.it_interval.tv_usec = interval_ms * 1000;
  timer.it_value = timer.it_interval;
  setitimer(ITIMER_REAL, &timer, nullptr);
}

void StopFrameTimer() {
  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &g_previous_alarm, nullptr);
}

bool Size(int fd, int* columns, int* rows) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
  *columns = ws.ws_col;
  *rows = ws.ws_row;
  return true;
}

bool WriteAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      int ready = poll(&p, 1, 1000);
      if (ready == 0 || (ready < 0 && errno != EINTR)) return false;
      continue;
    }
    if (n <= 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace vorn::tty
