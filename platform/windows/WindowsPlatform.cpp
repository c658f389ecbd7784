// The platform layer on Windows: _read and _write on descriptors 0, 1 and 2 in binary mode, the
// console's or the system's code page, the console test, and Ctrl+C and Ctrl+Break.
//
// Reads and writes run on a helper thread while the program's thread waits for the transfer or
// for the interrupt, whichever comes first. The console control handler runs on a thread of the
// system's and cannot wake a read blocked on the program's thread for certain: under wine
// CancelSynchronousIo finds nothing to cancel in a read from a pipe. After an interrupt the
// helper is left blocked; the process ends without it.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/Failures.h"
#include "platform/Platform.h"
#include "platform/SystemError.h"
#include "platform/windows/WindowsPlatform.h"

namespace platform {
namespace {

std::atomic<bool> interrupted{false};
// Set with `interrupted`, for the program's thread to wait on. Manual reset: it stays set.
HANDLE interruptEvent = nullptr;

// One read or write at a time, done on the helper thread. Its bytes live here rather than with
// the caller, who may be gone when an abandoned transfer ends.
struct Transfer {
  int fd = 0;
  bool isWrite = false;
  unsigned size = 0;
  int result = 0;                 // what _read or _write returned
  int error = 0;                  // errno after it
  unsigned long systemError = 0;  // the system's error code after it
};
constexpr unsigned kTransferSize = 1 << 16;
char transferBytes[kTransferSize];
Transfer transfer;
HANDLE transferRequested = nullptr;  // auto reset: one transfer per signal
HANDLE transferDone = nullptr;       // auto reset
bool helperStarted = false;
// Whether the helper has a transfer that nobody has waited for to the end: one abandoned at an
// interrupt. Nothing else may be written while it lasts.
bool transferUnderWay = false;
// Set once a write without waiting has come up short: nothing may follow the bytes it left.
bool outputStalled = false;
// How long a write after an interrupt may take before the reader counts as stalled.
constexpr DWORD kWriteNowMs = 100;

void perform(Transfer& t) {
  errno = 0;
  _doserrno = 0;
  ::SetLastError(0);
  t.result =
      t.isWrite ? ::_write(t.fd, transferBytes, t.size) : ::_read(t.fd, transferBytes, t.size);
  const unsigned long lastError = ::GetLastError();
  t.error = errno;
  // _doserrno holds the code that the C library turned into errno, when it failed.
  t.systemError = _doserrno != 0 ? _doserrno : lastError;
}

DWORD WINAPI helperLoop(void*) {
  while (::WaitForSingleObject(transferRequested, INFINITE) == WAIT_OBJECT_0) {
    perform(transfer);
    ::SetEvent(transferDone);
  }
  return 0;
}

// Performs `transfer`, on the helper thread while the program's thread waits for it or for the
// interrupt; without a helper, on the program's thread. Once interrupted, the helper may still be
// busy with an abandoned transfer: call checkInterrupt() before touching `transfer`.
void runTransfer() {
  if (!helperStarted) {
    perform(transfer);
    return;
  }
  transferUnderWay = true;
  ::SetEvent(transferRequested);
  const HANDLE events[2] = {interruptEvent, transferDone};
  const DWORD woken = ::WaitForMultipleObjects(2, events, FALSE, INFINITE);
  if (woken == WAIT_OBJECT_0) throw Interrupted();
  if (woken != WAIT_OBJECT_0 + 1) ::WaitForSingleObject(transferDone, INFINITE);
  transferUnderWay = false;
}

BOOL WINAPI consoleControlHandler(DWORD event) {
  return windows::onConsoleControl(event) ? TRUE : FALSE;
}

// A bad descriptor (a standard stream that the process was started without) is then an error
// of the call, EBADF, instead of the end of the process.
void ignoreInvalidParameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned,
                            std::uintptr_t) {}

}  // namespace

namespace windows {

bool onConsoleControl(unsigned long event) noexcept {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return false;
  interrupted.store(true);
  if (interruptEvent != nullptr) ::SetEvent(interruptEvent);
  return true;
}

bool isBrokenPipe(unsigned long systemError, int error) {
  return systemError == ERROR_BROKEN_PIPE || systemError == ERROR_NO_DATA ||
         systemError == ERROR_PIPE_NOT_CONNECTED || error == EPIPE;
}

}  // namespace windows

void startUp() noexcept {
  _set_invalid_parameter_handler(ignoreInvalidParameter);
  for (const int fd : {0, 1, 2}) ::_setmode(fd, _O_BINARY);  // a failure changes nothing
  interruptEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  transferRequested = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  transferDone = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (interruptEvent != nullptr && transferRequested != nullptr && transferDone != nullptr) {
    const HANDLE helper = ::CreateThread(nullptr, 0, helperLoop, nullptr, 0, nullptr);
    if (helper != nullptr) {
      helperStarted = true;
      ::CloseHandle(helper);
    }
  }
  ::SetConsoleCtrlHandler(consoleControlHandler, TRUE);
}

unsigned textCodePage() {
  static const unsigned codePage = [] {
    const UINT console = ::GetConsoleCP();
    return console != 0 ? console : ::GetACP();
  }();
  return codePage;
}

// The code page is told at once here: there is no work to spare.
bool textCodePageKeepsAscii() { return false; }

std::size_t readInput(std::span<char> buffer) {
  for (;;) {
    checkInterrupt();
    transfer = {.fd = 0,
                .isWrite = false,
                .size = static_cast<unsigned>(std::min<std::size_t>(buffer.size(), kTransferSize))};
    runTransfer();
    if (transfer.result > 0) {
      std::memcpy(buffer.data(), transferBytes, static_cast<std::size_t>(transfer.result));
      return static_cast<std::size_t>(transfer.result);
    }
    if (transfer.result < 0) throw systemFailure("<stdin>", "hGetContents", transfer.error);
    // Ctrl+C at a console ends the read with nothing read and ERROR_OPERATION_ABORTED, possibly
    // before the handler has run: give the handler a moment, then read on.
    if (transfer.systemError != ERROR_OPERATION_ABORTED) return 0;
    if (interruptEvent != nullptr) ::WaitForSingleObject(interruptEvent, 100);
  }
}

bool giveBackInput(std::size_t count) noexcept {
  if (count == 0) return true;
  // Only a disk file reads the same bytes again after a seek back.
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(0));
  if (handle == INVALID_HANDLE_VALUE || ::GetFileType(handle) != FILE_TYPE_DISK) return false;
  if (transferUnderWay) return false;
  const auto back = static_cast<long long>(count);
  return back > 0 && ::_lseeki64(0, -back, SEEK_CUR) >= 0;
}

void writeOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    if (interrupted.load()) {
      writeOutputNow(bytes);
      throw Interrupted();
    }
    const auto size = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), kTransferSize));
    std::memcpy(transferBytes, bytes.data(), size);
    transfer = {.fd = 1, .isWrite = true, .size = size};
    runTransfer();
    if (transfer.result > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(transfer.result));
      continue;
    }
    // Nothing written and no error: the C library's own reading of that is a full disk.
    if (transfer.result == 0) transfer.error = ENOSPC;
    if (windows::isBrokenPipe(transfer.systemError, transfer.error)) throw BrokenPipe();
    throw systemFailure("<stdout>", "commitBuffer", transfer.error);
  }
}

void writeOutputNow(std::string_view bytes) noexcept {
  // A write abandoned at the interrupt may still be under way: what it leaves is unknown, and
  // nothing may overtake it.
  if (transferUnderWay) outputStalled = true;
  if (outputStalled || bytes.empty()) return;
  // A pipe has no write that never waits: the helper writes while this thread waits a little.
  const ULONGLONG deadline = ::GetTickCount64() + kWriteNowMs;
  while (!bytes.empty()) {
    const auto size = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), kTransferSize));
    std::memcpy(transferBytes, bytes.data(), size);
    transfer = {.fd = 1, .isWrite = true, .size = size};
    if (helperStarted) {
      transferUnderWay = true;
      ::SetEvent(transferRequested);
      const ULONGLONG now = ::GetTickCount64();
      const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
      if (::WaitForSingleObject(transferDone, left) != WAIT_OBJECT_0) break;
      transferUnderWay = false;
    } else {
      perform(transfer);
    }
    if (transfer.result <= 0) break;
    bytes.remove_prefix(static_cast<std::size_t>(transfer.result));
  }
  if (!bytes.empty()) outputStalled = true;
}

bool outputIsConsole() {
  // The null device is a character device but answers no console-mode query.
  static const bool console = [] {
    if (::_isatty(1) == 0) return false;
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(1));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
  }();
  return console;
}

std::string_view outputLineEnd() { return "\r\n"; }

void writeError(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const auto size = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), kTransferSize));
    const int put = ::_write(2, bytes.data(), size);
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

std::optional<std::size_t> inputBytesLeft() noexcept { return std::nullopt; }

// Large pages need a privilege that programs seldom have: the ordinary allocator serves.
void* mapLarge(std::size_t) noexcept { return nullptr; }
void unmapLarge(void*, std::size_t) noexcept {}

void checkInterrupt() {
  if (interrupted.load(std::memory_order_relaxed)) throw Interrupted();
}

}  // namespace platform
