// The standard streams on POSIX systems: read(2) and write(2) on descriptors 0, 1 and 2.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/IoFailure.h"
#include "platform/Platform.h"

namespace platform {
namespace {

// The kind of failure, in words, for a system error number.
std::string errorKind(int error) {
  switch (error) {
    case EPIPE:
      return "resource vanished";
    case ENOSPC:
    case EDQUOT:
    case ENOMEM:
    case EAGAIN:
      return "resource exhausted";
    case EACCES:
    case EPERM:
      return "permission denied";
    case EIO:
      return "hardware fault";
    case EISDIR:
      return "inappropriate type";
    default:
      return "invalid argument";
  }
}

// The caller hands over errno as a plain number, so nothing called while the failure is built can
// change the code it reports.
IoFailure systemFailure(const char* stream, const char* operation, int error) {
  return IoFailure(stream, operation, errorKind(error), std::strerror(error), error);
}

}  // namespace

std::size_t readInput(std::span<char> buffer) {
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    // One successful read is enough, so the caller may get fewer bytes than the buffer holds; 0
    // means end of input, or an empty buffer.
    if (got >= 0) return static_cast<std::size_t>(got);
    // EINTR means a signal arrived before any byte was read, so the same read is simply repeated.
    if (errno != EINTR) throw systemFailure("<stdin>", "hGetContents", errno);
  }
}

void writeOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      throw systemFailure("<stdout>", "commitBuffer", errno);
    }
    // write may take only part of the bytes: if it takes 4 of 10, the next round offers the
    // remaining 6.
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void writeError(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t put = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    // An error ends the output silently, since this function cannot throw; stopping at 0 as well
    // keeps the loop from spinning without progress.
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

}  // namespace platform
