// Waiting in a test for a state (a pane showing a text, a file appearing), never for a time.
#pragma once

#include <functional>

namespace vorn {

// Waits until `ready` holds, asking again every 20 ms. False only when it still does not hold
// after a minute: a limit for a run that has gone wrong, far beyond what a working one needs
// however slow or busy the machine.
bool WaitFor(const std::function<bool()>& ready);

}  // namespace vorn
