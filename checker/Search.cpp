// The search behind the verdicts. Line logic comes from the solver library; around it this file
// keeps one working grid with a trail of the cells decided since the start of the search, so
// that probing a cell and backing out of a branch only undo what they did. Results of line
// logic are cached per line state, and a probe is reused while the lines it changed are as
// they were.
//
// At each node of the depth-first search every undecided cell is probed: set to Black, the
// changed lines solved again until nothing changes, then undone; the same with White. A probe
// that fails decides the cell the other way. A pass without such a decision leaves the node at
// its fixpoint, and the cell whose two probes decided the most cells (both ways) is the branch,
// the value that decided fewer cells first; once one solution is known, the value it does not
// have first, since a second solution must differ from it somewhere. A probe that ends on a
// complete grid has found a solution, and the search ends as soon as two different solutions
// are known.
//
// A 3 x 3 example: rows [1], [1], [1], columns [1], [1], [1]. Line logic decides nothing.
// Probing the top-left cell as Black decides the other four cells of its row and column
// (White); probing it as White decides nothing. Every cell scores alike, so the search branches
// on the first, White first. In that child two of the probes end on complete grids, two
// different solutions, and the verdict is multiple after two nodes.
#include "checker/Search.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <random>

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

namespace {

// Whether the groups of Black cells of a line that holds no Unknown cell are `definition`.
bool matches(std::span<const Cell> line, const LineDefinition& definition) {
  std::size_t entry = 0;
  std::int64_t run = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] == Cell::Black) {
      ++run;
      continue;
    }
    if (run == 0) continue;
    if (entry == definition.size() || definition[entry] != run) return false;
    ++entry;
    run = 0;
  }
  return entry == definition.size();
}

}  // namespace

bool solves(const Grid& grid, std::span<const LineDefinition> rows,
            std::span<const LineDefinition> cols) {
  if (grid.rows != rows.size() || grid.cols != cols.size()) return false;
  if (std::find(grid.cells.begin(), grid.cells.end(), Cell::Unknown) != grid.cells.end()) {
    return false;
  }
  nonogram::Line column(grid.rows);
  for (Index r = 0; r < grid.rows; ++r) {
    if (!matches(grid.row(r), rows[r])) return false;
  }
  for (Index c = 0; c < grid.cols; ++c) {
    for (Index r = 0; r < grid.rows; ++r) column[r] = grid.at(r, c);
    if (!matches(column, cols[c])) return false;
  }
  return true;
}

namespace {

// Thrown when the deadline passes; caught in checkPuzzle alone.
struct TimeUp {};

// Thrown when the second solution is found; caught in checkPuzzle alone.
struct SecondSolution {};

// The results of line logic on lines of up to 64 cells, keyed by the line and its cells as two
// bit sets. Probing solves the same line in the same state over and over; a hit costs a hash
// instead of a line solve. One per thread, reused from puzzle to puzzle: an entry counts only
// when it carries the current puzzle's number.
class LineCache {
 public:
  struct Entry {
    std::uint64_t black = 0;  // the key: the line's Black and White cells
    std::uint64_t white = 0;
    std::uint64_t outBlack = 0;  // the result, unless `failed`
    std::uint64_t outWhite = 0;
    std::uint32_t line = 0;
    std::uint32_t puzzle = 0;  // 0: empty
    bool failed = false;
  };

  // A fresh cache for the next puzzle.
  void startPuzzle() {
    if (entries_.empty()) entries_.resize(kFirstSize);
    if (++puzzle_ == 0) {
      std::fill(entries_.begin(), entries_.end(), Entry{});
      puzzle_ = 1;
    }
  }

  Entry& slot(std::uint32_t line, std::uint64_t black, std::uint64_t white) {
    std::uint64_t hash = (black * 0x9E3779B97F4A7C15ULL) ^ ((white + line) * 0xC2B2AE3D27D4EB4FULL);
    hash ^= hash >> 32;
    return entries_[hash & (entries_.size() - 1)];
  }

  // Counts a miss. Memory is costly to touch for the first time, so the cache starts small and
  // grows (forgetting what it holds) only for puzzles that miss it often.
  void missed() {
    if (++misses_ < 4 * entries_.size() || entries_.size() >= kLastSize) return;
    misses_ = 0;
    entries_.assign(entries_.size() * 4, Entry{});
  }

  bool hit(const Entry& entry, std::uint32_t line, std::uint64_t black, std::uint64_t white) const {
    return entry.puzzle == puzzle_ && entry.line == line && entry.black == black &&
           entry.white == white;
  }

  void store(Entry& entry, std::uint32_t line, std::uint64_t black, std::uint64_t white) {
    entry.line = line;
    entry.black = black;
    entry.white = white;
    entry.puzzle = puzzle_;
  }

 private:
  static constexpr std::size_t kFirstSize = std::size_t{1} << 12;
  static constexpr std::size_t kLastSize = std::size_t{1} << 16;
  std::vector<Entry> entries_;
  std::size_t misses_ = 0;
  std::uint32_t puzzle_ = 0;
};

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
    constexpr Index kWord = 64;
    masks_ = rows_ <= kWord && cols_ <= kWord;
    if (masks_) {
      black_.assign(rows_ + cols_, 0);
      white_.assign(rows_ + cols_, 0);
      for (Index cell = 0; cell < rows_ * cols_; ++cell) {
        if (grid_.cells[cell] != Cell::Unknown) mark(cell, grid_.cells[cell]);
      }
      cache_.startPuzzle();
      lineStamp_.assign(rows_ + cols_, 0);
      probeTime_.assign(2 * rows_ * cols_, 0);
      probeCount_.assign(2 * rows_ * cols_, 0);
      probeRows_.assign(2 * rows_ * cols_, 0);
      probeCols_.assign(2 * rows_ * cols_, 0);
    }
    startUnknown_ =
        static_cast<Index>(std::count(grid_.cells.begin(), grid_.cells.end(), Cell::Unknown));
  }

  // Runs the search to its end; throws TimeUp or SecondSolution.
  void run();

  // Depth-first search from the root until it ends (true) or `nodes` reaches `lastNode`.
  bool runUntil(std::uint64_t lastNode);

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
    if ((ticks_++ & 63) == 0 && Clock::now() >= deadline_) throw TimeUp{};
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

  // Adds a decided cell to the bit sets of its row and column (or, with `value` Unknown, takes
  // it out of both).
  void mark(Index cell, Cell value) {
    const Index r = cell / cols_;
    const Index c = cell % cols_;
    if (value == Cell::Unknown) {
      black_[r] &= ~(std::uint64_t{1} << c);
      white_[r] &= ~(std::uint64_t{1} << c);
      black_[rows_ + c] &= ~(std::uint64_t{1} << r);
      white_[rows_ + c] &= ~(std::uint64_t{1} << r);
    } else {
      auto& sets = value == Cell::Black ? black_ : white_;
      sets[r] |= std::uint64_t{1} << c;
      sets[rows_ + c] |= std::uint64_t{1} << r;
    }
  }

  // Notes that the lines of `cell` changed outside a probe.
  void stamp(Index cell) {
    ++clock_;
    if (masks_) {
      lineStamp_[cell / cols_] = clock_;
      lineStamp_[rows_ + cell % cols_] = clock_;
    }
  }

  // The stored probe of `cell` as `value` (0 Black, 1 White) when it still holds: every line it
  // changed is as it was then, so probing again would end the same way.
  bool storedProbe(Index cell, int value, std::size_t& decided) const {
    const std::size_t at = 2 * cell + static_cast<std::size_t>(value);
    const std::uint64_t time = probeTime_[at];
    if (time == 0) return false;
    for (std::uint64_t bits = probeRows_[at]; bits != 0; bits &= bits - 1) {
      if (lineStamp_[static_cast<Index>(std::countr_zero(bits))] > time) return false;
    }
    for (std::uint64_t bits = probeCols_[at]; bits != 0; bits &= bits - 1) {
      if (lineStamp_[rows_ + static_cast<Index>(std::countr_zero(bits))] > time) return false;
    }
    decided = probeCount_[at];
    return true;
  }

  void set(Index cell, Cell value) {
    assert(grid_.cells[cell] == Cell::Unknown);
    grid_.cells[cell] = value;
    if (masks_) mark(cell, value);
    if (!probing_) stamp(cell);
    trail_.push_back(cell);
    enqueue(cell / cols_);
    enqueue(rows_ + cell % cols_);
  }

  void undo(std::size_t mark) {
    while (trail_.size() > mark) {
      grid_.cells[trail_.back()] = Cell::Unknown;
      if (masks_) this->mark(trail_.back(), Cell::Unknown);
      if (!probing_) stamp(trail_.back());
      trail_.pop_back();
    }
  }

  // Solves the queued lines until none is left; false when one has no solution.
  bool propagate();

  // Line logic on one line through the cache; false when the line has no solution.
  bool solveCached(Index line);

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
  static constexpr std::uint64_t kFirstBudget = 256;
  std::minstd_rand random_;
  bool randomOrder_ = false;
  // Per cell, bit 1 for Black and bit 2 for White: a probe of this pass that succeeded has
  // decided the cell so. Probing it that way would succeed too and find nothing new.
  std::vector<std::uint8_t> implied_;
  // With both sides of at most 64 cells: per line (rows, then columns), its Black and White
  // cells as bit sets, which key the cache.
  bool masks_ = false;
  // Probes that succeeded, per cell and value, when masks_: the time (0: none), the cells they
  // decided and the rows and columns they changed. Lines carry the time of their last change
  // outside a probe.
  bool probing_ = false;
  std::uint64_t clock_ = 1;
  std::vector<std::uint64_t> lineStamp_;
  std::vector<std::uint64_t> probeTime_;
  std::vector<std::uint32_t> probeCount_;
  std::vector<std::uint64_t> probeRows_;
  std::vector<std::uint64_t> probeCols_;
  std::vector<std::uint64_t> black_;
  std::vector<std::uint64_t> white_;
  static thread_local LineCache cache_;
};

thread_local LineCache Search::cache_;

bool Search::solveCached(Index line) {
  const std::uint64_t black = black_[line];
  const std::uint64_t white = white_[line];
  const auto key = static_cast<std::uint32_t>(line);
  LineCache::Entry* entry = &cache_.slot(key, black, white);
  bool failed = entry->failed;
  std::uint64_t outBlack = entry->outBlack;
  std::uint64_t outWhite = entry->outWhite;
  if (!cache_.hit(*entry, key, black, white)) {
    const bool row = line < rows_;
    const Index length = row ? cols_ : rows_;
    const std::span<Cell> in(in_.data(), length);
    const std::span<Cell> out(out_.data(), length);
    for (Index i = 0; i < length; ++i) {
      in[i] = (black >> i & 1) != 0   ? Cell::Black
              : (white >> i & 1) != 0 ? Cell::White
                                      : Cell::Unknown;
    }
    failed = false;
    outBlack = outWhite = 0;
    try {
      nonogram::solveLine(row ? rowClues_[line] : colClues_[line - rows_], in, out, scratch_);
      for (Index i = 0; i < length; ++i) {
        if (out[i] == Cell::Black) outBlack |= std::uint64_t{1} << i;
        if (out[i] == Cell::White) outWhite |= std::uint64_t{1} << i;
      }
    } catch (const nonogram::NoSolution&) {
      failed = true;
    }
    entry->failed = failed;
    entry->outBlack = outBlack;
    entry->outWhite = outWhite;
    cache_.store(*entry, key, black, white);
    cache_.missed();  // may move the entries: `entry` is not used after this
  }
  if (failed) return false;
  const std::uint64_t newBlack = outBlack & ~black;
  const std::uint64_t newWhite = outWhite & ~white;
  const bool row = line < rows_;
  const auto cellAt = [&](Index i) { return row ? line * cols_ + i : i * cols_ + (line - rows_); };
  for (std::uint64_t bits = newBlack; bits != 0; bits &= bits - 1) {
    set(cellAt(static_cast<Index>(std::countr_zero(bits))), Cell::Black);
  }
  for (std::uint64_t bits = newWhite; bits != 0; bits &= bits - 1) {
    set(cellAt(static_cast<Index>(std::countr_zero(bits))), Cell::White);
  }
  return true;
}

bool Search::propagate() {
  while (queueSize_ != 0) {
    const Index line = queue_[queueHead_];
    queueHead_ = (queueHead_ + 1) % queue_.size();
    --queueSize_;
    queued_[line] = 0;
    checkTime();
    if (masks_) {
      if (solveCached(line)) continue;
      clearQueue();
      return false;
    }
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
  const int index = value == Cell::Black ? 0 : 1;
  if (masks_ && storedProbe(cell, index, decided)) return true;
  ++probes;
  const std::size_t mark = trail_.size();
  probing_ = true;
  set(cell, value);
  const bool ok = propagate();
  decided = trail_.size() - mark;
  if (ok) {
    std::uint64_t rowsChanged = 0;
    std::uint64_t colsChanged = 0;
    for (std::size_t i = mark; i < trail_.size(); ++i) {
      const Index changed = trail_[i];
      implied_[changed] |= static_cast<std::uint8_t>(grid_.cells[changed] == Cell::Black ? 1 : 2);
      if (masks_) {
        rowsChanged |= std::uint64_t{1} << (changed / cols_);
        colsChanged |= std::uint64_t{1} << (changed % cols_);
      }
    }
    if (masks_) {
      const std::size_t at = 2 * cell + static_cast<std::size_t>(index);
      probeTime_[at] = clock_;
      probeCount_[at] = static_cast<std::uint32_t>(decided);
      probeRows_[at] = rowsChanged;
      probeCols_[at] = colsChanged;
    }
    if (unknown() == 0) recordSolution();
  }
  undo(mark);
  probing_ = false;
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
        if (!solutions.empty()) {
          // A second solution differs from the first somewhere: the value the first lacks.
          first = solutions.front().cells[cell] == Cell::Black ? Cell::White : Cell::Black;
        }
        // Restarts draw at random; once a solution is known they keep its opposite more often.
        if (randomOrder_ && (random_() & (solutions.empty() ? 1 : 3)) == 0) {
          first = first == Cell::Black ? Cell::White : Cell::Black;
        }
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
  // A search that went wrong early can spend ages in branches without a solution. So it
  // starts again from the root with twice the budget of nodes each time, the later runs with
  // their first values drawn at random; the last run ends without a budget. The solutions
  // found on the way are kept, and the total work is at most about twice that of the last run.
  std::uint64_t budget = kFirstBudget;
  for (std::uint32_t restart = 0;; ++restart) {
    random_.seed(restart);
    randomOrder_ = restart != 0;
    if (runUntil(nodes + budget)) return;
    undo(0);
    budget *= 2;
  }
}

bool Search::runUntil(std::uint64_t lastNode) {
  std::vector<Frame> stack;
  bool atNode = true;  // the grid is at a fixpoint of line logic, not yet probed
  for (;;) {
    if (atNode) {
      if (nodes >= lastNode) return false;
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
    if (!atNode) return true;
  }
}

}  // namespace

CheckResult checkPuzzle(std::span<const LineDefinition> rows, std::span<const LineDefinition> cols,
                        Clock::time_point deadline) {
  CheckResult result;
  std::uint32_t ticks = 0;
  const nonogram::Checkpoint checkpoint = [&] {
    if ((ticks++ & 15) == 0 && Clock::now() >= deadline) throw TimeUp{};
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
