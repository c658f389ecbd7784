// The nonogram solver: the cell model, line logic for one line, and the iteration over a grid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "solver/detail/ClueStore.h"
#include "solver/detail/LineScratch.h"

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

// The definitions of a sequence of lines (all rows, or all columns), in about a byte and a half
// a line besides their entries. Built from definitions, or entry by entry: add a line's
// entries, then end the line.
class Clues {
 public:
  // Implicit, so that definitions serve wherever clues are asked for.
  Clues() = default;
  Clues(std::span<const LineDefinition> definitions) {
    for (const LineDefinition& definition : definitions) {
      append(definition);
      endLine();
    }
  }
  Clues(const std::vector<LineDefinition>& definitions)
      : Clues(std::span<const LineDefinition>(definitions)) {}

  Index size() const { return store_.size(); }
  std::span<const std::int32_t> operator[](Index line) const { return store_.line(line); }

  void add(std::int32_t entry) { store_.values.push_back(entry); }
  void append(std::span<const std::int32_t> entries) {
    store_.values.append(entries.data(), entries.data() + entries.size());
  }
  // Room for `entries` entries in all, taken only as it is written.
  void reserve(Index entries) { store_.values.reserve(entries); }
  // Ends a line whose entries are those added since the previous line ended. Throws
  // std::bad_alloc beyond sixteen gigabytes of entries.
  void endLine() { store_.endLine(); }
  // The entries there is room for before the room grows.
  Index capacity() const { return store_.values.capacity(); }
  // Every entry so far, line after line.
  std::span<const std::int32_t> entries() const {
    return {store_.values.data(), store_.values.size()};
  }

  friend bool operator==(const Clues&, const Clues&) = default;

 private:
  detail::ClueStore store_;
};

// The failure raised when a line has no completion matching its definition.
class NoSolution : public std::runtime_error {
 public:
  NoSolution() : std::runtime_error("Line has no possible solution") {}
};

// Called by the solvers before each line and now and then inside a long line solve; it may
// throw to abandon the solve.
using Checkpoint = std::function<void()>;

// How far a grid solve has come, kept up to date by the solver for its checkpoint to read: a
// caller that wants to show progress passes one and reads it whenever the checkpoint runs.
struct Progress {
  std::uint64_t linesSolved = 0;  // line solves finished so far
  Index cellsDecided = 0;         // cells of the grid that are Black or White
  Index cells = 0;                // all cells of the grid
};

// What a grid solve reports to its caller on the way: the checkpoint, when set, is called before
// each line and now and then inside a long one; `progress`, when given, is updated before each
// checkpoint and once more at the end.
struct SolveOptions {
  Checkpoint checkpoint;
  Progress* progress = nullptr;

  // Implicit, so that a checkpoint alone serves as the options.
  SolveOptions() = default;
  SolveOptions(Checkpoint check, Progress* into = nullptr)
      : checkpoint(std::move(check)), progress(into) {}
};

// Decides every Unknown cell of `line` on which all completions matching `definition` agree
// and writes the line so decided to `out` (same length as `line`; may be the same memory).
// Decided cells are kept. `scratch` is reused from call to call: a call allocates nothing once
// it has grown to the longest line seen. Calls `checkpoint`, when set, every few hundred
// microseconds of work. Throws NoSolution when no completion matches, and
// std::invalid_argument when `out` is not as long as `line`.
// For n cells and k entries: a line without decided cells costs about n / 8 + k word
// operations (its runs packed to either end decide it). Otherwise a line whose runs' places fit
// in one word (fewer than 64 cells of slack), or in up to four on a line of at most 512 cells,
// costs about k * log2(longest entry) word operations a word; a longer one is bounded first, at
// about n / 8 + k, and each stretch that the bounds leave with decided cells costs about
// (r / 64 + k') * log2(longest entry) more, for its k' entries and the sum r of the widths of
// their ranges of starts.
void solveLine(std::span<const std::int32_t> definition, std::span<const Cell> line,
               std::span<Cell> out, LineScratch& scratch, const Checkpoint& checkpoint = {});

// Deduces every cell that line logic decides, starting from `grid` (rows.size() rows of
// cols.size() cells), and returns the fixpoint of alternating row and column passes. Throws
// NoSolution when some row or column has no matching completion on the way, and
// std::invalid_argument when the grid's shape is not rows.size() rows of cols.size() cells.
Grid solveGrid(const Clues& rows, const Clues& cols, Grid grid, const SolveOptions& options = {});

// solveGrid from the grid of all Unknown cells.
Grid solvePuzzle(const Clues& rows, const Clues& cols, const SolveOptions& options = {});

}  // namespace nonogram
