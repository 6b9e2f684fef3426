// The comparer's I/O errors: the error line of a failed open of an input file, which the
// comparer reports itself; every other failure is fatal at once.
#pragma once

#include "engine/cells/short_str.h"
#include "engine/dos/files.h"

namespace vorn {

// Right after an open for reading: false when it succeeded; otherwise writes the error line
// (light red, "Error ", code, ": ", `name`, a blank, a beep, the message without a line end)
// and returns true. Fetching the code clears it.
bool ReportIoError(const ShortStr& name);

// AtEnd, a failure of which is fatal.
inline bool AtEndChecked(TextFile& file) {
  bool at_end = AtEnd(file);
  IoCheck();
  return at_end;
}

}  // namespace vorn
