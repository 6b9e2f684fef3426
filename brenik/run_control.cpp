// File errors worded into the results table, and the keys that steer a run: Esc opens the pause
// dialog (a second Esc cancels the run), Space skips the rest of the file being read.
#include "brenik/routines.h"
#include "engine/codec/key_codes.h"
#include "engine/dos/console.h"
#include "engine/dos/dos_codes.h"
#include "engine/dos/files.h"
#include "engine/toolkit/toolkit.h"

namespace vorn {
namespace {

// Codes 2 to 6, indexed by the code minus 2.
constexpr std::string_view IoErrorText[5] = {"Not Found", "Path Not Found", "Too many open files",
                                             "Access Denied (?read-only)", "Invalid file handle"};

}  // namespace

std::string_view IoErrorMessage(int code) {
  if (code >= kDosFileNotFound && code <= kDosInvalidHandle) {
    return IoErrorText[code - kDosFileNotFound];
  }
  switch (code) {
    case kDosDiskReadError:
      return "Disk read error";
    case kDosWriteProtected:
      return "Sharing Violation or WP";
    case kDosDriveNotReady:
      return "Drive not Ready";
    case kDosDataError:
      return "CRC failed";
    case kDosSectorNotFound:
      return "Sector not found";
    case kDosReadFault:
      return "Device read fault";
    case kDosHardwareFailure:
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
    case kKeyEsc:
      b.DialogBox.OpenFrame(8, 9, 68, 3, 15, 4, "Pause");
      WriteQuestion("Press Esc once more to Cancel testing. Any other key to Continue");
      if (ReadKeyCode() == kKeyEsc) b.CancelRun = true;
      b.DialogBox.CloseFrame();
      TextAttr = 31;
      break;
    case kKeySpace:
      b.SkipFile = true;
      break;
    default:
      break;
  }
}

}  // namespace vorn
