// Installing signal handlers and giving the signals back (see signal_actions.h).
#include "engine/host/posix/signal_actions.h"

namespace vorn::posix {

bool CurrentAction(int sig, struct sigaction* action) {
  // With a null new action sigaction only reports the present one and changes nothing.
  return sigaction(sig, nullptr, action) == 0;
}

bool IsDefault(const struct sigaction& action) {
  // The flag is tested first because sa_handler is meaningful only without SA_SIGINFO; with it the
  // handler is held in sa_sigaction.
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

bool Ignores(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

void SetAction(int sig, void (*handler)(int), int flags, const sigset_t* mask) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  if (mask) {
    action.sa_mask = *mask;
  } else {
    sigemptyset(&action.sa_mask);
  }
  sigaction(sig, &action, nullptr);
}

void InstallAction(SavedAction& saved, int sig, void (*handler)(int), int flags,
                   const sigset_t* mask) {
  saved.signal = sig;
  // For an invalid signal this returns before `ours` is set, so a later RestoreAction on a fresh
  // `saved` does nothing.
  if (!CurrentAction(sig, &saved.previous)) return;
  SetAction(sig, handler, flags, mask);
  saved.ours = handler;
}

void RestoreAction(SavedAction& saved) {
  if (!saved.ours) return;
  struct sigaction now;
  // If someone installed handler B after ours, B is found here, the comparison fails and B stays
  // in place.
  if (CurrentAction(saved.signal, &now) && (now.sa_flags & SA_SIGINFO) == 0 &&
      now.sa_handler == saved.ours) {
    sigaction(saved.signal, &saved.previous, nullptr);
  }
  // Cleared even when nothing was put back, so a second call returns at the first test.
  saved.ours = nullptr;
}

}  // namespace vorn::posix
