// The comparer's I/O errors: the reported failed open of an input file.
#include "lintar/io_errors.h"

#include "engine/dos/console.h"
#include "engine/dos/dos_codes.h"
#include "engine/dos/files.h"
#include "engine/dos/system.h"
#include "engine/toolkit/toolkit.h"

namespace vorn {
namespace {

// Turns the code of a failed open into the comparer's error line. ReportIoError fetches the code
// and writes it with the file's name, then MessageFor picks the wording: from this table for the
// unbroken run of codes 2 to 6, from a switch for the scattered higher ones.
const char* const IoErrorText[5] = {
    "Not Found",                   // 2
    "Path Not Found",              // 3
    "Too many open files",         // 4
    "Access Denied (?read-only)",  // 5
    "Invalid file handle",         // 6
};

const char* MessageFor(int code) {
  if (code >= kDosFileNotFound && code <= kDosInvalidHandle) {
    // The table must follow the codes in order: code 5 gives index 5 - 2 = 3, the access text.
    return IoErrorText[code - kDosFileNotFound];
  }
  switch (code) {
    case kDosWriteProtected:
      return "Share- or Write-protected";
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

}  // namespace

bool ReportIoError(const ShortStr& name) {
  // Kept in a local because the fetch clears it, and both the number and the message need it.
  int code = IoResult() & 0xFF;
  if (code == 0) return false;
  SetTextColour(12);
  WriteText("Error ");
  WriteInt(code);
  WriteText(": ");
  WriteText(name);
  WriteText(" ");
  Beep(299, 99);
  WriteText(MessageFor(code));
  return true;
}

}  // namespace vorn
