// The program's work: read the two clue lines, solve the puzzle, write the grid.
#include "frontend/Main.h"

#include "frontend/Parse.h"
#include "frontend/Render.h"
#include "platform/Platform.h"
#include "solver/Nonogram.h"

namespace frontend {

std::string solveInput(InputText& input) {
  std::string rowDefsLine;
  std::string colDefsLine;
  if (!input.readLine(rowDefsLine) || !input.readLine(colDefsLine)) throw TooFewLines();
  const auto rowDefs = parseLineDefinitions(rowDefsLine);
  const auto colDefs = parseLineDefinitions(colDefsLine);
  return renderGrid(nonogram::solvePuzzle(rowDefs, colDefs));
}

void runMain() {
  InputText input(platform::readInput);
  platform::writeOutput(solveInput(input));
}

}  // namespace frontend
