// Ending signals: outputs written out and the terminal given back before the signal ends the run.
#include "engine/host/ending/ending_signals.h"

#include <signal.h>

#include <atomic>
#include <vector>

#include "engine/host/ending/exit_lines.h"
#include "engine/host/posix/signal_actions.h"

namespace vorn {
namespace {

std::atomic<void (*)()> g_hook{nullptr};
std::atomic<void (*)()> g_keys_hook{nullptr};
volatile sig_atomic_t g_ending = 0;

// Filled before any handler is installed, read only by the destructor.
std::vector<posix::SavedAction> g_previous;

// Signals whose default action ends the process (SIGPIPE aside: the programs ignore it, so that
// a vanished reader is a failed write and not a death).
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,  SIGUSR1,
                                  SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ,  SIGVTALRM,
                                  SIGPROF, SIGPWR,  SIGIO,   SIGSTKFLT};
// Faults of the program itself: taken only where no one else (a sanitizer, a debugger's
// runtime) has installed its own handler.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

void OnEndingSignal(int sig) {
  if (!g_ending) {
    g_ending = 1;
    WriteExitLines();
    if (void (*hook)() = g_hook.load()) hook();
    if (void (*hook)() = g_keys_hook.load()) hook();
  }
  signal(sig, SIG_DFL);
  raise(sig);  // delivered with its default action once this handler returns
}

void Handle(int sig, bool only_if_default) {
  struct sigaction previous;
  if (!posix::CurrentAction(sig, &previous)) return;
  if (posix::Ignores(previous) || (only_if_default && !posix::IsDefault(previous))) return;
  // No other signal runs its handler in the middle of this one.
  sigset_t all;
  sigfillset(&all);
  posix::InstallAction(g_previous.emplace_back(), sig, OnEndingSignal, SA_RESTART, &all);
}

}  // namespace

EndingSignals::EndingSignals() {
  g_ending = 0;
  g_previous.reserve(sizeof kEndingSignals / sizeof(int) + sizeof kCrashSignals / sizeof(int) +
                     static_cast<size_t>(SIGRTMAX - SIGRTMIN + 1));
  for (int sig : kEndingSignals) Handle(sig, false);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) Handle(sig, false);
  for (int sig : kCrashSignals) Handle(sig, true);
}

EndingSignals::~EndingSignals() {
  for (size_t i = g_previous.size(); i-- > 0;) posix::RestoreAction(g_previous[i]);
  g_previous.clear();
}

void SetEndingHook(void (*hook)()) {
  g_hook.store(hook);
}

void SetEndingKeysHook(void (*hook)()) {
  g_keys_hook.store(hook);
}

}  // namespace vorn
