// Plain mode: the screen written as UTF-8 lines to output that is not a terminal.
#include "engine/host/plain_display.h"

#include <unistd.h>

#include <cerrno>

#include "engine/codec/cp437.h"

namespace vorn {

std::string PlainDisplay::RowText(const Cell* row) {
  int last = Screen::kColumns;
  while (last > 0 && (row[last - 1].ch == ' ' || row[last - 1].ch == 0)) --last;
  std::string text;
  text.reserve(static_cast<size_t>(last) * 3);
  for (int i = 0; i < last; ++i) {
    char buf[4];
    text.append(buf, Cp437GlyphUtf8(row[i].ch, buf));
  }
  return text;
}

void PlainDisplay::RowScrolledOff(const Cell* row) {
  pending_ += RowText(row);
  pending_ += '\n';
  if (pending_.size() >= (1 << 16)) Flush();
}

void PlainDisplay::Flush() {
  size_t done = 0;
  while (done < pending_.size()) {
    ssize_t n = write(fd_, pending_.data() + done, pending_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // nowhere to write to: the lines are dropped
    done += static_cast<size_t>(n);
  }
  pending_.clear();
}

void PlainDisplay::Finish() {
  int last = screen_.Rows();
  while (last > 0 && RowText(screen_.Row(last)).empty()) --last;
  for (int r = 1; r <= last; ++r) {
    pending_ += RowText(screen_.Row(r));
    pending_ += '\n';
  }
  Flush();
}

}  // namespace vorn
