// The program's work: read the two clue lines, solve the puzzle, write the grid.
#pragma once

#include <stdexcept>
#include <string>

#include "frontend/InputText.h"
#include "frontend/OutputText.h"
#include "solver/Nonogram.h"

namespace frontend {

// The failure raised when standard input holds fewer than two lines.
class TooFewLines : public std::runtime_error {
 public:
  TooFewLines()
      : std::runtime_error(
            "Main:33:9-60: Irrefutable pattern failed for pattern (rowDefsLine : colDefsLine : "
            "_)\n") {}
};

// The row and column clues of a puzzle.
struct PuzzleClues {
  nonogram::Clues rowDefs;
  nonogram::Clues colDefs;
};

// Reads the row and column clue lines from `input` (nothing past the second line). Both lines
// are read whole before a token's failure is raised: a failure of decoding either line, or a
// missing second line, comes first. `checkpoint` runs now and then and may throw to abandon the
// work.
PuzzleClues readClues(InputText& input, const nonogram::Checkpoint& checkpoint = {});

// Reads the row and column clue lines from `input` (nothing past the second line) and solves
// the puzzle. `checkpoint` runs between steps, pieces and line solves and may throw to abandon
// the work; `progress`, when given, tells it how far the solve has come. Throws the failure of
// whatever step fails.
nonogram::Grid solveInput(InputText& input, const nonogram::Checkpoint& checkpoint = {},
                          nonogram::Progress* progress = nullptr);

// The encoding of the standard streams, as the system asks for it.
Encoding systemTextEncoding();

// The encoding of the standard streams as far as ASCII text goes: UTF-8 where the system's is
// sure to keep ASCII as it is, so that text that is all ASCII never asks for the system's
// (which may load the locale, a good part of a small run); the system's otherwise.
Encoding asciiTextEncoding();

// Reads standard input and writes the solved grid to `output` row by row, unflushed.
void runMain(OutputText& output);

}  // namespace frontend
