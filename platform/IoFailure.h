// The failure of a standard stream: reading, writing or decoding.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// Carries the stream's display name ("<stdin>"), the operation, the kind of failure in words
// and a description; its message is "<stdin>: hGetContents: invalid argument (description)".
class IoFailure : public std::runtime_error {
 public:
  IoFailure(const std::string& stream, const std::string& operation, const std::string& kind,
            const std::string& description, int systemError = 0)
      : std::runtime_error(stream + ": " + operation + ": " + kind + " (" + description + ")"),
        systemError_(systemError) {}

  // The system's error number, 0 when the failure did not come from the system.
  int systemError() const { return systemError_; }

 private:
  int systemError_;
};

}  // namespace platform
