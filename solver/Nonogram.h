// The nonogram solver: the cell model, line logic for one line, and the iteration over a grid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace nonogram {

// The state of one cell. The order of the values is part of the model.
enum class Cell : std::uint8_t { Unknown, Black, White };

// The cells of one row (left to right) or one column (top to bottom).
using Line = std::vector<Cell>;

// The run lengths of Black cells that one line must show, from the line's start. An empty
// definition means a line with no Black cell; entries of 0 or less match no line.
using LineDefinition = std::vector<std::int32_t>;

// One index type for cells.
using Index = std::size_t;

// A grid: its dimensions and its cells, row by row.
struct Grid {
  Index rows = 0;
  Index cols = 0;
  std::vector<Cell> cells;  // rows * cols cells, row-major

  Grid() = default;
  Grid(Index rowCount, Index colCount, Cell fill = Cell::Unknown)
      : rows(rowCount), cols(colCount), cells(rowCount * colCount, fill) {}

  Index index(Index row, Index col) const { return row * cols + col; }
  Cell at(Index row, Index col) const { return cells[index(row, col)]; }
  std::span<const Cell> row(Index r) const { return {cells.data() + r * cols, cols}; }
  std::span<Cell> row(Index r) { return {cells.data() + r * cols, cols}; }

  friend bool operator==(const Grid&, const Grid&) = default;
};

// The definitions of a sequence of lines (all rows, or all columns) in one flat array, so that
// a line costs four bytes however many lines there are. Line i's entries are
// values[ends[i - 1]] up to values[ends[i]] (from values[0] for line 0).
struct Clues {
  std::vector<std::int32_t> values;
  std::vector<std::uint32_t> ends;  // one per line: the end of its entries in `values`

  Clues() = default;
  explicit Clues(std::span<const LineDefinition> definitions);

  Index size() const { return ends.size(); }
  std::span<const std::int32_t> operator[](Index line) const {
    const Index begin = line == 0 ? 0 : ends[line - 1];
    return {values.data() + begin, ends[line] - begin};
  }
  // Appends a line whose entries are the values added since the previous line ended. Throws
  // std::bad_alloc when `values` has outgrown what an end can hold (sixteen gigabytes of
  // entries).
  void endLine() {
    if (values.size() > UINT32_MAX) throw std::bad_alloc();
    ends.push_back(static_cast<std::uint32_t>(values.size()));
  }

  friend bool operator==(const Clues&, const Clues&) = default;
};

// The failure raised when a line has no completion matching its definition.
class NoSolution : public std::runtime_error {
 public:
  NoSolution() : std::runtime_error("Line has no possible solution") {}
};

// --- Fast line logic ---

// Called by the solvers before each line and now and then inside a long line solve; it may
// throw to abandon the solve.
using Checkpoint = std::function<void()>;

// Scratch space for solveLine, owned by the caller and reused so that a call allocates
// nothing once the buffer has grown to the largest line seen.
struct LineScratch {
  std::vector<std::uint64_t> words;   // bit sets over the places of each run
  std::vector<Index> starts;          // the leftmost and rightmost start of each run
  std::vector<std::uint64_t> planes;  // the line's White and Black cells as bit sets
  std::vector<Index> windows;         // the words each run's places span, and their blocks
};

// Decides every Unknown cell of `line` on which all completions matching `definition` agree
// and writes the line so decided to `out` (same length as `line`; may be the same memory).
// Decided cells are kept. Throws NoSolution when no completion matches, and
// std::invalid_argument when `out` is not as long as `line`.
// For n cells and k entries, the runs' bounds take about n / 8 + k word operations and
// decide a line without decided cells on their own. Each stretch of the line that they leave
// with decided cells costs about (r / 64 + k') * log2(longest entry) more, for its k' entries
// and the sum r of the widths of their ranges of starts.
void solveLine(std::span<const std::int32_t> definition, std::span<const Cell> line,
               std::span<Cell> out, LineScratch& scratch);

// The same, calling `checkpoint` (when it is set) every few hundred microseconds of work.
void solveLine(std::span<const std::int32_t> definition, std::span<const Cell> line,
               std::span<Cell> out, LineScratch& scratch, const Checkpoint& checkpoint);

// Convenience form returning a new line.
Line solveLine(std::span<const std::int32_t> definition, std::span<const Cell> line);

// --- The grid ---

// How far a grid solve has come, kept up to date by the solver for its checkpoint to read: a
// caller that wants to show progress passes one and reads it whenever the checkpoint runs.
struct Progress {
  std::uint64_t linesSolved = 0;  // line solves finished so far
  Index cellsDecided = 0;         // cells of the grid that are Black or White
  Index cells = 0;                // all cells of the grid
};

// Deduces every cell that line logic decides, starting from `grid` (rowDefs.size() rows of
// colDefs.size() cells), and returns the fixpoint of alternating row and column passes.
// Throws NoSolution when some row or column has no matching completion on the way, and
// std::invalid_argument when the grid's shape is not rowDefs.size() rows of colDefs.size() cells.
Grid solveGrid(std::span<const LineDefinition> rowDefs, std::span<const LineDefinition> colDefs,
               Grid grid, const Checkpoint& checkpoint = {});

// `progress`, when given, is updated before each checkpoint and once more at the end.
Grid solveGrid(const Clues& rowDefs, const Clues& colDefs, Grid grid,
               const Checkpoint& checkpoint = {}, Progress* progress = nullptr);

// solveGrid from the grid of all Unknown cells.
Grid solvePuzzle(std::span<const LineDefinition> rowDefs, std::span<const LineDefinition> colDefs,
                 const Checkpoint& checkpoint = {});
Grid solvePuzzle(const Clues& rowDefs, const Clues& colDefs, const Checkpoint& checkpoint = {},
                 Progress* progress = nullptr);

}  // namespace nonogram
