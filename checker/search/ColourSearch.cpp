// Colour puzzles' verdicts: colour line logic, then guesses cell by cell on an explicit stack.
#include "checker/search/ColourSearch.h"

#include <algorithm>
#include <bit>
#include <deque>
#include <optional>
#include <utility>

namespace checker {

using nonogram::ColourDefinition;
using nonogram::ColourGrid;
using nonogram::Colours;
using nonogram::Index;

namespace {

// Thrown by the line logic's checkpoint when the deadline passes or a stop is asked for: the
// library has no other way to stop. Caught in checkColourPuzzle alone.
struct ColourTimeUp {};

// As in the black-and-white verdict: the clock read at every 16th call of the checkpoint.
constexpr std::uint32_t kCheckpointInterval = 16;

// The undecided cell with the fewest colours left, the first of those; none when every cell
// is decided. Fewest colours, so that each guess is a large share of what is left.
std::optional<Index> branchCell(const ColourGrid& grid) {
  std::optional<Index> best;
  int fewest = nonogram::kMaxColour + 2;
  for (Index i = 0; i < grid.cells.size(); ++i) {
    const int count = std::popcount(grid.cells[i]);
    if (count > 1 && count < fewest) {
      fewest = count;
      best = i;
      if (count == 2) break;
    }
  }
  return best;
}

// One guess on the path: its cell, the colours not yet tried there, and the length of the
// trail when it was made, back to which the grid is put before each of its colours.
struct Frame {
  Index cell = 0;
  Colours left = 0;
  std::size_t mark = 0;
};

// A cell's colours before a change, so that the search keeps one grid and the changes along its
// path (each cell narrows at most 63 times on a path) rather than a grid per guess.
struct Change {
  Index cell = 0;
  Colours before = 0;
};

// The runs of a completed line, one colour a cell: each stretch of one colour, empty left out.
bool lineShows(std::span<const Colours> line, std::span<const nonogram::ColourEntry> runs) {
  std::size_t entry = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    if (std::popcount(line[i]) != 1) return false;
    if (line[i] == nonogram::kEmptyColour) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < line.size() && line[j] == line[i]) ++j;
    const auto colour = static_cast<std::uint8_t>(std::countr_zero(line[i]));
    if (entry == runs.size() || runs[entry].colour != colour ||
        runs[entry].length != static_cast<std::int32_t>(j - i)) {
      return false;
    }
    ++entry;
    i = j;
  }
  return entry == runs.size();
}

// Sets result.failedLine: line logic again, one line at a time from a queue, so that the line
// that fails is known (the library's passes tell only that one did). The fixpoint of line
// logic does not depend on the order of the lines, so this finds a failure too.
void findFailedLine(std::span<const ColourDefinition> rows, std::span<const ColourDefinition> cols,
                    const nonogram::Checkpoint& checkpoint, ColourCheck& result) {
  const Index height = rows.size();
  const Index width = cols.size();
  ColourGrid grid(height, width, nonogram::cluesColours(rows, cols));
  std::vector<bool> queued(height + width, true);
  std::deque<Index> queue;
  for (Index line = 0; line < height + width; ++line) queue.push_back(line);
  nonogram::ColourScratch scratch;
  std::vector<Colours> cells;
  std::vector<Colours> out;
  try {
    while (!queue.empty()) {
      const Index line = queue.front();
      queue.pop_front();
      queued[line] = false;
      const bool row = line < height;
      const Index length = row ? width : height;
      const auto at = [&](Index position) -> Colours& {
        return row ? grid.cells[grid.index(line, position)]
                   : grid.cells[grid.index(position, line - height)];
      };
      cells.resize(length);
      out.resize(length);
      for (Index p = 0; p < length; ++p) cells[p] = at(p);
      if (nonogram::solveColourLineCells(row ? rows[line] : cols[line - height], cells, out,
                                         scratch,
                                         checkpoint) == nonogram::ColourStatus::NoCompletion) {
        result.failedLine = line;
        return;
      }
      for (Index p = 0; p < length; ++p) {
        if (out[p] == cells[p]) continue;
        at(p) = out[p];
        const Index crossing = row ? height + p : p;
        if (!queued[crossing]) {
          queued[crossing] = true;
          queue.push_back(crossing);
        }
      }
    }
  } catch (const ColourTimeUp&) {
    // No line named: the verdict stands without it.
  }
}

}  // namespace

bool solvesColours(const ColourGrid& grid, std::span<const ColourDefinition> rows,
                   std::span<const ColourDefinition> cols) {
  if (grid.rows != rows.size() || grid.cols != cols.size() ||
      grid.cells.size() != grid.rows * grid.cols) {
    return false;
  }
  for (Index r = 0; r < grid.rows; ++r) {
    if (!lineShows(grid.row(r), rows[r])) return false;
  }
  std::vector<Colours> column(grid.rows);
  for (Index c = 0; c < grid.cols; ++c) {
    for (Index r = 0; r < grid.rows; ++r) column[r] = grid.at(r, c);
    if (!lineShows(column, cols[c])) return false;
  }
  return true;
}

ColourCheck checkColourPuzzle(std::span<const ColourDefinition> rows,
                              std::span<const ColourDefinition> cols, Clock::time_point deadline) {
  ColourCheck result;
  std::uint32_t ticks = 0;
  const auto timeUp = [deadline] {
    return stopRequested.load(std::memory_order_relaxed) || Clock::now() >= deadline;
  };
  const nonogram::Checkpoint checkpoint = [&] {
    if ((ticks++ & (kCheckpointInterval - 1)) == 0 && timeUp()) throw ColourTimeUp{};
  };
  try {
    result.lineGrid = nonogram::solveColourPuzzle(rows, cols, checkpoint);
  } catch (const nonogram::NoSolution&) {
    result.verdict = Verdict::Contradiction;
    findFailedLine(rows, cols, checkpoint, result);
    return result;
  } catch (const ColourTimeUp&) {
    result.verdict = Verdict::Timeout;
    return result;
  }
  std::optional<Index> cell = branchCell(result.lineGrid);
  if (!cell) {
    result.verdict = Verdict::Line;
    result.solutions.push_back(result.lineGrid);
    return result;
  }
  // Depth first: the last frame is the deepest guess; a frame whose colours are all tried is
  // dropped before its last guess is followed, so the stack holds only open choices.
  ColourGrid grid = result.lineGrid;
  std::vector<Frame> stack;
  std::vector<Change> trail;
  stack.push_back({*cell, grid.cells[*cell], 0});
  try {
    while (!stack.empty()) {
      Frame& frame = stack.back();
      for (; trail.size() > frame.mark; trail.pop_back()) {
        grid.cells[trail.back().cell] = trail.back().before;
      }
      const Colours colour = frame.left & (~frame.left + 1);
      frame.left &= ~colour;
      const Index at = frame.cell;
      if (frame.left == 0) stack.pop_back();
      ++result.nodes;
      if (timeUp()) throw ColourTimeUp{};
      ColourGrid next = grid;
      next.cells[at] = colour;
      try {
        next = nonogram::solveColourGrid(rows, cols, std::move(next), checkpoint);
      } catch (const nonogram::NoSolution&) {
        continue;
      }
      for (Index i = 0; i < grid.cells.size(); ++i) {
        if (next.cells[i] != grid.cells[i]) trail.push_back({i, grid.cells[i]});
      }
      grid = std::move(next);
      cell = branchCell(grid);
      if (cell) {
        stack.push_back({*cell, grid.cells[*cell], trail.size()});
        continue;
      }
      result.solutions.push_back(grid);
      if (result.solutions.size() == 2) {
        result.verdict = Verdict::Multiple;
        return result;
      }
    }
  } catch (const ColourTimeUp&) {
    result.verdict = Verdict::Timeout;
    result.solutions.clear();
    return result;
  }
  result.verdict = result.solutions.empty() ? Verdict::None : Verdict::Unique;
  return result;
}

}  // namespace checker
