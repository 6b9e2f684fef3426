// Terminal mode: the DOS screen shown in the top left 80 columns of the terminal on standard
// output, keys read raw from it, and the terminal always given back as it was.
#pragma once

#include <memory>

#include "engine/codec/renderer.h"
#include "engine/dos/devices.h"

namespace vorn {

// Whether a terminal of type `term` (TERM; may be null) can address the cursor: all but "dumb".
bool TerminalAddressesCursor(const char* term);

// The DOS screen height for this terminal: `requested` (25, 43 or 50) when not 0, otherwise the
// tallest of 50, 43 and 25 that fits.
int TerminalScreenRows(int out_fd, int requested);

struct TerminalParts {
  std::unique_ptr<Display> display;    // Finish() gives the terminal back
  std::unique_ptr<Keyboard> keyboard;  // null when `in_fd` is not a terminal
};

// Takes the terminal over for `screen`, drawn in `palette` (also when a signal handler draws).
TerminalParts OpenTerminal(const Screen& screen, int out_fd, int in_fd, Palette palette);

}  // namespace vorn
