// The real and the simulated time of day of the DOS machine.
#include "engine/host/clock/clocks.h"

#include <sys/time.h>
#include <time.h>

#include <cerrno>

namespace vorn {
namespace {
uint64_t MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}
constexpr uint32_t kDayHundredths = 24u * 3600u * 100u;
}  // namespace

// Pairs a monotonic reading with the local time of day, so later readings add elapsed time to this
// anchor and a change of the host's wall clock does not move them.
RealClock::RealClock() : start_ns_(MonotonicNs()) {
  timeval tv;
  gettimeofday(&tv, nullptr);
  time_t t = tv.tv_sec;
  tm local;
  localtime_r(&t, &local);
  start_hundredths_ = static_cast<uint32_t>(
      (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 100 + tv.tv_usec / 10000);
}

uint32_t RealClock::Hundredths() {
  uint64_t elapsed = (MonotonicNs() - start_ns_) / 10000000u;
  // Wraps at midnight: a start at 8639950 (23:59:59.50) plus 100 elapsed gives 50, which is
  // 00:00:00.50.
  return static_cast<uint32_t>((start_hundredths_ + elapsed) % kDayHundredths);
}

void RealClock::Delay(uint32_t ms) {
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // An interrupted nanosleep writes the time left back into `ts`, so the next call sleeps only the
  // remainder.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

uint64_t RealClock::ElapsedMs() {
  return (MonotonicNs() - start_ns_) / 1000000u;
}

uint64_t RealClock::Microseconds() {
  return (MonotonicNs() - start_ns_) / 1000u;
}

uint64_t SimulatedClock::Microseconds() {
  uint64_t t = fine_now_us_;
  fine_now_us_ += fine_tick_us_;
  return t;
}

uint32_t SimulatedClock::Hundredths() {
  auto t = static_cast<uint32_t>(now_ % kDayHundredths);
  now_ += tick_;
  elapsed_ms_ += uint64_t{tick_} * 10;
  return t;
}

// Delay(15) adds 1 to `now_`, 15 to `elapsed_ms_` and 15000 to `fine_now_us_`; a delay under 10 ms
// leaves the time of day unchanged.
void SimulatedClock::Delay(uint32_t ms) {
  // The time of day moves by whole hundredths; the speaker's record keeps the milliseconds.
  now_ += ms / 10;
  elapsed_ms_ += ms;
  fine_now_us_ += uint64_t{ms} * 1000;
}

}  // namespace vorn
