// The failures of the standard streams that the system reports by an error number (errno).
#pragma once

#include "platform/Failures.h"

namespace platform {

// The failure of `operation` on `stream` for the error number `error`: the error's kind in words
// ("resource exhausted", "invalid argument", ..., "failed" for any other) and strerror's text.
IoFailure systemFailure(const char* stream, const char* operation, int error);

}  // namespace platform
