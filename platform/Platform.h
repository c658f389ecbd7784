// What differs between operating systems: the standard streams, the text encoding the system
// asks for, the console test and the interrupt.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace platform {

// Sets up the process: the interrupt handler and whatever the streams need. Call first.
void startUp();

// The code page of the text on the standard streams (65001 for UTF-8, 1252 for Windows
// Western, ...; any code page without a table of its own means ISO 8859-1). Looked up once.
unsigned textCodePage();

// Reads what standard input has ready, at most buffer.size() bytes, waiting only while nothing
// is ready. Returns 0 at end of input. Throws IoFailure on a system error and Interrupted
// when the user interrupts the wait.
std::size_t readInput(std::span<char> buffer);

// Writes all of `bytes` to standard output. Throws BrokenPipe when the reader has gone,
// IoFailure on any other system error and Interrupted when the user interrupts a blocked write.
void writeOutput(std::string_view bytes);

// Whether standard output is a console (a terminal), which is written line by line.
bool outputIsConsole();

// The bytes that end a line of output: a line feed alone on POSIX systems.
std::string_view outputLineEnd();

// Writes all of `bytes` to standard error, ignoring failures: there is nobody left to tell.
void writeError(std::string_view bytes) noexcept;

// Throws Interrupted when the user has interrupted the run since it started.
void checkInterrupt();

}  // namespace platform
