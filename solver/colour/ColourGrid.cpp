// The passes of colour line logic over a grid: rows, then columns, each solved again while a
// cell of it changed, until none did.
#include "solver/colour/ColourGrid.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "solver/Colour.h"
#include "solver/colour/ColourLine.h"

namespace nonogram {

namespace {

// One colour left. Not std::popcount, which is a library call where the processor's own count
// is not assumed.
bool decided(Colours cell) { return cell != 0 && (cell & (cell - 1)) == 0; }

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

  // The grid is also kept column by column, so that a column is read in one sweep; a changed
  // cell is written to both.
  std::vector<Colours> byCols(grid.cells.size());
  for (Index r = 0; r < rows; ++r) {
    for (Index c = 0; c < cols; ++c) byCols[c * rows + r] = grid.cells[r * cols + c];
  }
  std::vector<ColourPart> rowParts(rows);
  std::vector<ColourPart> colParts(cols);
  for (Index r = 0; r < rows; ++r) rowParts[r] = {0, cols, 0, rowDefs[r].size()};
  for (Index c = 0; c < cols; ++c) colParts[c] = {0, rows, 0, colDefs[c].size()};
  std::vector<unsigned char> rowDirty(rows, 1);
  std::vector<unsigned char> colDirty(cols, 1);
  ColourLine after(std::max(rows, cols));
  // Solves line `index` of one direction held in `cells`, and writes what changed to the grid
  // and its other copy (`other`, lines of `otherLength` cells the other way), and marks the
  // crossing lines.
  const auto solve = [&](std::span<const ColourDefinition> defs, Index index,
                         std::span<Colours> cells, std::vector<ColourPart>& parts,
                         std::vector<unsigned char>& crossing, std::vector<Colours>& other,
                         Index otherLength) {
    if (options.checkpoint) options.checkpoint();
    ColourPart& part = parts[index];
    const ColourPart before = part;
    const std::span<Colours> out(after.data(), cells.size());
    if (solveColourLinePart(defs[index], cells, out, scratch, options.checkpoint, part) ==
        ColourStatus::NoCompletion) {
      throw NoSolution();
    }
    bool changed = false;
    for (Index i = before.begin; i < before.end; ++i) {
      if (out[i] == cells[i]) continue;
      if (decided(out[i])) ++done.cellsDecided;
      cells[i] = out[i];
      other[i * otherLength + index] = out[i];
      crossing[i] = 1;
      changed = true;
    }
    ++done.linesSolved;
    return changed;
  };
  bool anyDirty = true;
  while (anyDirty) {
    anyDirty = false;
    for (Index r = 0; r < rows; ++r) {
      if (rowDirty[r] == 0) continue;
      rowDirty[r] = 0;
      anyDirty |= solve(rowDefs, r, grid.row(r), rowParts, colDirty, byCols, rows);
    }
    for (Index c = 0; c < cols; ++c) {
      if (colDirty[c] == 0) continue;
      colDirty[c] = 0;
      const std::span<Colours> column(byCols.data() + c * rows, rows);
      anyDirty |= solve(colDefs, c, column, colParts, rowDirty, grid.cells, cols);
    }
  }
  return grid;
}

// The shape of `grid` against the definitions.
void checkShape(std::span<const ColourDefinition> rows, std::span<const ColourDefinition> cols,
                const ColourGrid& grid) {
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
}

// Whether every entry has colour 1 (and there is at least one cell): the puzzle is a
// black-and-white one.
bool blackAndWhite(std::span<const ColourDefinition> rows, std::span<const ColourDefinition> cols) {
  if (rows.empty() || cols.empty()) return false;
  for (const auto lines : {rows, cols}) {
    for (const ColourDefinition& definition : lines) {
      for (const ColourEntry& entry : definition) {
        if (entry.colour != 1) return false;
      }
    }
  }
  return true;
}

// A black-and-white puzzle given as colours, solved by the black-and-white grid solver: every
// line solve there gives what the colour line solve gives (colour 1 Black, empty White), and
// the passes reach the one fixpoint of line logic, so the grid is the same. Colours other than
// 1 and empty drop out, as the first solve of any line drops them.
ColourGrid solveAsBlackAndWhite(std::span<const ColourDefinition> rows,
                                std::span<const ColourDefinition> cols, ColourGrid grid,
                                const SolveOptions& options) {
  Clues rowClues;
  Clues colClues;
  for (const auto& [lines, clues] : {std::pair{rows, &rowClues}, std::pair{cols, &colClues}}) {
    for (const ColourDefinition& definition : lines) {
      for (const ColourEntry& entry : definition) clues->add(entry.length);
      clues->endLine();
    }
  }
  Grid cells(grid.rows, grid.cols);
  constexpr Colours kBlack = colourBit(1);
  for (Index i = 0; i < grid.cells.size(); ++i) {
    const Colours both = grid.cells[i] & (kBlack | kEmptyColour);
    if (both == 0) throw NoSolution();
    cells.cells[i] = both == kBlack         ? Cell::Black
                     : both == kEmptyColour ? Cell::White
                                            : Cell::Unknown;
  }
  cells = solveGrid(rowClues, colClues, std::move(cells), options);
  for (Index i = 0; i < grid.cells.size(); ++i) {
    const Cell cell = cells.cells[i];
    grid.cells[i] = cell == Cell::Black   ? kBlack
                    : cell == Cell::White ? kEmptyColour
                                          : kBlack | kEmptyColour;
  }
  return grid;
}

}  // namespace

ColourGrid solveColourGridByLines(std::span<const ColourDefinition> rows,
                                  std::span<const ColourDefinition> cols, ColourGrid grid,
                                  const SolveOptions& options) {
  checkShape(rows, cols, grid);
  return solveFrom(rows, cols, std::move(grid), options);
}

ColourGrid solveColourGrid(std::span<const ColourDefinition> rows,
                           std::span<const ColourDefinition> cols, ColourGrid grid,
                           const SolveOptions& options) {
  checkShape(rows, cols, grid);
  if (blackAndWhite(rows, cols)) return solveAsBlackAndWhite(rows, cols, std::move(grid), options);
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
  return solveColourGrid(rows, cols, ColourGrid(rows.size(), cols.size(), cluesColours(rows, cols)),
                         options);
}

}  // namespace nonogram
