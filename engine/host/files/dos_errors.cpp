// Host errors as the DOS codes of the file layer's error table.
#include "engine/host/files/dos_errors.h"

#include <cerrno>

#include "engine/dos/dos_codes.h"

namespace vorn {

// Turns an errno value into a DOS code by a plain switch, keeping no state, so a caller takes the
// code before a cleanup call such as close can change errno.
int DosCodeOfErrno(int error) {
  switch (error) {
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
      return kDosAccessDenied;
    case EBADF:
      return kDosInvalidHandle;
    // A used-up quota or a file grown past its size limit also counts as a full disk.
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDosDiskFull;
    case EROFS:
    case EBUSY:
    case ETXTBSY:
      return kDosWriteProtected;
    case ENOMEDIUM:
    case ENODEV:
    case ENXIO:
    case ETIMEDOUT:
      return kDosDriveNotReady;
    case EBADMSG:
      return kDosDataError;
    case EIO:
      return kDosReadFault;
    // Takes in 0 as well, so this is to be called only after a host call has failed.
    default:
      return kDosGeneralFailure;
  }
}

}  // namespace vorn
