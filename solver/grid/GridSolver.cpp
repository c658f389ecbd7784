// The grid solver's entry points: shape checks, grids without cells, how the grid is kept.
#include "solver/grid/GridSolver.h"

#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "solver/Nonogram.h"
#include "solver/Tuning.h"
#include "solver/grid/CellStore.h"
#include "solver/grid/PlaneStore.h"

namespace nonogram {

namespace {

// The passes of line logic from `grid` (see Passes.h). `decided` counts the grid's decided
// cells. `planes` lets a grid whose lines are short enough be kept as bit sets.
Grid solveGridFrom(const Clues& rowDefs, const Clues& colDefs, Grid grid, Index decided,
                   Index reach, bool planes, const Checkpoint& checkpoint, Progress* progress) {
  const Index rows = rowDefs.size();
  const Index cols = colDefs.size();
  // Line logic only ever decides Unknown cells, so every changed cell adds one decided cell.
  Progress ignored;
  Progress& done = progress ? *progress : ignored;
  done.linesSolved = 0;
  done.cells = grid.cells.size();
  done.cellsDecided = decided;

  // Without columns every row is the empty line, and the column pass yields a grid without
  // rows; the row pass still checks every row definition against its empty row.
  if (rows == 0 || cols == 0) {
    LineScratch scratch;
    for (Index r = 0; r < rows; ++r) {
      if (checkpoint) checkpoint();
      solveLine(rowDefs[r], {}, {}, scratch);
      ++done.linesSolved;
    }
    return Grid{};
  }

  if (planes && planesFit(rows, cols)) {
    solveGridInPlanes(rowDefs, colDefs, grid, decided == 0, checkpoint, done);
  } else {
    solveGridInCells(rowDefs, colDefs, grid, decided == 0, reach, checkpoint, done);
  }
  return grid;
}

// solveGrid, after checking the grid's shape against the definitions.
Grid solveGridChecked(const Clues& rowDefs, const Clues& colDefs, Grid grid, Index reach,
                      bool planes, const Checkpoint& checkpoint, Progress* progress) {
  const Index rows = rowDefs.size();
  const Index cols = colDefs.size();
  // The quotient test catches a product that wraps around.
  if (grid.rows != rows || grid.cols != cols || grid.cells.size() != rows * cols ||
      (cols != 0 && grid.cells.size() / cols != rows)) {
    throw std::invalid_argument("solveGrid: the grid has " + std::to_string(grid.rows) +
                                " rows of " + std::to_string(grid.cols) + " cells and " +
                                std::to_string(grid.cells.size()) +
                                " cells in all; the definitions ask for " + std::to_string(rows) +
                                " rows of " + std::to_string(cols) + " cells");
  }
  const Index decided = grid.cells.size() - countUnknown(grid.cells);
  return solveGridFrom(rowDefs, colDefs, std::move(grid), decided, reach, planes, checkpoint,
                       progress);
}

}  // namespace

Grid solveGrid(const Clues& rows, const Clues& cols, Grid grid, const SolveOptions& options) {
  return solveGridChecked(rows, cols, std::move(grid), tuning::kEndsReach, true, options.checkpoint,
                          options.progress);
}

Grid solveGridReaching(const Clues& rowDefs, const Clues& colDefs, Grid grid, Index reach,
                       const Checkpoint& checkpoint, Progress* progress) {
  return solveGridChecked(rowDefs, colDefs, std::move(grid), reach, false, checkpoint, progress);
}

Grid solvePuzzle(const Clues& rows, const Clues& cols, const SolveOptions& options) {
  if (cols.size() != 0 && rows.size() > std::numeric_limits<Index>::max() / cols.size()) {
    throw std::bad_alloc();
  }
  // A grid just made has no decided cell to count.
  return solveGridFrom(rows, cols, Grid(rows.size(), cols.size()), 0, tuning::kEndsReach, true,
                       options.checkpoint, options.progress);
}

}  // namespace nonogram
