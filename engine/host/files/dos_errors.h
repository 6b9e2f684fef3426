// Host errors as DOS codes, at the one boundary where the host's calls are made.
#pragma once

namespace vorn {

// Maps a host errno to the DOS code of the error table. ENOENT is mapped by the caller (a
// missing file or a missing directory on the way).
int DosCodeOfErrno(int error);

}  // namespace vorn
