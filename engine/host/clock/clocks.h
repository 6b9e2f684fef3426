// The clocks of the DOS machine on the host: the real time of day (from a monotonic clock
// anchored to the local time at start) and the simulated one of VORN_TICK.
#pragma once

#include <cstdint>

#include "engine/dos/devices.h"

namespace vorn {

class RealClock : public Clock {
 public:
  RealClock();
  uint32_t Hundredths() override;
  void Delay(uint32_t ms) override;
  uint64_t ElapsedMs() override;
  uint64_t Microseconds() override;

 private:
  uint64_t start_ns_;
  uint32_t start_hundredths_;  // local time of day at start
};

// Starts at 10:00:00.00; each reading returns the time and then advances it by `tick`
// hundredths; a delay advances it by its milliseconds (in whole hundredths) at once. Its fine
// timer starts at 0 and likewise advances by `fine_tick_us` after each of its readings (by
// default the tick in microseconds) and by every delay.
class SimulatedClock : public Clock {
 public:
  explicit SimulatedClock(uint32_t tick_hundredths)
      : tick_(tick_hundredths), fine_tick_us_(uint64_t{tick_hundredths} * 10000) {}
  uint32_t Hundredths() override;
  void Delay(uint32_t ms) override;
  uint64_t ElapsedMs() override { return elapsed_ms_; }
  uint64_t Microseconds() override;

  uint32_t tick_;
  uint64_t fine_tick_us_;
  uint64_t now_ = 10u * 3600u * 100u;
  uint64_t elapsed_ms_ = 0;
  uint64_t fine_now_us_ = 0;
};

}  // namespace vorn
