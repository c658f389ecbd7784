// The passes of colour line logic over a grid: rows, then columns, each solved again while a
// cell of it changed, until none did.
#include <algorithm>
#include <bit>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "solver/Colour.h"

namespace nonogram {

namespace {

bool decided(Colours cell) { return std::popcount(cell) == 1; }

// The passes from `grid`, whose shape has been checked. Every line is solved once; after that a
// line is solved again only when a crossing line changed one of its cells, which is the only
// way its input can change.
ColourGrid solveFrom(std::span<const ColourDefinition> rowDefs,
                     std::span<const ColourDefinition> colDefs, ColourGrid grid,
                     const SolveOptions& options) {
  const Index rows = rowDefs.size();
  const Index cols = colDefs.size();
  Progress ignored;
  Progress& done = options.progress != nullptr ? *options.progress : ignored;
  done.linesSolved = 0;
  done.cells = grid.cells.size();
  done.cellsDecided =
      static_cast<Index>(std::count_if(grid.cells.begin(), grid.cells.end(), decided));
  ColourScratch scratch;

  // Without columns every row is the empty line; as in the black-and-white solver the rows
  // are still checked and the grid left has no cells.
  if (rows == 0 || cols == 0) {
    for (Index r = 0; r < rows; ++r) {
      if (options.checkpoint) options.checkpoint();
      solveColourLine(rowDefs[r], {}, {}, scratch);
      ++done.linesSolved;
    }
    return ColourGrid{};
  }

  std::vector<unsigned char> rowDirty(rows, 1);
  std::vector<unsigned char> colDirty(cols, 1);
  ColourLine before(std::max(rows, cols));
  ColourLine after(std::max(rows, cols));
  bool anyDirty = true;
  while (anyDirty) {
    anyDirty = false;
    for (Index r = 0; r < rows; ++r) {
      if (rowDirty[r] == 0) continue;
      rowDirty[r] = 0;
      if (options.checkpoint) options.checkpoint();
      const std::span<Colours> cells = grid.row(r);
      const std::span<Colours> out(after.data(), cols);
      solveColourLine(rowDefs[r], cells, out, scratch, options.checkpoint);
      for (Index c = 0; c < cols; ++c) {
        if (out[c] == cells[c]) continue;
        if (decided(out[c])) ++done.cellsDecided;
        cells[c] = out[c];
        colDirty[c] = 1;
        anyDirty = true;
      }
      ++done.linesSolved;
    }
    for (Index c = 0; c < cols; ++c) {
      if (colDirty[c] == 0) continue;
      colDirty[c] = 0;
      if (options.checkpoint) options.checkpoint();
      const std::span<Colours> in(before.data(), rows);
      const std::span<Colours> out(after.data(), rows);
      for (Index r = 0; r < rows; ++r) in[r] = grid.cells[r * cols + c];
      solveColourLine(colDefs[c], in, out, scratch, options.checkpoint);
      for (Index r = 0; r < rows; ++r) {
        if (out[r] == in[r]) continue;
        if (decided(out[r])) ++done.cellsDecided;
        grid.cells[r * cols + c] = out[r];
        rowDirty[r] = 1;
        anyDirty = true;
      }
      ++done.linesSolved;
    }
  }
  return grid;
}

}  // namespace

ColourGrid solveColourGrid(std::span<const ColourDefinition> rows,
                           std::span<const ColourDefinition> cols, ColourGrid grid,
                           const SolveOptions& options) {
  const Index rowCount = rows.size();
  const Index colCount = cols.size();
  // The quotient test catches a product that wraps around.
  if (grid.rows != rowCount || grid.cols != colCount || grid.cells.size() != rowCount * colCount ||
      (colCount != 0 && grid.cells.size() / colCount != rowCount)) {
    throw std::invalid_argument(
        "solveColourGrid: the grid has " + std::to_string(grid.rows) + " rows of " +
        std::to_string(grid.cols) + " cells and " + std::to_string(grid.cells.size()) +
        " cells in all; the definitions ask for " + std::to_string(rowCount) + " rows of " +
        std::to_string(colCount) + " cells");
  }
  return solveFrom(rows, cols, std::move(grid), options);
}

Colours cluesColours(std::span<const ColourDefinition> rows,
                     std::span<const ColourDefinition> cols) {
  Colours all = kEmptyColour;
  for (const auto lines : {rows, cols}) {
    for (const ColourDefinition& definition : lines) {
      for (const ColourEntry& entry : definition) {
        // Colours out of range are left to the line solve, which names them.
        if (entry.colour >= 1 && entry.colour <= kMaxColour) all |= colourBit(entry.colour);
      }
    }
  }
  return all;
}

ColourGrid solveColourPuzzle(std::span<const ColourDefinition> rows,
                             std::span<const ColourDefinition> cols, const SolveOptions& options) {
  if (cols.size() != 0 && rows.size() > std::numeric_limits<Index>::max() / cols.size()) {
    throw std::bad_alloc();
  }
  return solveFrom(rows, cols, ColourGrid(rows.size(), cols.size(), cluesColours(rows, cols)),
                   options);
}

}  // namespace nonogram
