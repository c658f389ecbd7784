// The module's entry: the console program's own reading, parsing and solving, called by the
// page's worker with the puzzle text, and returning the grid text or the failure message.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <string_view>

#include "solver/Nonogram.h"
#include "web/SolveText.h"

namespace {

// What the last solve left for the caller to read.
web::SolveResult result;

}  // namespace

// Tells the page how far the solve has come.
EM_JS(void, reportProgress, (double linesSolved, double cellsDecided, double cells), {
  if (Module['onProgress']) Module['onProgress']({linesSolved, cellsDecided, cells});
});

// Milliseconds between progress reports: the module's option progressInterval, 100 unless set
// (a test sets 0 to have a report at every chance, however fast the solve).
EM_JS(double, progressInterval, (), {
  const interval = Number(Module['progressInterval']);
  return interval >= 0 ? interval : 100;
});

extern "C" {

// Solves the puzzle in `size` bytes of UTF-8 text at `bytes`, read as the console program reads
// standard input. Returns 0 when resultData() holds the grid text (LF line ends) and
// resultRows() and resultCols() its size, 1 when it holds the failure message.
EMSCRIPTEN_KEEPALIVE int solveText(const char* bytes, std::size_t size) {
  result = web::SolveResult();
  nonogram::Progress progress;
  unsigned checkpoints = 0;
  const double interval = progressInterval();
  double lastReport = emscripten_get_now();
  const nonogram::Checkpoint checkpoint = [&] {
    // The clock only now and then: a checkpoint may come every few microseconds.
    if (++checkpoints % 64 != 0) return;
    const double now = emscripten_get_now();
    if (now - lastReport >= interval) {
      lastReport = now;
      reportProgress(static_cast<double>(progress.linesSolved),
                     static_cast<double>(progress.cellsDecided),
                     static_cast<double>(progress.cells));
    }
  };
  result = web::solveText(std::string_view(bytes, size), checkpoint, &progress);
  return result.ok ? 0 : 1;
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
