// How often a keyboard really looks at its input. Programs poll the keyboard after every block
// they read; looking more often than every 2 ms buys nothing a user could notice and would cost
// a system call per poll. The first look is never held back.
#pragma once

#include <time.h>

#include <cstdint>

namespace vorn {

class PollThrottle {
 public:
  // True when the input may be looked at now.
  bool Due() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    uint64_t now =
        static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
    if (last_ns_ != 0 && now - last_ns_ < kIntervalNs) return false;
    last_ns_ = now;
    return true;
  }

 private:
  static constexpr uint64_t kIntervalNs = 2000000;
  uint64_t last_ns_ = 0;
};

}  // namespace vorn
