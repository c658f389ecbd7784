// The parts of the Windows platform layer that its tests call directly.
#pragma once

namespace platform::windows {

// The console control handler: Ctrl+C and Ctrl+Break are recorded as the user's interrupt and
// wake the program's thread from a wait for input or output (true: handled); every other event
// is left to the system (false).
bool onConsoleControl(unsigned long event) noexcept;

// Whether a failed write's system error (GetLastError's code) or C library error (errno) means
// that the pipe's reader has gone: ERROR_BROKEN_PIPE or ERROR_NO_DATA on Windows,
// ERROR_PIPE_NOT_CONNECTED under wine, EPIPE.
bool isBrokenPipe(unsigned long systemError, int error);

}  // namespace platform::windows
