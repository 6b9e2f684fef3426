// Choosing the display and the keyboard (see choose_display.h).
#include "engine/host/console/choose_display.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "engine/host/console/plain_display.h"
#include "engine/host/console/stream_keyboard.h"
#include "engine/host/console/terminal.h"

namespace vorn {

bool ShowsTerminal() {
  // A terminal that says it cannot address the cursor is shown the screen as plain text.
  return isatty(STDOUT_FILENO) == 1 && TerminalAddressesCursor(std::getenv("TERM"));
}

int ScreenRows(bool terminal, int requested) {
  if (terminal) return TerminalScreenRows(STDOUT_FILENO, requested);
  return requested == 0 ? 25 : requested;
}

Palette ChoosePalette(std::optional<Palette> requested) {
  if (requested) return *requested;
  const char* colorterm = std::getenv("COLORTERM");
  // A string_view cannot be built from a null pointer, so an unset COLORTERM becomes an empty
  // text, which matches neither name and gives the 16-colour palette.
  std::string_view terminal_says(colorterm ? colorterm : "");
  return terminal_says == "truecolor" || terminal_says == "24bit" ? Palette::kVga
                                                                  : Palette::kTerminal16;
}

// `palette` matters only in terminal mode and `program` only in plain mode.
HostConsole OpenHostConsole(const Screen& screen, bool terminal, Palette palette,
                            const char* program) {
  HostConsole console;
  if (terminal) {
    TerminalParts parts = OpenTerminal(screen, STDOUT_FILENO, STDIN_FILENO, palette);
    console.display = std::move(parts.display);
    console.keyboard = std::move(parts.keyboard);
  } else {
    // Standard output can still be a terminal here, when its TERM cannot address the cursor, so
    // the display is told which it is.
    auto shown = std::make_unique<PlainDisplay>(screen, STDOUT_FILENO, program,
                                                isatty(STDOUT_FILENO) == 1);
    // Taken before the move, which leaves `shown` null; `display` keeps ownership, so `plain` is
    // valid only as long as it lives.
    console.plain = shown.get();
    console.display = std::move(shown);
  }
  // Covers plain mode, and terminal mode when OpenTerminal returned no keyboard.
  if (!console.keyboard) console.keyboard = std::make_unique<StreamKeyboard>(STDIN_FILENO);
  return console;
}

}  // namespace vorn
