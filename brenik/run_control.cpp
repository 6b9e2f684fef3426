// File errors worded into the results table, and the keys that steer a run: Esc opens the pause
// dialog (a second Esc cancels the run), Space skips the rest of the file being read.
#include "brenik/routines.h"
#include "engine/dos/console.h"
#include "engine/dos/files.h"
#include "engine/toolkit/toolkit.h"

namespace vorn {
namespace {

// Codes 2 to 6, indexed by the code minus 2.
constexpr std::string_view IoErrorText[5] = {"Not Found", "Path Not Found", "Too many open files",
                                             "Access Denied (?read-only)", "Invalid file handle"};

}  // namespace

std::string_view IoErrorMessage(int code) {
  if (code >= 2 && code <= 6) return IoErrorText[code - 2];
  switch (code) {
    case 100:
      return "Disk read error";
    case 150:
      return "Sharing Violation or WP";
    case 152:
      return "Drive not Ready";
    case 154:
      return "CRC failed";
    case 158:
      return "Sector not found";
    case 161:
      return "Device read fault";
    case 162:
      return "Hardware failure";
    default:
      return "- Unexpected error";
  }
}

bool ReportIoError(Brenik& b) {
  int code = IoResult() & 0xFF;
  if (code == 0) return false;
  std::string_view message = IoErrorMessage(code);
  SetTextColour(12);
  MoveCursor(41, b.TableRow);
  WriteText("Error ");
  WriteInt(code);
  WriteText(": ");
  ++b.ErrorCount;
  WriteText(message);
  WriteLineEnd();
  Beep(9, 99);
  ProtocolErrorEnding(b, code, message);
  return true;
}

void CheckKeys(Brenik& b) {
  switch (ReadKeyCode()) {
    case 27:
      b.DialogBox.OpenFrame(8, 9, 68, 3, 15, 4, "Pause");
      WriteQuestion("Press Esc once more to Cancel testing. Any other key to Continue");
      if (ReadKeyCode() == 27) b.CancelRun = true;
      b.DialogBox.CloseFrame();
      TextAttr = 31;
      break;
    case 32:
      b.SkipFile = true;
      break;
    default:
      break;
  }
}

}  // namespace vorn
