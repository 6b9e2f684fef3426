// WaitFor: polls a state until it holds or a run has plainly gone wrong.
#include "engine/testing/wait_for.h"

#include <chrono>
#include <thread>

namespace vorn {

bool WaitFor(const std::function<bool()>& ready) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return ready();
}

}  // namespace vorn
