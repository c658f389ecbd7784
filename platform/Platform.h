// What differs between operating systems: moving bytes through the standard streams.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace platform {

// Reads what standard input has ready, at most buffer.size() bytes, waiting only while nothing
// is ready. Returns 0 at end of input. Throws IoFailure on a system error.
std::size_t readInput(std::span<char> buffer);

// Writes all of `bytes` to standard output. Throws IoFailure on a system error.
void writeOutput(std::string_view bytes);

// Writes all of `bytes` to standard error, ignoring failures: there is nobody left to tell.
void writeError(std::string_view bytes) noexcept;

}  // namespace platform
