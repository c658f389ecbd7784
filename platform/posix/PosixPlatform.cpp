// The platform layer on POSIX systems: read(2) and write(2) on descriptors 0, 1 and 2, the
// locale's codeset, isatty(3), and SIGINT.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Failures.h"
#include "platform/Platform.h"
#include "platform/SystemError.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {
namespace {

volatile std::sig_atomic_t interrupted = 0;
// The handler writes a byte to this pipe so that a wait for input or output wakes up. Most runs
// never wait, so it is made at the first wait that may block.
int wakeRead = -1;
std::atomic<int> wakeWrite{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read by the signal handler");
bool wakePipeTried = false;
// Set once a write without waiting has come up short: nothing may follow the bytes it left.
bool outputStalled = false;

extern "C" void onInterrupt(int) {
  const int savedErrno = errno;
  interrupted = 1;
  if (const int fd = wakeWrite.load(); fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
  }
  errno = savedErrno;
}

// Makes the wake-up pipe, once. It lives above the standard descriptors, even when some of
// them are closed. An interrupt before it exists is seen by the check that follows this.
void makeWakePipe() {
  if (wakePipeTried) return;
  wakePipeTried = true;
  int fds[2];
  if (::pipe(fds) != 0) return;
  for (int& fd : fds) {
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    fd = moved;
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  if (fds[0] >= 0 && fds[1] >= 0) {
    wakeRead = fds[0];
    wakeWrite.store(fds[1]);
  }
}

// Waits until `fd` is ready for `events` or the user interrupts. A descriptor that is ready at
// once, as most are, is not waited for with the wake-up pipe.
void waitFor(int fd, short events) {
  checkInterrupt();
  pollfd now = {fd, events, 0};
  const int readyNow = ::poll(&now, 1, 0);
  if (readyNow > 0 || (readyNow < 0 && errno != EINTR)) return;
  makeWakePipe();
  for (;;) {
    checkInterrupt();
    pollfd fds[2] = {{fd, events, 0}, {wakeRead, POLLIN, 0}};
    const int ready = ::poll(fds, wakeRead >= 0 ? 2 : 1, -1);
    checkInterrupt();
    // Anything but "not yet" (an error or hang-up included) is for read or write to report.
    if (ready > 0 || (ready < 0 && errno != EINTR)) return;
  }
}

// Whether the file descriptor `fd` is open on a regular file.
bool isRegularFile(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// Whether standard input is a regular file: one that a read never waits for, and that reads the
// same bytes again after a seek back (a device may accept the seek and then give other bytes).
bool inputIsFile() {
  static const bool file = isRegularFile(STDIN_FILENO);
  return file;
}

// Whether standard output is a regular file, which a write never waits for: no wait is asked
// of the system before each write.
bool outputIsFile() {
  static const bool file = isRegularFile(STDOUT_FILENO);
  return file;
}

// The code page that a locale's codeset names: UTF-8, or a Windows or IBM code page
// (CP1252, WINDOWS-1252, IBM437, IBM037, ...); 0 for anything else.
unsigned codePageOfCodeset(const char* codeset) {
  std::string name;
  for (const char* c = codeset; *c != '\0'; ++c) {
    // ASCII letters only: std::toupper would follow the locale just set, which under an EBCDIC
    // codeset reads the name's bytes as other letters.
    if (*c >= 'a' && *c <= 'z') {
      name += static_cast<char>(*c - 'a' + 'A');
    } else if (*c != '-' && *c != '_') {
      name += *c;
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

#ifdef __GLIBC__
// The name of the locale that setlocale(LC_CTYPE, "") would choose, as the GNU C library takes
// it from the environment: the first of LC_ALL, LC_CTYPE and LANG that is set and not empty;
// null when none is. Other C libraries choose otherwise (musl's default is UTF-8).
const char* environmentLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* name = std::getenv(variable);
    if (name != nullptr && *name != '\0') return name;
  }
  return nullptr;
}
#endif

// Whether setlocale(LC_CTYPE, "") would keep the built-in locale, told from the environment
// alone: under the GNU C library, no name, "C" or "POSIX"; loading the locale machinery is then
// a good part of a small run. Elsewhere only setlocale knows.
bool environmentKeepsBuiltInLocale() {
#ifdef __GLIBC__
  const char* name = environmentLocaleName();
  return name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
#else
  return false;
#endif
}

// Whether the locale that the environment names says that its codeset is UTF-8, as in
// "C.UTF-8", "en_US.utf8" or "de_DE.UTF-8@euro": the codeset is what lies between the dot and
// an "@", compared as the GNU C library does (letters in either case, "-" and "_" left out).
// Such a locale is UTF-8 where it is installed, and the built-in one where it is not.
bool environmentNamesUtf8Locale() {
#ifdef __GLIBC__
  const char* name = environmentLocaleName();
  if (name == nullptr) return false;
  const char* dot = std::strchr(name, '.');
  if (dot == nullptr) return false;
  std::string codeset;
  for (const char* c = dot + 1; *c != '\0' && *c != '@'; ++c) {
    if (*c >= 'A' && *c <= 'Z') {
      codeset += static_cast<char>(*c - 'A' + 'a');
    } else if (*c != '-' && *c != '_') {
      codeset += *c;
    }
  }
  // A path names a locale by its folder, whose codeset its files tell.
  return codeset == "utf8" && std::strchr(name, '/') == nullptr;
#else
  return false;
#endif
}

}  // namespace

void startUp() noexcept {
  // The handler first: until it is in place, SIGINT would end the process by the signal. A
  // parent that blocks SIGINT around the start loses no interrupt: it waits, blocked, for this.
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read or write returns
  ::sigaction(SIGINT, &action, nullptr);
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  ::sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
  // A closed pipe shows as EPIPE from write(2), and a write past the file size limit as EFBIG,
  // instead of killing the process.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
#ifdef SIGXFSZ
  ::sigaction(SIGXFSZ, &ignore, nullptr);
#endif
#if defined(__GLIBC__)
  // Memory freed at the top of the C library's heap stays with the process rather than going
  // back to the system at once (past 128 KiB, by default): giving it back takes a system call,
  // the run backs fresh pages again when it next grows, and at the end of a run, when the grid
  // and its text are freed, it was the last work done, about a tenth of a millisecond. The
  // run's peak is the same either way.
  ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

unsigned textCodePage() {
  static const unsigned codePage = [] {
    // The built-in locale's codeset, as nl_langinfo(CODESET) names it there.
    if (environmentKeepsBuiltInLocale()) return codePageOfCodeset("ANSI_X3.4-1968");
    std::setlocale(LC_CTYPE, "");
    return codePageOfCodeset(nl_langinfo(CODESET));
  }();
  return codePage;
}

bool textCodePageKeepsAscii() {
  // The built-in locale's codeset is ASCII, and a locale named for UTF-8 is that or the
  // built-in one.
  static const bool keeps = environmentKeepsBuiltInLocale() || environmentNamesUtf8Locale();
  return keeps;
}

std::size_t readInput(std::span<char> buffer) {
  for (;;) {
    if (inputIsFile()) {
      checkInterrupt();
    } else {
      waitFor(STDIN_FILENO, POLLIN);
    }
    const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR && errno != EAGAIN) throw systemFailure("<stdin>", "hGetContents", errno);
  }
}

std::optional<std::size_t> inputBytesLeft() noexcept {
  if (!inputIsFile()) return std::nullopt;
  struct stat status {};
  const off_t position = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
  if (::fstat(STDIN_FILENO, &status) != 0 || position < 0) return std::nullopt;
  if (status.st_size <= position) return 0;
  const auto left = static_cast<std::uintmax_t>(status.st_size - position);
  return static_cast<std::size_t>(std::min<std::uintmax_t>(left, SIZE_MAX));
}

bool giveBackInput(std::size_t count) noexcept {
  if (count == 0) return true;
  if (!inputIsFile()) return false;
  const auto back = static_cast<off_t>(count);
  return back > 0 && ::lseek(STDIN_FILENO, -back, SEEK_CUR) >= 0;
}

void writeOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    try {
      if (outputIsFile()) {
        checkInterrupt();
      } else {
        waitFor(STDOUT_FILENO, POLLOUT);
      }
    } catch (const Interrupted&) {
      writeOutputNow(bytes);
      throw;
    }
    const ssize_t put = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (put >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
      continue;
    }
    if (errno == EPIPE) throw BrokenPipe();
    if (errno != EINTR && errno != EAGAIN) throw systemFailure("<stdout>", "commitBuffer", errno);
  }
}

void writeOutputNow(std::string_view bytes) noexcept {
  if (outputStalled || bytes.empty()) return;
  // Non-blocking for these writes only: the descriptor may be shared with other processes,
  // such as the shell on the same terminal.
  const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
  const bool nonBlocking = flags >= 0 && ((flags & O_NONBLOCK) != 0 ||
                                          ::fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK) == 0);
  while (nonBlocking && !bytes.empty()) {
    const ssize_t put = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
    } else if (put == 0 || errno != EINTR) {
      break;
    }
  }
  if (nonBlocking && (flags & O_NONBLOCK) == 0) ::fcntl(STDOUT_FILENO, F_SETFL, flags);
  if (!bytes.empty()) outputStalled = true;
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

#ifdef MADV_HUGEPAGE
namespace {

constexpr std::size_t kLargePage = std::size_t{1} << 21;

std::size_t largePages(std::size_t bytes) { return (bytes + kLargePage - 1) & ~(kLargePage - 1); }

}  // namespace

void* mapLarge(std::size_t bytes) noexcept {
  if (bytes == 0 || bytes > SIZE_MAX / 2) return nullptr;
  const std::size_t length = largePages(bytes);
  // Mapped with a large page to spare, so that it can start at a large page's boundary; the
  // spare is given back.
  void* const mapped = ::mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kLargePage - 1) & ~(kLargePage - 1);
  if (aligned > start) ::munmap(mapped, aligned - start);
  if (aligned - start < kLargePage) {
    ::munmap(reinterpret_cast<void*>(aligned + length), kLargePage - (aligned - start));
  }
  ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void unmapLarge(void* begin, std::size_t bytes) noexcept { ::munmap(begin, largePages(bytes)); }
#else
void* mapLarge(std::size_t) noexcept { return nullptr; }
void unmapLarge(void*, std::size_t) noexcept {}
#endif

void checkInterrupt() {
  if (interrupted != 0) throw Interrupted();
}

}  // namespace platform
