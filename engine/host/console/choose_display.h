// The one place where a program's display and keyboard are chosen: terminal mode when standard
// output is a terminal that can address the cursor, plain mode otherwise; keys raw from the
// terminal, or as a stream from standard input when that is no terminal.
#pragma once

#include <memory>
#include <optional>

#include "engine/codec/renderer.h"
#include "engine/dos/devices.h"

namespace vorn {

class PlainDisplay;

// Whether the screen is shown on the terminal of standard output (terminal mode).
bool ShowsTerminal();

// The screen height: in terminal mode `requested` (25, 43 or 50), or when 0 the tallest that
// fits the terminal; in plain mode `requested`, or 25.
int ScreenRows(bool terminal, int requested);

// `requested` (VORN_COLOURS), or the VGA colours where the terminal says it takes 24-bit
// colour (COLORTERM).
Palette ChoosePalette(std::optional<Palette> requested);

struct HostConsole {
  std::unique_ptr<Display> display;  // Finish() gives the terminal back
  std::unique_ptr<Keyboard> keyboard;
  PlainDisplay* plain = nullptr;  // the display in plain mode, else null
};

// Opens the display for `screen` and the keyboard. `program` names the program in plain
// mode's messages.
HostConsole OpenHostConsole(const Screen& screen, bool terminal, Palette palette,
                            const char* program);

}  // namespace vorn
