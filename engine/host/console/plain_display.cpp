// Plain mode: the screen written as UTF-8 lines to output that is not a terminal.
#include "engine/host/console/plain_display.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/codec/cp437.h"
#include "engine/dos/system.h"
#include "engine/host/files/dos_path.h"
#include "engine/host/ending/ending_signals.h"
#include "engine/host/console/tty_session.h"
#include "engine/host/posix/write_all.h"

namespace vorn {
namespace {
constexpr size_t kPendingBytes = 1 << 16;
const PlainDisplay* g_ending_display = nullptr;
int g_ending_fd = -1;
// Room for the longest line a row or a text line gives, and its line end.
constexpr size_t kLineOutBytes =
    (TextLineRows::kOutBytes > PlainDisplay::kRowUtf8Bytes ? TextLineRows::kOutBytes
                                                           : PlainDisplay::kRowUtf8Bytes) + 1;
}  // namespace

// Async-signal-safe: the screen's lines as Finish writes them, when a signal ends the program.
void WriteScreenAtEnd() {
  g_ending_display->EachScreenLine([](char* text, size_t n) {
    text[n++] = '\n';
    posix::WriteAll(g_ending_fd, text, n);
  });
}

template <class Put>
void PlainDisplay::EachScreenLine(Put put) const {
  char text[kLineOutBytes];
  int last = screen_.Rows();
  int rows = 0;
  while (last > 0 && RowUtf8(screen_.Row(last), text) == 0 &&
         lines_.Classify(screen_, last, &rows) == TextLineRows::RowIs::kText) {
    --last;
  }
  for (int r = 1; r <= last;) {
    switch (lines_.Classify(screen_, r, &rows)) {
      case TextLineRows::RowIs::kLine:
        put(text, lines_.LineOut(r, text));
        r += rows;
        break;
      case TextLineRows::RowIs::kSent:
        ++r;
        break;
      case TextLineRows::RowIs::kText:
        put(text, RowUtf8(screen_.Row(r), text));
        ++r;
        break;
    }
  }
}

size_t PlainDisplay::RowUtf8(const Cell* row, char* out) {
  int last = Screen::kColumns;
  while (last > 0 && (row[last - 1].ch == ' ' || row[last - 1].ch == 0)) --last;
  size_t n = 0;
  for (int i = 0; i < last; ++i) n += static_cast<size_t>(Cp437GlyphUtf8(row[i].ch, out + n));
  return n;
}

std::string PlainDisplay::RowText(const Cell* row) {
  char text[kRowUtf8Bytes];
  return std::string(text, RowUtf8(row, text));
}

PlainDisplay::PlainDisplay(const Screen& screen, int fd, std::string program, bool to_terminal)
    : screen_(screen),
      fd_(fd),
      lines_(screen.Rows(), to_terminal),
      program_(std::move(program)),
      pending_(kPendingBytes) {
  exit_lines_.Attach(fd_, pending_.data(), false);
  g_ending_display = this;
  g_ending_fd = fd_;
  RowText(screen_.Row(1));  // the glyph table is made here, not first in a signal handler
  SetEndingHook(WriteScreenAtEnd);
}

void PlainDisplay::Add(std::string_view line) {
  if (held_ + line.size() + 1 > pending_.size() && !Flush()) return;
  std::memcpy(pending_.data() + held_, line.data(), line.size());
  held_ += line.size();
  pending_[held_++] = '\n';
  exit_lines_.Held(held_);
}

void PlainDisplay::EndOnFailure() {
  // Ends the program at the first failure: what it goes on to show would be lost. Only once,
  // so that output made while the program ends cannot end it a second time.
  if (failure_ == 0 || ending_) return;
  ending_ = true;
  ExitProgram(failure_);
}

void PlainDisplay::RowScrolledOff(const Cell* row) {
  char text[kLineOutBytes];
  int rows = 0;
  switch (lines_.Classify(screen_, 1, &rows)) {
    case TextLineRows::RowIs::kLine:
      Add(std::string_view(text, lines_.LineOut(1, text)));
      break;
    case TextLineRows::RowIs::kSent:
      break;
    case TextLineRows::RowIs::kText:
      Add(std::string_view(text, RowUtf8(row, text)));
      rows = 0;
      break;
  }
  lines_.RowLeft(rows);
  EndOnFailure();
}

void PlainDisplay::TextLine(std::string_view bytes, int first_row, int last_row) {
  lines_.Take(screen_, bytes, first_row, last_row);
}

void PlainDisplay::Refresh() {
  Flush();
  EndOnFailure();
}

bool PlainDisplay::Flush() {
  if (held_ > 0 && failure_ == 0 && !reader_gone_) {
    // Output left non-blocking by whoever set it up is waited on until it has room.
    const posix::Written w = posix::WriteAllTold(
        fd_, pending_.data(), held_, posix::WhenFull::kWait,
        [this](size_t) { exit_lines_.Writing(held_, lseek(fd_, 0, SEEK_CUR)); },
        [this](size_t done) {
          exit_lines_.Sent(done);
          exit_lines_.Written();
        });
    if (w.error == EPIPE) {
      reader_gone_ = true;  // nobody reads what follows: that is no error
    } else if (w.error != 0) {
      failure_ = DosCodeOfErrno(w.error);
      std::fprintf(stderr, "%s: cannot write standard output: %s (error %d)\n", program_.c_str(),
                   std::strerror(w.error), failure_);
    }
  }
  held_ = 0;
  exit_lines_.Emptied();
  return failure_ == 0;
}

void PlainDisplay::Aside(std::string_view text, bool question) {
  std::string line = question ? std::string() : program_ + ": ";
  AppendCp437Utf8(text, line);
  if (!question) line += '\n';
  // What is on the screen so far goes first, where both reach the same terminal.
  Flush();
  posix::WriteAll(STDERR_FILENO, line.data(), line.size(), posix::WhenFull::kWaitASecond);
  question_open_ = question;
}

void PlainDisplay::Answered(bool echoed) {
  if (question_open_ && !echoed) {
    posix::WriteAll(STDERR_FILENO, "\n", 1, posix::WhenFull::kWaitASecond);
  }
  question_open_ = false;
}

void PlainDisplay::Finish() {
  EachScreenLine([this](const char* text, size_t n) {
    if (failure_ == 0) Add(std::string_view(text, n));
  });
  Flush();
  SetEndingHook(nullptr);
  exit_lines_.Detach();
}

}  // namespace vorn
