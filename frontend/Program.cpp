// The program's work: read the two clue lines, solve the puzzle, write the grid.
#include "frontend/Program.h"

#include "frontend/Parse.h"
#include "frontend/Render.h"
#include "platform/Platform.h"

namespace frontend {

nonogram::Grid solveInput(InputText& input, const nonogram::Checkpoint& checkpoint,
                          nonogram::Progress* progress) {
  std::string rowDefsLine;
  std::string colDefsLine;
  if (!input.readLine(rowDefsLine) || !input.readLine(colDefsLine)) throw TooFewLines();
  // Each line's text goes as soon as its clues are read: the solve needs only the clues.
  const nonogram::Clues rowDefs = parseClues(rowDefsLine, checkpoint);
  std::string().swap(rowDefsLine);
  const nonogram::Clues colDefs = parseClues(colDefsLine, checkpoint);
  std::string().swap(colDefsLine);
  return nonogram::solvePuzzle(rowDefs, colDefs, checkpoint, progress);
}

void runMain(OutputText& output) {
  InputText input(platform::readInput, Encoding::forCodePage(platform::textCodePage()),
                  InputText::kBlockSize, platform::giveBackInput);
  const nonogram::Grid grid = solveInput(input, platform::checkInterrupt);
  // Row by row, so that the text of a huge grid is never held whole.
  std::string row;
  for (nonogram::Index r = 0; r < grid.rows; ++r) {
    row.clear();
    appendRow(row, grid.row(r));
    output.write(row);
  }
}

}  // namespace frontend
