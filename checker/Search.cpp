// The search behind the verdicts. Line logic comes from the solver library; around it this file
// keeps one working grid with a trail of the cells decided since the start of the search, so
// that probing a cell and backing out of a branch only undo what they did.
//
// At each node of the depth-first search every undecided cell is probed: set to Black, the
// changed lines solved again until nothing changes, then undone; the same with White. A probe
// that fails decides the cell the other way. A pass without such a decision leaves the node at
// its fixpoint, and the cell whose two probes decided the most cells (both ways) is the branch:
// its two children start where those probes ended. A probe that ends on a complete grid has
// found a solution, and the search ends as soon as two different solutions are known.
//
// A 3 x 3 example: rows [1], [1], [1], columns [1], [1], [1]. Line logic decides nothing.
// Probing the top-left cell as Black completes nothing but decides its row and column (White
// elsewhere); probing it as White decides nothing. Every cell scores alike, so the search
// branches on the first: its Black child leads to the solutions of the 2 x 2 puzzle left over,
// and the first two found (the two diagonals) end the search: multiple.
#include "checker/Search.h"

#include <algorithm>
#include <cassert>

namespace checker {

using nonogram::Cell;
using nonogram::Clues;
using nonogram::Grid;
using nonogram::Index;
using nonogram::LineDefinition;

const char* verdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Contradiction:
      return "contradiction";
    case Verdict::Line:
      return "line";
    case Verdict::Unique:
      return "unique";
    case Verdict::Multiple:
      return "multiple";
    case Verdict::None:
      return "none";
    case Verdict::Timeout:
      return "timeout";
  }
  return "timeout";
}

bool solves(const Grid& grid, std::span<const LineDefinition> rows,
            std::span<const LineDefinition> cols) {
  if (grid.rows != rows.size() || grid.cols != cols.size()) return false;
  if (std::find(grid.cells.begin(), grid.cells.end(), Cell::Unknown) != grid.cells.end()) {
    return false;
  }
  nonogram::Line column(grid.rows);
  for (Index r = 0; r < grid.rows; ++r) {
    if (nonogram::blackRuns(grid.row(r)) != rows[r]) return false;
  }
  for (Index c = 0; c < grid.cols; ++c) {
    for (Index r = 0; r < grid.rows; ++r) column[r] = grid.at(r, c);
    if (nonogram::blackRuns(column) != cols[c]) return false;
  }
  return true;
}

namespace {

// Thrown when the deadline passes; caught in checkPuzzle alone.
struct TimeUp {};

// Thrown when the second solution is found; caught in checkPuzzle alone.
struct SecondSolution {};

class Search {
 public:
  Search(std::span<const LineDefinition> rows, std::span<const LineDefinition> cols,
         const Grid& start, Clock::time_point deadline)
      : rowClues_(rows),
        colClues_(cols),
        rows_(rows.size()),
        cols_(cols.size()),
        grid_(start),
        deadline_(deadline),
        queued_(rows_ + cols_, 0),
        queue_(rows_ + cols_),
        in_(std::max(rows_, cols_)),
        out_(std::max(rows_, cols_)),
        implied_(rows_ * cols_, 0) {
    startUnknown_ =
        static_cast<Index>(std::count(grid_.cells.begin(), grid_.cells.end(), Cell::Unknown));
  }

  // Runs the search to its end; throws TimeUp or SecondSolution.
  void run();

  std::vector<Grid> solutions;
  std::uint64_t nodes = 0;
  std::uint64_t probes = 0;

 private:
  struct Frame {
    std::size_t mark;  // trail length before the branch cell was set
    Index cell;
    Cell second;
    bool secondTried = false;
  };

  Index unknown() const { return startUnknown_ - trail_.size(); }

  void checkTime() {
    if ((++ticks_ & 63) == 0 && Clock::now() >= deadline_) throw TimeUp{};
  }

  void enqueue(Index line) {
    if (queued_[line] != 0) return;
    queued_[line] = 1;
    queue_[(queueHead_ + queueSize_) % queue_.size()] = line;
    ++queueSize_;
  }

  void clearQueue() {
    while (queueSize_ != 0) {
      queued_[queue_[queueHead_]] = 0;
      queueHead_ = (queueHead_ + 1) % queue_.size();
      --queueSize_;
    }
  }

  void set(Index cell, Cell value) {
    assert(grid_.cells[cell] == Cell::Unknown);
    grid_.cells[cell] = value;
    trail_.push_back(cell);
    enqueue(cell / cols_);
    enqueue(rows_ + cell % cols_);
  }

  void undo(std::size_t mark) {
    while (trail_.size() > mark) {
      grid_.cells[trail_.back()] = Cell::Unknown;
      trail_.pop_back();
    }
  }

  // Solves the queued lines until none is left; false when one has no solution.
  bool propagate();

  // Sets `cell` to `value` and propagates; then, when `keep` is false, undoes it all. Returns
  // whether the lines agree, and records a complete grid as a solution.
  bool probe(Index cell, Cell value, std::size_t& decided);

  // Probes the node until a pass decides nothing; false when the node has no solution.
  // Otherwise `branch` is the cell to branch on (or rows * cols when the grid is complete) and
  // `first` the value to try first.
  bool probeNode(Index& branch, Cell& first);

  void recordSolution() {
    if (!solutions.empty() && solutions.front() == grid_) return;
    solutions.push_back(grid_);
    if (solutions.size() == 2) throw SecondSolution{};
  }

  Clues rowClues_;
  Clues colClues_;
  Index rows_;
  Index cols_;
  Grid grid_;
  Clock::time_point deadline_;
  std::uint32_t ticks_ = 0;
  Index startUnknown_ = 0;
  std::vector<Index> trail_;
  std::vector<std::uint8_t> queued_;
  std::vector<Index> queue_;
  std::size_t queueHead_ = 0;
  std::size_t queueSize_ = 0;
  nonogram::Line in_;
  nonogram::Line out_;
  nonogram::LineScratch scratch_;
  // Per cell, bit 1 for Black and bit 2 for White: a probe of this pass that succeeded has
  // decided the cell so. Probing it that way would succeed too and find nothing new.
  std::vector<std::uint8_t> implied_;
};

bool Search::propagate() {
  while (queueSize_ != 0) {
    const Index line = queue_[queueHead_];
    queueHead_ = (queueHead_ + 1) % queue_.size();
    --queueSize_;
    queued_[line] = 0;
    checkTime();
    try {
      if (line < rows_) {
        const std::span<Cell> row = grid_.row(line);
        const std::span<Cell> out(out_.data(), cols_);
        nonogram::solveLine(rowClues_[line], row, out, scratch_);
        for (Index c = 0; c < cols_; ++c) {
          if (out[c] != row[c]) set(line * cols_ + c, out[c]);
        }
      } else {
        const Index col = line - rows_;
        const std::span<Cell> in(in_.data(), rows_);
        const std::span<Cell> out(out_.data(), rows_);
        for (Index r = 0; r < rows_; ++r) in[r] = grid_.cells[r * cols_ + col];
        nonogram::solveLine(colClues_[col], in, out, scratch_);
        for (Index r = 0; r < rows_; ++r) {
          if (out[r] != in[r]) set(r * cols_ + col, out[r]);
        }
      }
    } catch (const nonogram::NoSolution&) {
      clearQueue();
      return false;
    }
  }
  return true;
}

bool Search::probe(Index cell, Cell value, std::size_t& decided) {
  ++probes;
  const std::size_t mark = trail_.size();
  set(cell, value);
  const bool ok = propagate();
  decided = trail_.size() - mark;
  if (ok) {
    const auto bit = [](Cell c) { return static_cast<std::uint8_t>(c == Cell::Black ? 1 : 2); };
    for (std::size_t i = mark; i < trail_.size(); ++i) {
      implied_[trail_[i]] |= bit(grid_.cells[trail_[i]]);
    }
    if (unknown() == 0) recordSolution();
  }
  undo(mark);
  return ok;
}

bool Search::probeNode(Index& branch, Cell& first) {
  const Index cells = rows_ * cols_;
  for (;;) {
    branch = cells;
    first = Cell::Black;
    if (unknown() == 0) return true;
    std::size_t bestScore = 0;
    bool changed = false;
    std::fill(implied_.begin(), implied_.end(), 0);
    for (Index cell = 0; cell < cells; ++cell) {
      if (grid_.cells[cell] != Cell::Unknown) continue;
      std::size_t black = 0;
      std::size_t white = 0;
      const std::uint8_t skip = implied_[cell];
      if ((skip & 1) == 0 && !probe(cell, Cell::Black, black)) {
        set(cell, Cell::White);
        if (!propagate()) return false;
        changed = true;
        std::fill(implied_.begin(), implied_.end(), 0);
        continue;
      }
      if ((skip & 2) == 0 && !probe(cell, Cell::White, white)) {
        set(cell, Cell::Black);
        if (!propagate()) return false;
        changed = true;
        std::fill(implied_.begin(), implied_.end(), 0);
        continue;
      }
      if (changed || skip != 0) continue;
      // Both children shrink the most where both probes decide much.
      const std::size_t score = (black + 1) * (white + 1);
      if (branch == cells || score > bestScore) {
        bestScore = score;
        branch = cell;
        first = black <= white ? Cell::Black : Cell::White;
      }
    }
    if (!changed) {
      if (branch == cells && unknown() != 0) {
        // Every cell was skipped as implied: branch on the first undecided one.
        branch = static_cast<Index>(
            std::find(grid_.cells.begin(), grid_.cells.end(), Cell::Unknown) - grid_.cells.begin());
      }
      return true;
    }
  }
}

void Search::run() {
  std::vector<Frame> stack;
  bool atNode = true;  // the grid is at a fixpoint of line logic, not yet probed
  for (;;) {
    if (atNode) {
      ++nodes;
      Index branch = 0;
      Cell first = Cell::Black;
      if (probeNode(branch, first)) {
        if (unknown() == 0) {
          recordSolution();
        } else {
          stack.push_back(
              {trail_.size(), branch, first == Cell::Black ? Cell::White : Cell::Black});
          set(branch, first);
          if (propagate()) continue;
        }
      }
      atNode = false;
    }
    while (!stack.empty()) {
      Frame& frame = stack.back();
      undo(frame.mark);
      if (frame.secondTried) {
        stack.pop_back();
        continue;
      }
      frame.secondTried = true;
      set(frame.cell, frame.second);
      if (propagate()) {
        atNode = true;
        break;
      }
    }
    if (!atNode) return;
  }
}

}  // namespace

CheckResult checkPuzzle(std::span<const LineDefinition> rows, std::span<const LineDefinition> cols,
                        Clock::time_point deadline) {
  CheckResult result;
  std::uint32_t ticks = 0;
  const nonogram::Checkpoint checkpoint = [&] {
    if ((++ticks & 15) == 0 && Clock::now() >= deadline) throw TimeUp{};
  };
  try {
    result.lineGrid = nonogram::solvePuzzle(rows, cols, checkpoint);
  } catch (const nonogram::NoSolution&) {
    result.verdict = Verdict::Contradiction;
    return result;
  } catch (const TimeUp&) {
    result.verdict = Verdict::Timeout;
    return result;
  }
  const auto& cells = result.lineGrid.cells;
  if (std::find(cells.begin(), cells.end(), Cell::Unknown) == cells.end()) {
    result.verdict = Verdict::Line;
    result.solutions.push_back(result.lineGrid);
    return result;
  }
  Search search(rows, cols, result.lineGrid, deadline);
  try {
    search.run();
    result.verdict = search.solutions.empty() ? Verdict::None : Verdict::Unique;
  } catch (const SecondSolution&) {
    result.verdict = Verdict::Multiple;
  } catch (const TimeUp&) {
    result.verdict = Verdict::Timeout;
  }
  result.solutions = std::move(search.solutions);
  if (result.verdict == Verdict::Timeout) result.solutions.clear();
  result.nodes = search.nodes;
  result.probes = search.probes;
  return result;
}

}  // namespace checker
