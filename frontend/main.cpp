// The program entry: runs the work and turns any failure into one report line and exit status 1.
#include "frontend/Main.h"

#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace {

// The path the program was started by, cut after its last "/" or "\".
std::string programName(const char* argv0) {
  const std::string_view path = argv0 != nullptr && *argv0 != '\0' ? argv0 : "nonogram";
  const std::size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

void report(const std::string& progName, std::string_view message) {
  platform::writeError(progName + ": " + std::string(message) + "\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string progName = programName(argc > 0 ? argv[0] : nullptr);
  try {
    frontend::runMain();
    return 0;
  } catch (const std::bad_alloc&) {
    report(progName, "out of memory");
  } catch (const std::exception& failure) {
    report(progName, failure.what());
  }
  return 1;
}
