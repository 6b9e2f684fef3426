// The one way the host layer installs signal handlers and gives the signals back: what a
// handler replaced is kept with it, and put back only while that handler is still the one
// installed, so that an owner never undoes a handler someone installed after it.
#pragma once

#include <signal.h>

namespace vorn::posix {

// A handler of ours and the action it replaced.
struct SavedAction {
  int signal = 0;
  void (*ours)(int) = nullptr;  // null: nothing of ours installed
  struct sigaction previous {};
};

// The action installed for `sig` now; false when `sig` has none (not a signal).
bool CurrentAction(int sig, struct sigaction* action);
// Whether `action` is the default action, and whether it ignores its signal.
bool IsDefault(const struct sigaction& action);
bool Ignores(const struct sigaction& action);

// Async-signal-safe: makes `handler` the action of `sig`, with `flags` (SA_RESTART ...) and the
// signals of `mask` (null: none) blocked while it runs.
void SetAction(int sig, void (*handler)(int), int flags, const sigset_t* mask = nullptr);
// SetAction, keeping in `saved` the action it replaces.
void InstallAction(SavedAction& saved, int sig, void (*handler)(int), int flags,
                   const sigset_t* mask = nullptr);
// Async-signal-safe: puts back the action `saved` replaced if the handler installed is still
// ours; then `saved` holds nothing.
void RestoreAction(SavedAction& saved);

}  // namespace vorn::posix
