// The POSIX error numbers as the program's codes.

#include <cerrno>
#include <cstring>

#include "host/codes.h"

namespace host {
namespace {

long g_last_refusal = 0;

}  // namespace

std::string RefusalMessage() {
  return g_last_refusal == 0 ? std::string() : std::strerror(static_cast<int>(g_last_refusal));
}

void ForgetRefusal() {
  g_last_refusal = 0;
}

IoCode IoCodeOfError(long error) {
  g_last_refusal = error;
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
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return kShortWrite;
    default:
      return kGeneralFailure;
  }
}

}  // namespace host
