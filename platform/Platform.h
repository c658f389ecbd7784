// What differs between operating systems: the standard streams, the text encoding the system
// asks for, the console test and the interrupt.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace platform {

// Sets up the process: the interrupt handler first, then whatever the streams need. Call it
// before any other work, so that an interrupt at the very start is not lost.
void startUp() noexcept;

// The code page of the text on the standard streams (65001 for UTF-8, 1252 for Windows
// Western, ...; any code page without a table of its own means ISO 8859-1). Looked up once.
unsigned textCodePage();

// Whether the code page that textCodePage gives is sure to keep every ASCII character as its own
// byte, told without the work that textCodePage may do (loading the locale, a good part of a
// small run): text that is all ASCII then reads and writes the same whatever it turns out to be.
// Looked up once.
bool textCodePageKeepsAscii();

// Reads what standard input has ready, at most buffer.size() bytes, waiting only while nothing
// is ready. Returns 0 at end of input. Throws IoFailure on a system error and Interrupted
// when the user interrupts the wait.
std::size_t readInput(std::span<char> buffer);

// The bytes that standard input has left to read when it is a regular file (its size beyond the
// position read to): a bound on what reading it gives, for sizing memory at once. Nothing for a
// pipe, a console, or where the system cannot tell.
std::optional<std::size_t> inputBytesLeft() noexcept;

// Puts the last `count` bytes that readInput returned back into standard input, so that the
// next reader (this program or the next one on the same input) gets them again. Only a file
// can take bytes back: returns false, changing nothing, for a pipe, a console or on failure.
bool giveBackInput(std::size_t count) noexcept;

// Writes all of `bytes` to standard output. Throws BrokenPipe when the reader has gone,
// IoFailure on any other system error and Interrupted when the user interrupts a blocked write;
// before Interrupted, what standard output takes at once of the rest goes out as by
// writeOutputNow.
void writeOutput(std::string_view bytes);

// Writes what standard output takes at once of `bytes`, never waiting for a slow or stalled
// reader, and ignores failures: the output already rendered when the user interrupts. Once a
// write comes up short, nothing more is written, so that the output never has a gap.
void writeOutputNow(std::string_view bytes) noexcept;

// Whether standard output is a console (a terminal), which is written line by line.
bool outputIsConsole();

// The bytes that end a line of output: a line feed alone on POSIX systems.
std::string_view outputLineEnd();

// Writes all of `bytes` to standard error, ignoring failures: there is nobody left to tell.
void writeError(std::string_view bytes) noexcept;

// Maps `bytes` of zeroed memory for one large array, in the system's large pages where it gives
// them on request (the work of backing memory comes per page: a large array then takes few);
// null where there is no such memory or the system refuses, for the caller to allocate
// otherwise. unmapLarge gives it back, with the same `bytes`.
void* mapLarge(std::size_t bytes) noexcept;
void unmapLarge(void* begin, std::size_t bytes) noexcept;

// Throws Interrupted when the user has interrupted the run since it started.
void checkInterrupt();

}  // namespace platform
