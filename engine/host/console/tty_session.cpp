// The terminal lent to a program: raw mode, signal handlers that give it back, pacing.
#include "engine/host/console/tty_session.h"

#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "engine/cells/screen.h"
#include "engine/codec/fixed_text.h"
#include "engine/codec/renderer.h"
#include "engine/host/console/plain_display.h"
#include "engine/host/ending/ending_signals.h"
#include "engine/host/posix/signal_actions.h"
#include "engine/host/posix/write_all.h"

namespace vorn::tty {
namespace {

// Everything below is read by signal handlers: set before they are installed, or atomic.
int g_in_fd = -1;
int g_out_fd = -1;
termios g_saved;
termios g_raw;
// Keys only (plain mode): the handlers only set the terminal's settings, and write nothing.
bool g_keys_only = false;
volatile sig_atomic_t g_raw_on = 0;
// Keys only: a stop gave the settings back, and they are not taken again yet. Set only by the
// stop that gave them back, so that settings another program set are never taken over.
volatile sig_atomic_t g_keys_given_back = 0;
volatile sig_atomic_t g_prompt_row = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_resumed = 0;
volatile sig_atomic_t g_pushed_up = 0;
volatile sig_atomic_t g_drawing = 0;  // the thread that draws, 0: none
volatile sig_atomic_t g_ending = 0;
const Screen* g_screen = nullptr;

// A whole frame drawn from scratch, built where nothing may allocate.
char g_frame_bytes[Renderer::kMaxFrameBytes];
Renderer g_handler_renderer;  // in the display's palette once installed

constexpr int kSessionSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};

posix::SavedAction g_previous[sizeof kSessionSignals / sizeof(int)];
size_t g_previous_count = 0;

// Async-signal-safe: only write(2) and stack memory.
void WriteRaw(const char* data, size_t length) {
  posix::WriteAll(g_out_fd, data, length);
}

// The settings `saved` with no echo, no line editing, no flow control, Enter as CR; Ctrl-C,
// Ctrl-\ and Ctrl-Z still raise their signals, and output is processed as before.
termios RawOf(const termios& saved) {
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// Async-signal-safe: whether the lent terminal's input settings are still the raw ones set here,
// which nothing else (a pager started in the same pipeline) has changed since.
bool StillRaw() {
  constexpr tcflag_t kInput = IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP;
  constexpr tcflag_t kLocal = ICANON | ECHO | ECHONL | IEXTEN | ISIG;
  termios now;
  return tcgetattr(g_in_fd, &now) == 0 && ((now.c_iflag ^ g_raw.c_iflag) & kInput) == 0 &&
         ((now.c_lflag ^ g_raw.c_lflag) & kLocal) == 0 && now.c_cc[VMIN] == g_raw.c_cc[VMIN] &&
         now.c_cc[VTIME] == g_raw.c_cc[VTIME];
}

// Async-signal-safe: the lent keys' terminal gets its own settings back while it still has the
// raw ones, also from the background: SIGTTOU is held meanwhile, so that giving it back never
// stops the program. False when there was nothing to give back.
bool GiveKeysBack() {
  if (!g_raw_on || !StillRaw()) return false;
  sigset_t hold, was;
  sigemptyset(&hold);
  sigaddset(&hold, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &hold, &was);
  tcsetattr(g_in_fd, TCSANOW, &g_saved);
  pthread_sigmask(SIG_SETMASK, &was, nullptr);
  return true;
}

// Async-signal-safe: the terminal's settings back, then any sequence a cut-off frame left open
// cancelled (CAN), colours, cursor shape and visibility reset, and the cursor on the line after the
// DOS cursor with the rest of the screen cleared below it, so that the final screen stays and the
// shell's prompt starts on a clean line.
void GiveBack() {
  if (g_keys_only) {
    if (GiveKeysBack()) g_keys_given_back = 1;
    return;
  }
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

// Async-signal-safe: draws the DOS screen as it stands now, from scratch, with what the terminal
// showed pushed up into its scrollback first when `push_up`. False (nothing drawn) when the
// terminal is too small for the screen.
bool DrawFromHandler(bool push_up) {
  winsize ws{};
  if (!g_screen || ioctl(g_out_fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col < Screen::kColumns ||
      ws.ws_row < g_screen->Rows()) {
    return false;
  }
  FixedText out(g_frame_bytes, sizeof g_frame_bytes);
  out += "\x18";  // cancels any sequence a cut-off frame left open
  if (push_up) {
    out += "\x1B[0m\x1B[999;1H";
    for (int r = 0; r < ws.ws_row; ++r) out += '\n';
    out += "\x1B[H";
  }
  g_handler_renderer.Forget();
  g_handler_renderer.Render(*g_screen, out);
  WriteRaw(out.data(), out.size());
  g_prompt_row = g_screen->CursorScreenRow();
  return true;
}

// Async-signal-safe: the screen as plain text, as the display leaves it on a terminal too small
// for it; the shell's prompt then goes on the line after it.
void WriteTextFromHandler() {
  if (!g_screen) return;
  FixedText out(g_frame_bytes, sizeof g_frame_bytes);
  out += "\x18";  // cancels any sequence a cut-off frame left open
  AppendScreenAsText(*g_screen, out);
  WriteRaw(out.data(), out.size());
  g_prompt_row = 0;
}

// Async-signal-safe: true while the program owns the terminal. In the background (after bg, or
// started with &) the terminal is the shell's, and a handler leaves it alone.
bool InForeground() {
  return tcgetpgrp(g_keys_only ? g_in_fd : g_out_fd) == getpgrp();
}

// Async-signal-safe: the calling thread's id.
sig_atomic_t ThisThread() {
  return static_cast<sig_atomic_t>(syscall(SYS_gettid));
}

// Run when a signal ends the program: the screen as it stands (as text when the terminal is too
// small for it), then the terminal back. A drawing
// under way on another thread (the frame ticker's) is let finish first, for at most a tenth of a
// second, so that none of its bytes lands after the terminal was given back.
void OnEnding() {
  g_ending = 1;
  if (!InForeground()) return;
  const sig_atomic_t self = ThisThread();
  timespec pause{0, 1000000};
  for (int i = 0; i < 100 && g_drawing != 0 && g_drawing != self; ++i) nanosleep(&pause, nullptr);
  if (!DrawFromHandler(false)) WriteTextFromHandler();
  GiveBack();
}

void OnStop(int) {
  int saved_errno = errno;
  if (InForeground()) GiveBack();
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // the program stops here until SIGCONT
  posix::SetAction(SIGTSTP, OnStop, SA_RESTART);
  errno = saved_errno;
}

void OnContinue(int) {
  int saved_errno = errno;
  if (g_keys_only) {
    // Keys as typed again, but only in the foreground: in the background (bg) the terminal is
    // the shell's, and the program runs on without taking it until fg.
    if (g_keys_given_back && g_raw_on && InForeground()) {
      tcsetattr(g_in_fd, TCSANOW, &g_raw);
      g_keys_given_back = 0;
    }
    errno = saved_errno;
    return;
  }
  // Resumed in the background (bg), taking the terminal stops the program (SIGTTOU) until fg
  // gives it the terminal.
  if (g_raw_on) tcsetattr(g_in_fd, TCSANOW, &g_raw);
  // Drawn at once, whatever the program is busy with; a drawing under way finishes first and
  // then starts over.
  if (InForeground() && !g_drawing && DrawFromHandler(true)) g_pushed_up = 1;
  g_resumed = 1;
  Screen::draw_due = true;
  errno = saved_errno;
}

void OnResize(int) {
  g_resized = 1;
  Screen::draw_due = true;
}

void Handle(int sig, void (*handler)(int)) {
  struct sigaction previous;
  if (posix::CurrentAction(sig, &previous) && posix::Ignores(previous)) return;
  // The handlers that draw never run inside one another; job control still reaches them.
  sigset_t mask;
  sigemptyset(&mask);
  if (sig == SIGCONT) {
    sigfillset(&mask);
    sigdelset(&mask, SIGTTOU);
    sigdelset(&mask, SIGTTIN);
  }
  posix::InstallAction(g_previous[g_previous_count++], sig, handler, SA_RESTART, &mask);
}

// Run when a signal ends the program while it has a terminal's keys.
void OnKeysEnding() {
  GiveKeysBack();
}

void RestoreHandlers() {
  for (size_t i = g_previous_count; i-- > 0;) posix::RestoreAction(g_previous[i]);
  g_previous_count = 0;
}

}  // namespace

void AppendScreenAsText(const Screen& screen, FixedText& out) {
  char text[PlainDisplay::kRowUtf8Bytes];
  int last = screen.Rows();
  while (last > 1 && PlainDisplay::RowUtf8(screen.Row(last), text) == 0) --last;
  out += "\x1B[0m\x1B[H\x1B[2J";
  for (int r = 1; r <= last; ++r) {
    if (r > 1) out += "\r\n";
    out.append(text, PlainDisplay::RowUtf8(screen.Row(r), text));
  }
}

bool EnterRaw(int in_fd) {
  if (isatty(in_fd) != 1 || tcgetattr(in_fd, &g_saved) != 0) return false;
  g_in_fd = in_fd;
  g_keys_only = false;
  g_raw = RawOf(g_saved);
  if (tcsetattr(in_fd, TCSANOW, &g_raw) != 0) return false;
  g_raw_on = 1;
  return true;
}

void Install(int out_fd, const Screen& screen, Palette palette) {
  g_handler_renderer = Renderer(palette);
  g_out_fd = out_fd;
  g_ending = 0;
  g_screen = &screen;
  g_previous_count = 0;
  Handle(SIGTSTP, OnStop);
  Handle(SIGCONT, OnContinue);
  Handle(SIGWINCH, OnResize);
  // The first drawing builds the renderer's tables: made here, so that a handler never waits
  // for a first drawing that its own signal interrupted.
  FixedText warm(g_frame_bytes, sizeof g_frame_bytes);
  g_handler_renderer.Render(screen, warm);
  SetEndingHook(OnEnding);
}

void Leave(int prompt_row) {
  // Handlers go first, so that none can give the terminal back a second time.
  SetEndingHook(nullptr);
  RestoreHandlers();
  g_prompt_row = prompt_row;
  GiveBack();
  g_raw_on = 0;
  g_screen = nullptr;
}

bool LendKeys(int in_fd) {
  termios now;
  if (isatty(in_fd) != 1 || tcgetpgrp(in_fd) != getpgrp() || tcgetattr(in_fd, &now) != 0 ||
      (now.c_lflag & ICANON) == 0) {
    return false;
  }
  g_in_fd = in_fd;
  g_keys_only = true;
  g_saved = now;
  g_raw = RawOf(now);
  g_screen = nullptr;
  g_previous_count = 0;
  g_keys_given_back = 0;
  // On before the handlers, so that a stop that comes before the settings are set leaves them
  // alone and a resume sets them.
  g_raw_on = 1;
  Handle(SIGTSTP, OnStop);
  Handle(SIGCONT, OnContinue);
  SetEndingKeysHook(OnKeysEnding);
  if (tcsetattr(in_fd, TCSANOW, &g_raw) != 0) {
    ReturnKeys();
    return false;
  }
  return true;
}

void ResumeKeys() {
  if (!g_keys_given_back || !g_raw_on || !InForeground()) return;
  g_keys_given_back = 0;
  tcsetattr(g_in_fd, TCSANOW, &g_raw);
}

void KeysByLine(bool by_line) {
  if (!g_keys_only || by_line == (g_raw_on == 0)) return;
  if (by_line) {
    GiveKeysBack();
    g_raw_on = 0;
  } else {
    g_raw_on = 1;
    if (InForeground()) {
      tcsetattr(g_in_fd, TCSANOW, &g_raw);
      g_keys_given_back = 0;
    }
  }
}

void ReturnKeys() {
  if (!g_keys_only) return;
  SetEndingKeysHook(nullptr);
  RestoreHandlers();
  GiveKeysBack();
  g_raw_on = 0;
  g_keys_given_back = 0;
  g_keys_only = false;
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

bool TakePushedUp() {
  if (!g_pushed_up) return false;
  g_pushed_up = 0;
  return true;
}

void SetDrawing(bool drawing) {
  g_drawing = drawing ? ThisThread() : 0;
}

bool Ending() {
  return g_ending != 0;
}

bool Size(int fd, int* columns, int* rows) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
  *columns = ws.ws_col;
  *rows = ws.ws_row;
  return true;
}

}  // namespace vorn::tty
