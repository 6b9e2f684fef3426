// Placeholder until the terminal backend lands: shows the screen as plain mode does.
#include "engine/host/terminal.h"

#include "engine/host/plain_display.h"

namespace vorn {

int TerminalScreenRows(int, int requested) { return requested ? requested : 25; }

TerminalParts OpenTerminal(const Screen& screen, int out_fd, int) {
  TerminalParts parts;
  parts.display = std::make_unique<PlainDisplay>(screen, out_fd);
  return parts;
}

}  // namespace vorn
