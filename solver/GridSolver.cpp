// The grid solver: row and column passes of line logic until nothing changes.
#include <cassert>
#include <limits>
#include <new>

#include "solver/Nonogram.h"

namespace nonogram {

// Alternate row and column passes as the plain iteration does, but solve only the lines that
// changed since they were last solved: a line's result depends on its own cells alone, and
// solving a line twice gives the same line, so an unchanged line cannot change. The passes end
// when a column pass changes no row, which is the same fixpoint (and the same failure) as
// re-solving every line each pass: line logic only ever adds decided cells, and a line that
// fails keeps failing once more of its cells are decided.
Grid solveGrid(std::span<const LineDefinition> rowDefs, std::span<const LineDefinition> colDefs,
               Grid grid, const Checkpoint& checkpoint) {
  const Index rows = rowDefs.size();
  const Index cols = colDefs.size();
  assert(grid.rows == rows && grid.cols == cols && grid.cells.size() == rows * cols);

  LineScratch scratch;
  // Without columns every row is the empty line, and the column pass yields a grid without
  // rows; the row pass still checks every row definition against its empty row.
  if (rows == 0 || cols == 0) {
    for (const LineDefinition& definition : rowDefs) solveLine(definition, {}, {}, scratch);
    return Grid{};
  }

  std::vector<std::uint8_t> rowDirty(rows, 1);
  std::vector<std::uint8_t> colDirty(cols, 1);
  Line before(std::max(rows, cols));
  Line after(std::max(rows, cols));
  bool rowsPending = true;
  while (rowsPending) {
    for (Index r = 0; r < rows; ++r) {
      if (!rowDirty[r]) continue;
      if (checkpoint) checkpoint();
      rowDirty[r] = 0;
      const std::span<Cell> row = grid.row(r);
      const std::span<Cell> solved(after.data(), cols);
      solveLine(rowDefs[r], row, solved, scratch);
      for (Index c = 0; c < cols; ++c) {
        if (solved[c] != row[c]) {
          row[c] = solved[c];
          colDirty[c] = 1;
        }
      }
    }
    rowsPending = false;
    for (Index c = 0; c < cols; ++c) {
      if (!colDirty[c]) continue;
      if (checkpoint) checkpoint();
      colDirty[c] = 0;
      const std::span<Cell> column(before.data(), rows);
      const std::span<Cell> solved(after.data(), rows);
      for (Index r = 0; r < rows; ++r) column[r] = grid.cells[grid.index(r, c)];
      solveLine(colDefs[c], column, solved, scratch);
      for (Index r = 0; r < rows; ++r) {
        if (solved[r] != column[r]) {
          grid.cells[grid.index(r, c)] = solved[r];
          rowDirty[r] = 1;
          rowsPending = true;
        }
      }
    }
  }
  return grid;
}

Grid solvePuzzle(std::span<const LineDefinition> rowDefs, std::span<const LineDefinition> colDefs,
                 const Checkpoint& checkpoint) {
  const Index rows = rowDefs.size();
  const Index cols = colDefs.size();
  if (cols != 0 && rows > std::numeric_limits<Index>::max() / cols) throw std::bad_alloc();
  return solveGrid(rowDefs, colDefs, Grid(rows, cols), checkpoint);
}

}  // namespace nonogram
