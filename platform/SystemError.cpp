// The failures of the standard streams that the system reports by an error number (errno).
#include "platform/SystemError.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace platform {
namespace {

// The kind of failure, in words, for a system error number.
std::string errorKind(int error) {
  switch (error) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
    case ENOMEM:
    case EAGAIN:
      return "resource exhausted";
    case EISDIR:
      return "inappropriate type";
    case EIO:
      return "hardware fault";
    case EACCES:
    case EPERM:
      return "permission denied";
    case EBADF:
    case EINVAL:
      return "invalid argument";
    case ECONNRESET:
    case EPIPE:
      return "resource vanished";
    default:
      return "failed";
  }
}

}  // namespace

IoFailure systemFailure(const char* stream, const char* operation, int error) {
  return IoFailure(stream, operation, errorKind(error), std::strerror(error));
}

}  // namespace platform
