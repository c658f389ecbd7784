// The grid solver: row and column passes of line logic until nothing changes.
#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "solver/Nonogram.h"

namespace nonogram {

// Alternate row and column passes as the plain iteration does, but solve only the lines that
// changed since they were last solved: a line's result depends on its own cells alone, and
// solving a line twice gives the same line, so an unchanged line cannot change. The passes end
// when a column pass changes no row, which is the same fixpoint (and the same failure) as
// re-solving every line each pass: line logic only ever adds decided cells, and a line that
// fails keeps failing once more of its cells are decided.
Grid solveGrid(const Clues& rowDefs, const Clues& colDefs, Grid grid, const Checkpoint& checkpoint,
               Progress* progress) {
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

  // Line logic only ever decides Unknown cells, so every changed cell adds one decided cell.
  Progress ignored;
  Progress& done = progress ? *progress : ignored;
  done.linesSolved = 0;
  done.cells = grid.cells.size();
  done.cellsDecided = grid.cells.size() - static_cast<Index>(std::count(
                                              grid.cells.begin(), grid.cells.end(), Cell::Unknown));

  LineScratch scratch;
  // Without columns every row is the empty line, and the column pass yields a grid without
  // rows; the row pass still checks every row definition against its empty row.
  if (rows == 0 || cols == 0) {
    for (Index r = 0; r < rows; ++r) {
      solveLine(rowDefs[r], {}, {}, scratch);
      ++done.linesSolved;
    }
    return Grid{};
  }

  std::vector<std::uint8_t> rowDirty(rows, 1);
  std::vector<std::uint8_t> colDirty(cols, 1);
  Line solved(std::max(rows, cols));
  // Columns are copied out a block at a time, so that each row is read in one stretch.
  constexpr Index kBlock = 64;
  Line block(std::min(kBlock, cols) * rows);
  bool rowsPending = true;
  while (rowsPending) {
    for (Index r = 0; r < rows; ++r) {
      if (!rowDirty[r]) continue;
      if (checkpoint) checkpoint();
      rowDirty[r] = 0;
      const std::span<Cell> row = grid.row(r);
      const std::span<Cell> result(solved.data(), cols);
      solveLine(rowDefs[r], row, result, scratch, checkpoint);
      ++done.linesSolved;
      for (Index c = 0; c < cols; ++c) {
        if (result[c] != row[c]) {
          row[c] = result[c];
          colDirty[c] = 1;
          ++done.cellsDecided;
        }
      }
    }
    rowsPending = false;
    for (Index first = 0; first < cols; first += kBlock) {
      const Index width = std::min(kBlock, cols - first);
      const auto dirty = static_cast<Index>(
          std::count(colDirty.begin() + first, colDirty.begin() + first + width, 1));
      if (dirty == 0) continue;
      // Late in a solve few columns change: then each is gathered alone, row by row, rather
      // than the whole block.
      if (dirty * 8 <= width) {
        for (Index b = 0; b < width; ++b) {
          if (!colDirty[first + b]) continue;
          const Cell* from = grid.cells.data() + first + b;
          for (Index r = 0; r < rows; ++r) block[b * rows + r] = from[r * cols];
        }
      } else {
        for (Index r = 0; r < rows; ++r) {
          const Cell* from = grid.cells.data() + grid.index(r, first);
          for (Index b = 0; b < width; ++b) block[b * rows + r] = from[b];
        }
      }
      for (Index b = 0; b < width; ++b) {
        const Index c = first + b;
        if (!colDirty[c]) continue;
        if (checkpoint) checkpoint();
        colDirty[c] = 0;
        const std::span<const Cell> column(block.data() + b * rows, rows);
        const std::span<Cell> result(solved.data(), rows);
        solveLine(colDefs[c], column, result, scratch, checkpoint);
        ++done.linesSolved;
        for (Index r = 0; r < rows; ++r) {
          if (result[r] != column[r]) {
            grid.cells[grid.index(r, c)] = result[r];
            rowDirty[r] = 1;
            rowsPending = true;
            ++done.cellsDecided;
          }
        }
      }
    }
  }
  return grid;
}

Grid solveGrid(std::span<const LineDefinition> rowDefs, std::span<const LineDefinition> colDefs,
               Grid grid, const Checkpoint& checkpoint) {
  return solveGrid(Clues(rowDefs), Clues(colDefs), std::move(grid), checkpoint);
}

Grid solvePuzzle(std::span<const LineDefinition> rowDefs, std::span<const LineDefinition> colDefs,
                 const Checkpoint& checkpoint) {
  return solvePuzzle(Clues(rowDefs), Clues(colDefs), checkpoint);
}

Grid solvePuzzle(const Clues& rowDefs, const Clues& colDefs, const Checkpoint& checkpoint,
                 Progress* progress) {
  const Index rows = rowDefs.size();
  const Index cols = colDefs.size();
  if (cols != 0 && rows > std::numeric_limits<Index>::max() / cols) throw std::bad_alloc();
  return solveGrid(rowDefs, colDefs, Grid(rows, cols), checkpoint, progress);
}

}  // namespace nonogram
