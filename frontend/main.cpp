// The program entry and its one top-level handler: every run ends here, with the grid written
// and status 0, or with at most one report line on standard error and its exit status.
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "frontend/Encoding.h"
#include "frontend/OutputText.h"
#include "frontend/Program.h"
#include "platform/Failures.h"
#include "platform/Platform.h"

namespace {

constexpr int kFailed = 1;
constexpr int kInterrupted = 252;

// The path the program was started by, cut after its last "/" or "\".
std::string_view programName(const char* argv0) {
  const std::string_view path = argv0 != nullptr && *argv0 != '\0' ? argv0 : "nonogram";
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Ends a failed run: `progName`, ": ", the message and a line feed, unbuffered, in one write
// when memory allows.
int report(std::string_view progName, std::string_view message) {
  try {
    std::string line;
    line.append(progName).append(": ").append(message).append("\n");
    platform::writeError(line);
  } catch (const std::bad_alloc&) {
    for (const std::string_view piece :
         {progName, std::string_view(": "), message, std::string_view("\n")}) {
      platform::writeError(piece);
    }
  }
  return kFailed;
}

// Runs the work and returns the exit status. Output still held after a failure is dropped:
// the failure either came from writing it or happened before any of it existed. After an
// interrupt it is written as far as the stream takes it at once.
int run(std::string_view progName) {
  std::optional<frontend::OutputText> output;
  try {
    // The output is all ASCII: the grid's characters and line ends.
    output.emplace(platform::writeOutput, frontend::asciiTextEncoding(), platform::outputLineEnd(),
                   platform::outputIsConsole());
    frontend::runMain(*output);
    output->flush();  // a failure here is reported like any other write failure
    return 0;
  } catch (const platform::Interrupted&) {
    // The rows already rendered go out as far as the stream takes them now: a reader that has
    // stalled is not waited for again.
    if (output) platform::writeOutputNow(output->takePending());
    return kInterrupted;
  } catch (const platform::BrokenPipe&) {
    return 0;  // the reader has all it wanted
  } catch (const std::bad_alloc&) {
    return report(progName, "out of memory");
  } catch (const std::length_error&) {
    return report(progName, "out of memory");
  } catch (const std::exception& failure) {
    return report(progName, failure.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  platform::startUp();  // before anything else: the interrupt handler comes with it
  return run(programName(argc > 0 ? argv[0] : nullptr));
}
