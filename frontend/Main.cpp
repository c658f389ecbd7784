// The program's work: read the two clue lines, solve the puzzle, write the grid.
#include "frontend/Main.h"

#include "frontend/Parse.h"
#include "frontend/Render.h"
#include "platform/Platform.h"

namespace frontend {

// Joins input, parsing, solving and rendering: runMain wraps platform::readInput in the platform's
// code page, and solveInput reads both lines before parsing either, so a missing line is reported
// ahead of anything wrong in the clues.
std::string solveInput(InputText& input, const nonogram::Checkpoint& checkpoint) {
  std::string rowDefsLine;
  std::string colDefsLine;
  if (!input.readLine(rowDefsLine) || !input.readLine(colDefsLine)) throw TooFewLines();
  // The checkpoint may be empty, and calling an empty one would fail.
  if (checkpoint) checkpoint();
  const auto rowDefs = parseLineDefinitions(rowDefsLine);
  const auto colDefs = parseLineDefinitions(colDefsLine);
  if (checkpoint) checkpoint();
  return renderGrid(nonogram::solvePuzzle(rowDefs, colDefs, checkpoint));
}

void runMain(OutputText& output) {
  InputText input(platform::readInput, Encoding::forCodePage(platform::textCodePage()));
  output.write(solveInput(input, platform::checkInterrupt));
}

}  // namespace frontend
