// The output buffers a signal ending the program writes out, and how it writes them.
#include "engine/host/ending/exit_lines.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "engine/host/posix/write_all.h"

namespace vorn {
namespace {

// A program has a few outputs open at once; one beyond these is written only by the program.
constexpr int kSlots = 64;
std::atomic<ExitLines*> g_slots[kSlots];

static_assert(std::atomic<ExitLines*>::is_always_lock_free &&
                  std::atomic<size_t>::is_always_lock_free,
              "a signal handler reads these");

}  // namespace

void ExitLines::Attach(int fd, const char* data, bool own_file) {
  Detach();
  fd_ = fd;
  data_ = data;
  own_file_ = own_file;
  Emptied();
  for (int i = 0; i < kSlots; ++i) {
    ExitLines* empty = nullptr;
    if (g_slots[i].compare_exchange_strong(empty, this, std::memory_order_acq_rel)) {
      slot_ = i;
      return;
    }
  }
}

void ExitLines::Detach() {
  if (slot_ < 0) return;
  g_slots[slot_].store(nullptr, std::memory_order_release);
  slot_ = -1;
}

void ExitLines::WriteWholeLines() {
  size_t begin = sent_.load(std::memory_order_acquire);
  size_t end = end_.load(std::memory_order_acquire);
  if (size_t flight_end = flight_end_.load(std::memory_order_acquire)) {
    off_t started = flight_offset_.load(std::memory_order_relaxed);
    off_t now = started < 0 ? -1 : lseek(fd_, 0, SEEK_CUR);
    size_t landed = now >= started && started >= 0 ? static_cast<size_t>(now - started) : 0;
    begin = now < 0 ? flight_end : std::min(flight_end, begin + landed);
  }
  while (end > begin && data_[end - 1] != '\n') --end;
  if (begin < end) begin += posix::WriteAll(fd_, data_ + begin, end - begin).bytes;
  if (begin < end && own_file_) CutBackToLineEnd(fd_, data_, begin);
  // A second signal while this one is handled must not write the same lines again.
  sent_.store(begin, std::memory_order_release);
}

void CutBackToLineEnd(int fd, const char* data, size_t sent) {
  if (sent == 0 || data[sent - 1] == '\n') return;
  size_t line_start = sent;
  while (line_start > 0 && data[line_start - 1] != '\n') --line_start;
  off_t written_end = lseek(fd, 0, SEEK_CUR);
  if (written_end < 0) return;
  off_t cut = written_end - static_cast<off_t>(sent - line_start);
  if (cut >= 0) (void)ftruncate(fd, cut);
}

void WriteExitLines() {
  int saved_errno = errno;
  for (auto& slot : g_slots) {
    if (ExitLines* lines = slot.load(std::memory_order_acquire)) lines->WriteWholeLines();
  }
  errno = saved_errno;
}

}  // namespace vorn
