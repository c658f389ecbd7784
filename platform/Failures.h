// The failures that the standard streams and the console raise.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// A failure of a standard stream: reading, writing or decoding. Its message names the stream,
// the operation, the kind of failure in words and a description:
// "<stdin>: hGetContents: invalid argument (invalid UTF-8 byte sequence)".
class IoFailure : public std::runtime_error {
 public:
  IoFailure(const std::string& stream, const std::string& operation, const std::string& kind,
            const std::string& description)
      : std::runtime_error(stream + ": " + operation + ": " + kind + " (" + description + ")") {}
};

// A write to standard output whose reader has gone: the run ends quietly and successfully.
class BrokenPipe : public std::exception {
 public:
  const char* what() const noexcept override { return "broken pipe"; }
};

// The user's interrupt (Ctrl+C), raised on the program's own thread at its next check.
class Interrupted : public std::exception {
 public:
  const char* what() const noexcept override { return "interrupted"; }
};

}  // namespace platform
