// The platform layer on POSIX systems: read(2) and write(2) on descriptors 0, 1 and 2, the
// locale's codeset, isatty(3), and SIGINT.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/Failures.h"
#include "platform/Platform.h"
#include "platform/SystemError.h"

namespace platform {
namespace {

volatile std::sig_atomic_t interrupted = 0;
// The handler writes a byte here so that a wait for input or output wakes up.
int wakeRead = -1;
int wakeWrite = -1;

extern "C" void onInterrupt(int) {
  const int savedErrno = errno;
  interrupted = 1;
  if (wakeWrite >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wakeWrite, &byte, 1);
  }
  errno = savedErrno;
}

// Waits until `fd` is ready for `events` or the user interrupts.
void waitFor(int fd, short events) {
  for (;;) {
    checkInterrupt();
    pollfd fds[2] = {{fd, events, 0}, {wakeRead, POLLIN, 0}};
    const int ready = ::poll(fds, wakeRead >= 0 ? 2 : 1, -1);
    checkInterrupt();
    // Anything but "not yet" (an error or hang-up included) is for read or write to report.
    if (ready > 0 || (ready < 0 && errno != EINTR)) return;
  }
}

// The code page that a locale's codeset names: UTF-8, or a Windows or IBM code page
// (CP1252, WINDOWS-1252, IBM437, ...); 0 for anything else.
unsigned codePageOfCodeset(const char* codeset) {
  std::string name;
  for (const char* c = codeset; *c != '\0'; ++c) {
    if (*c != '-' && *c != '_') {
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
  }
  if (name == "UTF8") return 65001;
  for (const char* prefix : {"WINDOWS", "CP", "IBM", "MS"}) {
    const std::size_t length = std::strlen(prefix);
    if (name.size() > length && name.compare(0, length, prefix) == 0 &&
        name.find_first_not_of("0123456789", length) == std::string::npos &&
        name.size() - length <= 5) {
      return static_cast<unsigned>(std::stoul(name.substr(length)));
    }
  }
  return 0;
}

}  // namespace

void startUp() {
  // The wake-up pipe lives above the standard descriptors, even when some of them are closed.
  int fds[2];
  if (::pipe(fds) == 0) {
    for (int& fd : fds) {
      const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
      ::close(fd);
      fd = moved;
      if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    if (fds[0] >= 0 && fds[1] >= 0) {
      wakeRead = fds[0];
      wakeWrite = fds[1];
    }
  }
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read or write returns
  ::sigaction(SIGINT, &action, nullptr);
  // A closed pipe shows as EPIPE from write(2) instead of killing the process.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
}

unsigned textCodePage() {
  static const unsigned codePage = [] {
    std::setlocale(LC_CTYPE, "");
    return codePageOfCodeset(nl_langinfo(CODESET));
  }();
  return codePage;
}

std::size_t readInput(std::span<char> buffer) {
  for (;;) {
    waitFor(STDIN_FILENO, POLLIN);
    const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR && errno != EAGAIN) throw systemFailure("<stdin>", "hGetContents", errno);
  }
}

void writeOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    waitFor(STDOUT_FILENO, POLLOUT);
    const ssize_t put = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (put >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
      continue;
    }
    if (errno == EPIPE) throw BrokenPipe();
    if (errno != EINTR && errno != EAGAIN) throw systemFailure("<stdout>", "commitBuffer", errno);
  }
}

bool outputIsConsole() {
  static const bool console = ::isatty(STDOUT_FILENO) == 1;
  return console;
}

std::string_view outputLineEnd() { return "\n"; }

void writeError(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t put = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void checkInterrupt() {
  if (interrupted != 0) throw Interrupted();
}

}  // namespace platform
