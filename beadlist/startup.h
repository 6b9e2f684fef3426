// The Beadlist unit's start-up step: its banner line, written before any other unit's.
#pragma once

namespace vorn {

void BeadlistStartUp();

}  // namespace vorn
