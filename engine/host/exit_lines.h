// Buffered output that a signal ending the program still writes out, whole lines only: each
// output buffer (a text file's, plain mode's standard output) is shown to the signal handler
// through an ExitLines, and WriteExitLines writes what they hold up to their last line end.
#pragma once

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
  void Attach(int fd, const char* data);
  void Detach();
  // The buffer holds bytes [0, end), of which the first `sent` have been written.
  void Held(size_t end) { end_.store(end, std::memory_order_release); }
  void Sent(size_t sent) { sent_.store(sent, std::memory_order_release); }
  // The buffer was emptied.
  void Emptied() {
    end_.store(0, std::memory_order_release);
    sent_.store(0, std::memory_order_release);
  }

  // Async-signal-safe: writes the whole lines held and not yet sent.
  void WriteWholeLines();

 private:
  int fd_ = -1;
  const char* data_ = nullptr;
  int slot_ = -1;
  std::atomic<size_t> sent_{0}, end_{0};
};

// Async-signal-safe: every attached buffer's whole lines, written out.
void WriteExitLines();

}  // namespace vorn
