// The module's entry: the console program's own reading, parsing and solving, called by the
// page's worker with the puzzle text, and returning the grid text or the failure message.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/Encoding.h"
#include "frontend/InputText.h"
#include "frontend/Parse.h"
#include "frontend/Program.h"
#include "frontend/Render.h"
#include "solver/Nonogram.h"

namespace {

constexpr unsigned kUtf8 = 65001;
constexpr double kProgressInterval = 100;  // milliseconds between progress reports

// What the last solve left for the caller to read.
struct Result {
  std::string text;   // the grid, as the program writes it on POSIX, or the failure message
  std::string clues;  // the clue lines as read, one decimal number per entry
  nonogram::Index rows = 0;
  nonogram::Index cols = 0;
};
Result result;

// The input text read from memory, as the program reads standard input.
frontend::InputText memoryInput(std::string_view bytes) {
  return frontend::InputText(
      [bytes](std::span<char> buffer) mutable {
        const std::size_t size = std::min(buffer.size(), bytes.size());
        bytes.copy(buffer.data(), size);
        bytes.remove_prefix(size);
        return size;
      },
      frontend::Encoding::forCodePage(kUtf8));
}

void appendDefinitions(std::string& text, const nonogram::Clues& lines) {
  for (nonogram::Index i = 0; i < lines.size(); ++i) {
    if (i > 0) text += ',';
    const std::span<const std::int32_t> entries = lines[i];
    for (std::size_t j = 0; j < entries.size(); ++j) {
      if (j > 0) text += ' ';
      text += std::to_string(entries[j]);
    }
  }
  text += '\n';
}

// The clue lines of input that has already been solved, so read without failure, with every
// entry in plain decimal: what the page writes along the grid's edges.
std::string normalisedClues(std::string_view bytes) {
  frontend::InputText input = memoryInput(bytes);
  std::string line;
  std::string clues;
  for (int i = 0; i < 2; ++i) {
    input.readLine(line);
    appendDefinitions(clues, frontend::parseClues(line));
  }
  return clues;
}

}  // namespace

// Tells the page how far the solve has come: the number of checkpoints passed, about one per
// line solved.
EM_JS(void, reportProgress, (double steps), {
  if (Module['onProgress']) Module['onProgress'](steps);
});

extern "C" {

// Solves the puzzle in `size` bytes of UTF-8 text at `bytes`, read as the console program reads
// standard input. Returns 0 when resultData() holds the grid text (LF line ends) and
// resultRows() and resultCols() its size, 1 when it holds the failure message.
EMSCRIPTEN_KEEPALIVE int solveText(const char* bytes, std::size_t size) {
  result = Result();
  const std::string_view text(bytes, size);
  double steps = 0;
  double lastReport = emscripten_get_now();
  const nonogram::Checkpoint checkpoint = [&steps, &lastReport] {
    // The clock only now and then: a checkpoint may come every few microseconds.
    if (static_cast<unsigned long long>(++steps) % 64 != 0) return;
    const double now = emscripten_get_now();
    if (now - lastReport >= kProgressInterval) {
      lastReport = now;
      reportProgress(steps);
    }
  };
  try {
    frontend::InputText input = memoryInput(text);
    const nonogram::Grid grid = frontend::solveInput(input, checkpoint);
    result.text.reserve(grid.rows * (grid.cols + 1));
    for (nonogram::Index r = 0; r < grid.rows; ++r) frontend::appendRow(result.text, grid.row(r));
    result.rows = grid.rows;
    result.cols = grid.cols;
    result.clues = normalisedClues(text);
    return 0;
  } catch (const std::bad_alloc&) {
    result = Result();
    result.text = "out of memory";
  } catch (const std::length_error&) {
    result = Result();
    result.text = "out of memory";
  } catch (const std::exception& failure) {
    result = Result();
    result.text = failure.what();
  }
  return 1;
}

// The grid text or failure message of the last solve.
EMSCRIPTEN_KEEPALIVE const char* resultData() { return result.text.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t resultSize() { return result.text.size(); }
EMSCRIPTEN_KEEPALIVE std::size_t resultRows() { return result.rows; }
EMSCRIPTEN_KEEPALIVE std::size_t resultCols() { return result.cols; }

// The clue lines of the last successful solve, in decimal: "3,1,3\n1 1,3,1 1\n".
EMSCRIPTEN_KEEPALIVE const char* cluesData() { return result.clues.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t cluesSize() { return result.clues.size(); }

}  // extern "C"
