// The signals that would end a program from outside (Ctrl-C, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,
// SIGXFSZ, ... every signal whose default action ends the process, and the crash signals where
// nobody else handles them): the handler writes out the whole lines the program's outputs hold,
// gives the terminal back when a terminal session asked for that, and then ends the program as
// the signal would have. Signals that were ignored when the program started stay ignored.
#pragma once

namespace vorn {

// Catches the ending signals for its lifetime; the previous handling comes back after it.
class EndingSignals {
 public:
  EndingSignals();
  ~EndingSignals();
  EndingSignals(const EndingSignals&) = delete;
  EndingSignals& operator=(const EndingSignals&) = delete;
};

// Run by the handler after the outputs are written (nullptr: nothing). Must be async-signal-safe.
void SetEndingHook(void (*hook)());
// Run by the handler last (nullptr: nothing): gives back the settings of a terminal that the
// keyboard took while the screen goes elsewhere (plain mode). Must be async-signal-safe.
void SetEndingKeysHook(void (*hook)());

}  // namespace vorn
