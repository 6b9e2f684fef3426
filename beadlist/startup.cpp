// The Beadlist unit's start-up step: its banner line.
#include "beadlist/startup.h"

#include "engine/dos/console.h"

namespace vorn {

// In the colour the console has at start, which no other step has changed yet.
void BeadlistStartUp() {
  WriteText("The \xFEVorn Beadlist UNIT v1.01b...");
  WriteLineEnd();
}

}  // namespace vorn
