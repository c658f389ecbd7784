// The work behind the page's Solve button, shared by the WebAssembly module and the native
// benchmark that it is compared with: the program's input text in, the grid text or the
// program's failure message out.
#pragma once

#include <string>
#include <string_view>

#include "solver/Nonogram.h"

namespace web {

// What one solve gives the page.
struct SolveResult {
  bool ok = false;
  std::string text;   // the grid, as the program writes it on POSIX, or the failure message
  std::string clues;  // on success, the clue lines as read, with every entry in plain decimal
  nonogram::Index rows = 0;
  nonogram::Index cols = 0;
};

// Reads `bytes` as the console program reads standard input (UTF-8) and solves the puzzle.
// `checkpoint` runs between steps of the solve; `progress`, when given, tells it how far the
// solve has come. A failure (the program's, or one that `checkpoint` throws) becomes a result
// with `ok` false and the failure's message: "out of memory" for a failed allocation.
SolveResult solveText(std::string_view bytes, const nonogram::Checkpoint& checkpoint = {},
                      nonogram::Progress* progress = nullptr);

}  // namespace web
