// Colour puzzles: the cell model, exact line logic for one line and the passes over a grid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "solver/Nonogram.h"

namespace nonogram {

// The colours a cell may still take, as a set: bit 0 is empty, bit c is colour c (1 to 63). A
// cell is decided when one bit is left; no bit left is a contradiction.
using Colours = std::uint64_t;

inline constexpr Colours kEmptyColour = 1;
inline constexpr int kMaxColour = 63;

// The set holding colour `colour` alone (0 for empty).
constexpr Colours colourBit(int colour) { return Colours{1} << colour; }

// One clue entry: a run of `length` cells of colour `colour` (1 to 63). Runs of one colour need
// an empty cell between them; runs of different colours may touch. A length of 0 or less
// matches no line.
struct ColourEntry {
  std::int32_t length = 0;
  std::uint8_t colour = 1;

  friend bool operator==(const ColourEntry&, const ColourEntry&) = default;
};

// The entries of one line, from its start.
using ColourDefinition = std::vector<ColourEntry>;

// The cells of one row (left to right) or one column (top to bottom).
using ColourLine = std::vector<Colours>;

// A grid of colour cells, row by row.
struct ColourGrid {
  Index rows = 0;
  Index cols = 0;
  std::vector<Colours> cells;  // rows * cols cells, row-major

  ColourGrid() = default;
  ColourGrid(Index rowCount, Index colCount, Colours fill)
      : rows(rowCount), cols(colCount), cells(rowCount * colCount, fill) {}

  Index index(Index row, Index col) const { return row * cols + col; }
  Colours at(Index row, Index col) const { return cells[index(row, col)]; }
  std::span<const Colours> row(Index r) const { return {cells.data() + r * cols, cols}; }
  std::span<Colours> row(Index r) { return {cells.data() + r * cols, cols}; }

  friend bool operator==(const ColourGrid&, const ColourGrid&) = default;
};

// Room reused from one colour line solve to the next; a solve allocates nothing once it has
// grown to the largest line seen. Its members belong to the solver.
struct ColourScratch {
  std::vector<std::uint32_t> forward;    // counts of places open from the start, row per run
  std::vector<std::uint32_t> backward;   // the same from the end, for two runs at a time
  std::vector<std::uint32_t> kept;       // forward rows kept between blocks of runs
  std::vector<std::uint32_t> emptyFrom;  // where the empty-able stretch ending at a cell starts
  std::vector<std::uint32_t> emptyTo;    // where the one starting at a cell ends
  std::vector<Colours> possible;         // the colours found so far, cell by cell
  std::vector<std::size_t> starts;       // each run's start with the runs packed to the left
  // For lines of one colour, which the black-and-white solver takes.
  LineScratch blackAndWhite;
  std::vector<Cell> cells;
  std::vector<std::int32_t> lengths;
};

// The outcome of a colour line solve that reports failure by value.
enum class ColourStatus : std::uint8_t { Solved, NoCompletion };

// Narrows every cell of `line` to the colours that some completion matching `definition` gives
// it and writes the line so narrowed to `out` (same length as `line`; may be the same memory).
// Returns NoCompletion, leaving `out` unspecified, when no completion matches. Calls
// `checkpoint`, when set, every few hundred microseconds of work. Throws std::invalid_argument
// when `out` is not as long as `line` or an entry's colour is not 1 to 63.
// A line whose entries all have one colour goes to the black-and-white solve (solveLine) and
// costs what it does there. Otherwise, for n cells, k entries and slack s (n less the cells the
// entries need at the least): about n + k * (s + 1) steps, whatever the number of colours.
ColourStatus solveColourLineCells(std::span<const ColourEntry> definition,
                                  std::span<const Colours> line, std::span<Colours> out,
                                  ColourScratch& scratch, const Checkpoint& checkpoint = {});

// solveColourLineCells, throwing NoSolution when no completion matches.
void solveColourLine(std::span<const ColourEntry> definition, std::span<const Colours> line,
                     std::span<Colours> out, ColourScratch& scratch,
                     const Checkpoint& checkpoint = {});

// Narrows every cell that line logic narrows, starting from `grid` (rows.size() rows of
// cols.size() cells), and returns the fixpoint: every row and column solved again while one of
// its cells changed. Progress counts a cell with one colour left as decided. Throws NoSolution
// when some row or column has no matching completion on the way, and std::invalid_argument when
// the grid's shape is not rows.size() rows of cols.size() cells or an entry's colour is not 1
// to 63.
ColourGrid solveColourGrid(std::span<const ColourDefinition> rows,
                           std::span<const ColourDefinition> cols, ColourGrid grid,
                           const SolveOptions& options = {});

// solveColourGrid from the grid whose every cell may be empty or any colour of the clues.
ColourGrid solveColourPuzzle(std::span<const ColourDefinition> rows,
                             std::span<const ColourDefinition> cols,
                             const SolveOptions& options = {});

// The colours of the clues and empty: the cells of solveColourPuzzle's starting grid.
Colours cluesColours(std::span<const ColourDefinition> rows,
                     std::span<const ColourDefinition> cols);

}  // namespace nonogram
