// The codes a DOS service leaves for IoResult and SearchResult: DOS error codes, the file
// layer's own read and write errors, and 150 plus the critical-error code of a hardware error
// (which the file layer fails an operation with instead of asking the user).
#pragma once

namespace vorn {

// DOS error codes.
constexpr int kDosFileNotFound = 2;
constexpr int kDosPathNotFound = 3;
constexpr int kDosTooManyOpenFiles = 4;  // no file handle left
constexpr int kDosAccessDenied = 5;
constexpr int kDosInvalidHandle = 6;
constexpr int kDosNoMoreFiles = 18;  // a directory search has no further entry
constexpr int kDosGeneralFailure = 31;
constexpr int kDosSharingViolation = 32;

// The file layer's own errors.
constexpr int kDosDiskReadError = 100;
constexpr int kDosDiskFull = 101;  // a write that could not write all its bytes
constexpr int kDosFileNotOpen = 103;
constexpr int kDosNotOpenForInput = 104;

// 150 plus the critical-error code of a hardware error.
constexpr int kDosCriticalBase = 150;
constexpr int kDosWriteProtected = kDosCriticalBase + 0;
constexpr int kDosDriveNotReady = kDosCriticalBase + 2;
constexpr int kDosDataError = kDosCriticalBase + 4;  // the data's check (CRC) failed
constexpr int kDosSectorNotFound = kDosCriticalBase + 8;
constexpr int kDosReadFault = kDosCriticalBase + 11;
constexpr int kDosHardwareFailure = kDosCriticalBase + 12;

}  // namespace vorn
