// Files mapped for reading, and the SIGBUS handler that puts zeros where a mapped file lost pages.
#include "engine/host/files/mapped_file.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>

namespace vorn {
namespace {

// The ranges of the files mapped now, [begin, end), as the handler reads them; a free slot has
// begin == end.
struct Range {
  std::atomic<uintptr_t> begin{0};
  std::atomic<uintptr_t> end{0};
};
constexpr int kSlots = 4;
Range g_ranges[kSlots];
int g_mapped = 0;                // files mapped now
uintptr_t g_page_bytes = 4096;   // set before the handler is installed
struct sigaction g_previous {};  // the SIGBUS handling before ours, while ours is installed

void OnBus(int sig, siginfo_t* info, void*) {
  const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
  if (info->si_code == BUS_ADRERR) {
    for (const Range& r : g_ranges) {
      if (address >= r.begin.load(std::memory_order_relaxed) &&
          address < r.end.load(std::memory_order_relaxed)) {
        void* page = reinterpret_cast<void*>(address & ~(g_page_bytes - 1));
        if (mmap(page, g_page_bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
            MAP_FAILED) {
          return;  // the read is made again, on zeros
        }
      }
    }
  }
  // Not a page a mapped file lost: handled as before. A fault is met again when this returns; a
  // signal that was sent is sent again.
  sigaction(SIGBUS, &g_previous, nullptr);
  if (info->si_code <= 0) raise(sig);
}

bool OursInstalled() {
  struct sigaction current {};
  return sigaction(SIGBUS, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) &&
         current.sa_sigaction == OnBus;
}

void Install() {
  g_page_bytes = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  struct sigaction action {};
  action.sa_sigaction = OnBus;
  action.sa_flags = SA_SIGINFO;
  sigfillset(&action.sa_mask);
  sigaction(SIGBUS, &action, &g_previous);
}

// The previous handling comes back only where ours is still the one installed.
void Uninstall() {
  if (OursInstalled()) sigaction(SIGBUS, &g_previous, nullptr);
}

}  // namespace

bool MappedFile::Map(int fd, uint64_t size, bool populate) {
  Unmap();
  if (size == 0 || size > SIZE_MAX) return false;
  int slot = 0;
  while (slot < kSlots && g_ranges[slot].begin.load() != g_ranges[slot].end.load()) ++slot;
  if (slot == kSlots) return false;
  void* p = mmap(nullptr, static_cast<size_t>(size), PROT_READ,
                 MAP_PRIVATE | (populate ? MAP_POPULATE : 0), fd, 0);
  if (p == MAP_FAILED) return false;
  if (g_mapped++ == 0) Install();
  const auto begin = reinterpret_cast<uintptr_t>(p);
  g_ranges[slot].end.store(begin + size);
  g_ranges[slot].begin.store(begin);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  data_ = static_cast<const char*>(p);
  size_ = size;
  slot_ = slot;
  return true;
}

bool MappedFile::Populate(uint64_t offset, uint64_t length) const {
  if (offset >= size_ || length == 0) return true;
  const uint64_t from = offset & ~uint64_t{g_page_bytes - 1};
  const uint64_t to = std::min(size_, offset + length);
  int done;
  do {
    done = madvise(const_cast<char*>(data_) + from, static_cast<size_t>(to - from),
                   MADV_POPULATE_READ);
  } while (done != 0 && errno == EINTR);
  return done == 0;
}

void MappedFile::Drop(uint64_t offset, uint64_t length) const {
  if (offset >= size_ || length == 0) return;
  const uint64_t to = std::min(size_, offset + length);
  madvise(const_cast<char*>(data_) + offset, static_cast<size_t>(to - offset), MADV_DONTNEED);
}

void MappedFile::Unmap() {
  if (!data_) return;
  g_ranges[slot_].begin.store(0);
  g_ranges[slot_].end.store(0);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  munmap(const_cast<char*>(data_), static_cast<size_t>(size_));
  if (--g_mapped == 0) Uninstall();
  data_ = nullptr;
  size_ = 0;
  slot_ = -1;
}

}  // namespace vorn
