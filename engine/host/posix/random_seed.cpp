// The host's random source.
#include "engine/host/posix/random_seed.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace vorn {

uint64_t HostRandomSeed() {
  uint64_t seed = 0;
  ssize_t n;
  do {
    n = getrandom(&seed, sizeof seed, GRND_NONBLOCK);
  } while (n < 0 && errno == EINTR);
  // A failed or short read is not used as it stands but falls through to the mix below.
  if (n == static_cast<ssize_t>(sizeof seed)) return seed;
  const auto now =
      static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
  // The shift puts the low 24 bits of the process id at the top, away from the clock's
  // fast-changing low bits.
  return now ^ (uint64_t{static_cast<uint32_t>(getpid())} << 40) ^
         reinterpret_cast<uintptr_t>(&seed);
}

}  // namespace vorn
