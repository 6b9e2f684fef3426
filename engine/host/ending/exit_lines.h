// Buffered output that a signal ending the program still writes out, whole lines only: each
// output buffer (a text file's, plain mode's standard output) is shown to the signal handler
// through an ExitLines, and WriteExitLines writes what they hold up to their last line end.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>

namespace vorn {

// One output buffer as a signal handler sees it. The owner keeps the buffer in place and
// unchanged below `Held()` while attached, and reports every change right after making it.
class ExitLines {
 public:
  ExitLines() = default;
  ~ExitLines() { Detach(); }
  ExitLines(const ExitLines&) = delete;
  ExitLines& operator=(const ExitLines&) = delete;

  // From now on the bytes of `data` that the buffer holds are written to `fd` by a signal.
  // `own_file`: `fd` is a file the program made, cut back to its last whole line when the
  // writing fails (see CutBackToLineEnd).
  void Attach(int fd, const char* data, bool own_file);
  void Detach();
  // The buffer holds bytes [0, end), of which the first `sent` have been written.
  void Held(size_t end) { end_.store(end, std::memory_order_release); }
  void Sent(size_t sent) { sent_.store(sent, std::memory_order_release); }
  // The buffer was emptied.
  void Emptied() {
    end_.store(0, std::memory_order_release);
    sent_.store(0, std::memory_order_release);
  }
  // A write of the bytes from `sent` up to `upto` is under way; `file_offset` is the file's
  // offset when it began, or -1 when the output has none (a pipe, a terminal). A signal's
  // handler runs as the write returns, before the owner can report what it sent: it then
  // learns that from the file's offset, or takes the whole write as sent.
  void Writing(size_t upto, off_t file_offset) {
    flight_offset_.store(file_offset, std::memory_order_relaxed);
    flight_end_.store(upto, std::memory_order_release);
  }
  void Written() { flight_end_.store(0, std::memory_order_release); }

  // Async-signal-safe: writes the whole lines held and not yet sent.
  void WriteWholeLines();

 private:
  int fd_ = -1;
  const char* data_ = nullptr;
  bool own_file_ = false;
  int slot_ = -1;
  std::atomic<size_t> sent_{0}, end_{0}, flight_end_{0};
  std::atomic<off_t> flight_offset_{-1};
};

// Async-signal-safe: every attached buffer's whole lines, written out.
void WriteExitLines();

// Async-signal-safe: after writing to `fd` stopped inside a line (a full disk, a file size
// limit), cuts the file back to the end of its last whole line. The last bytes written were the
// first `sent` of `data`, which began at a line's start. Nothing happens when they end a line or
// `fd` is not a file.
void CutBackToLineEnd(int fd, const char* data, size_t sent);

}  // namespace vorn
