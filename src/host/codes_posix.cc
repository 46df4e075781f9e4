// The POSIX error numbers as the program's codes.

#include <cerrno>
#include <cstring>
#include <string>

#include "host/codes.h"

namespace host {
// Turns errno values into the program's few codes; an IoResult made by Refused keeps the number
// too, so its words still tell apart errors that share a code.
std::string IoResult::SystemWords() const {
  // For 0 strerror would give a success text, which ReasonFor would tell as the reason.
  return error_ == 0 ? std::string() : std::strerror(error_);
}

IoCode IoCodeOfError(long error) {
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
      return kAccessDenied;
    case EBADF:
      return kInvalidHandle;
    case EEXIST:
      return kFileExists;
    case ENOMEM:
      return kOutOfMemory;
    case ESPIPE:
      return kSeekError;
    // No room ends as kShortWrite, the code WriteAll gives when write stores nothing.
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return kShortWrite;
    default:
      // EIO, for one, becomes 162.
      return kGeneralFailure;
  }
}

}  // namespace host
