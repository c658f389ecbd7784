// The searches behind the verdicts: probing with depth-first search (below), and a search that
// learns from its conflicts (LearningSearch, further down); on grids whose sides fit in 64 cells
// they take turns. Line logic comes from the solver library; around it the probing search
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

#include "checker/LineFit.h"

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

// One per thread, reused from puzzle to puzzle.
thread_local LineCache lineCache;

// Adds a decided cell of a rows x cols grid to the bit sets of its row and its column (rows
// first, then columns, in `black` or `white` by its value), or with `value` Unknown takes it
// out of both.
void markInLineSets(std::vector<std::uint64_t>& black, std::vector<std::uint64_t>& white,
                    Index rows, Index cols, Index cell, Cell value) {
  const Index r = cell / cols;
  const Index c = cell % cols;
  if (value == Cell::Unknown) {
    black[r] &= ~(std::uint64_t{1} << c);
    white[r] &= ~(std::uint64_t{1} << c);
    black[rows + c] &= ~(std::uint64_t{1} << r);
    white[rows + c] &= ~(std::uint64_t{1} << r);
  } else {
    auto& sets = value == Cell::Black ? black : white;
    sets[r] |= std::uint64_t{1} << c;
    sets[rows + c] |= std::uint64_t{1} << r;
  }
}

// The cell buffers and scratch space of the line solver, one set per search.
struct LineBuffers {
  explicit LineBuffers(Index length) : in(length), out(length) {}
  nonogram::Line in;
  nonogram::Line out;
  nonogram::LineScratch scratch;
};

// Line logic on line number `line` of `length` cells (at most 64) with clue `clue`, given as
// bit sets of its Black and White cells, through `cache`: false when the line has no
// completion, else the line's Black and White cells once solved in `outBlack` and `outWhite`.
bool solveMasks(LineCache& cache, Index line, std::span<const std::int32_t> clue, Index length,
                std::uint64_t black, std::uint64_t white, LineBuffers& buffers,
                std::uint64_t& outBlack, std::uint64_t& outWhite) {
  const auto key = static_cast<std::uint32_t>(line);
  LineCache::Entry* entry = &cache.slot(key, black, white);
  bool failed = entry->failed;
  outBlack = entry->outBlack;
  outWhite = entry->outWhite;
  if (!cache.hit(*entry, key, black, white)) {
    const std::span<Cell> in(buffers.in.data(), length);
    const std::span<Cell> out(buffers.out.data(), length);
    for (Index i = 0; i < length; ++i) {
      in[i] = (black >> i & 1) != 0   ? Cell::Black
              : (white >> i & 1) != 0 ? Cell::White
                                      : Cell::Unknown;
    }
    failed = false;
    outBlack = outWhite = 0;
    // Most lines that fail are told by the cheap test, without the cost of an exception.
    if (!fits(clue, length, black, white)) {
      failed = true;
    } else {
      try {
        nonogram::solveLine(clue, in, out, buffers.scratch);
        for (Index i = 0; i < length; ++i) {
          if (out[i] == Cell::Black) outBlack |= std::uint64_t{1} << i;
          if (out[i] == Cell::White) outWhite |= std::uint64_t{1} << i;
        }
      } catch (const nonogram::NoSolution&) {
        failed = true;
      }
    }
    entry->failed = failed;
    entry->outBlack = outBlack;
    entry->outWhite = outWhite;
    cache.store(*entry, key, black, white);
    cache.missed();  // may move the entries: `entry` is not used after this
  }
  return !failed;
}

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
        buffers_(std::max(rows_, cols_)),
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

  // One run from the root within its budget of nodes, twice the last one's: true when the
  // search ended. Throws TimeUp or SecondSolution.
  bool runRound();

  // A solution found elsewhere, as if this search had found it.
  void addSolution(const Grid& solution) {
    if (solutions.empty()) solutions.push_back(solution);
  }

  // Whether line results are kept as bit sets (both sides at most 64 cells).
  bool masks() const { return masks_; }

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
  void mark(Index cell, Cell value) { markInLineSets(black_, white_, rows_, cols_, cell, value); }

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
  LineBuffers buffers_;
  static constexpr std::uint64_t kFirstBudget = 256;
  std::uint64_t budget_ = kFirstBudget;
  std::uint32_t restart_ = 0;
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
  LineCache& cache_ = lineCache;
};

bool Search::solveCached(Index line) {
  const std::uint64_t black = black_[line];
  const std::uint64_t white = white_[line];
  const bool row = line < rows_;
  std::uint64_t outBlack = 0;
  std::uint64_t outWhite = 0;
  if (!solveMasks(cache_, line, row ? rowClues_[line] : colClues_[line - rows_],
                  row ? cols_ : rows_, black, white, buffers_, outBlack, outWhite)) {
    return false;
  }
  const std::uint64_t newBlack = outBlack & ~black;
  const std::uint64_t newWhite = outWhite & ~white;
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
        const std::span<Cell> out(buffers_.out.data(), cols_);
        nonogram::solveLine(rowClues_[line], row, out, buffers_.scratch);
        for (Index c = 0; c < cols_; ++c) {
          if (out[c] != row[c]) set(line * cols_ + c, out[c]);
        }
      } else {
        const Index col = line - rows_;
        const std::span<Cell> in(buffers_.in.data(), rows_);
        const std::span<Cell> out(buffers_.out.data(), rows_);
        for (Index r = 0; r < rows_; ++r) in[r] = grid_.cells[r * cols_ + col];
        nonogram::solveLine(colClues_[col], in, out, buffers_.scratch);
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
  while (!runRound()) {
  }
}

bool Search::runRound() {
  random_.seed(restart_);
  randomOrder_ = restart_ != 0;
  if (runUntil(nodes + budget_)) return true;
  undo(0);
  budget_ *= 2;
  ++restart_;
  return false;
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

// Conflict-driven search with learning, for grids whose rows and columns have at most 64 cells.
// Every cell a line solve decides is recorded with its reason: the line and the cells of it that
// were decided before (their values imply the new one); when analysis first needs it, it is shrunk
// by leaving out cells, the last decided first, as long as the line without them and with the other
// value at the cell still has no completion. When propagation fails, the reasons are followed back
// from the failure to the last point where a single cell of the current decision level explains it,
// and the values that led there are learnt as a clause: at least one of those cells has the other
// value. The clause cuts every later branch that would repeat them, and the search jumps back to
// the deepest level where the clause still decides a cell. Once a solution is found, a clause that
// some cell differs from it asks for a second one; the search ends when a second solution is found
// or when a conflict at the root shows there is none left. Branch cells are those taking part in
// recent conflicts most (with decay), each tried first with the value it last had; the search
// restarts from the root after a growing number of conflicts (the Luby series), keeping what it
// learnt.
//
// A 2 x 2 example: rows [1], [1], columns [1], [1]. Line logic decides nothing; the search
// sets the top-left cell White, and line logic completes the grid (the diagonal): a first
// solution. The clause "one of the four cells differs" sends the search back to the root;
// the top-left cell taken White again leads to the same grid, which breaks the clause: a
// conflict at level 1, whose analysis learns "the top-left cell is Black". With it line logic
// completes the other diagonal, a second solution: multiple.
class LearningSearch {
 public:
  LearningSearch(std::span<const LineDefinition> rows, std::span<const LineDefinition> cols,
                 const Grid& start, Clock::time_point deadline)
      : rowClues_(rows),
        colClues_(cols),
        rows_(rows.size()),
        cols_(cols.size()),
        grid_(start),
        deadline_(deadline),
        black_(rows_ + cols_, 0),
        white_(rows_ + cols_, 0),
        queued_(rows_ + cols_, 0),
        buffers_(std::max(rows_, cols_)),
        level_(rows_ * cols_, 0),
        reasonClause_(rows_ * cols_, kNoClause),
        reasonLine_(rows_ * cols_, 0),
        reasonCells_(rows_ * cols_, 0),
        watches_(2 * rows_ * cols_),
        activity_(rows_ * cols_, 0.0),
        phase_(rows_ * cols_, Cell::White),
        seen_(rows_ * cols_, 0) {
    for (Index cell = 0; cell < rows_ * cols_; ++cell) {
      if (grid_.cells[cell] != Cell::Unknown) markCell(cell, grid_.cells[cell]);
    }
  }

  // Searches until the space is exhausted (true) or `until` passes (false; a later call goes
  // on from there). Throws SecondSolution when the second solution is found and TimeUp when
  // the deadline passes.
  bool run(Clock::time_point until);

  // A solution found elsewhere, as if this search had found it.
  void addSolution(const Grid& solution);

  std::vector<Grid> solutions;
  std::uint64_t nodes = 0;  // decisions

 private:
  // cell * 2 + 0 for Black, cell * 2 + 1 for White.
  using Literal = std::uint32_t;
  static constexpr std::uint32_t kNoClause = 0xFFFFFFFFU;
  static constexpr std::uint32_t kDecision = 0xFFFFFFFEU;  // a reason: the search chose it

  struct Clause {
    std::uint32_t start;
    std::uint32_t size;
  };

  // What failed: a clause, or a line with the cells that were decided in it.
  struct Conflict {
    std::uint32_t clause = kNoClause;
    Index line = 0;
    std::uint64_t cells = 0;
  };

  static Cell valueOf(Literal literal) { return (literal & 1) == 0 ? Cell::Black : Cell::White; }
  bool isTrue(Literal literal) const { return grid_.cells[literal >> 1] == valueOf(literal); }
  bool isFalse(Literal literal) const {
    const Cell cell = grid_.cells[literal >> 1];
    return cell != Cell::Unknown && cell != valueOf(literal);
  }
  // The literal that the current value of `cell` makes false.
  Literal falseLiteral(Index cell) const {
    return static_cast<Literal>(2 * cell + (grid_.cells[cell] == Cell::Black ? 1 : 0));
  }
  std::uint32_t level() const { return static_cast<std::uint32_t>(levelStart_.size()); }

  Index cellOf(Index line, Index position) const {
    return line < rows_ ? line * cols_ + position : position * cols_ + (line - rows_);
  }

  // Thrown when the time given to `run` is over; caught in `run` alone.
  struct SliceEnd {};

  void checkTime() {
    if ((ticks_++ & 63) != 0) return;
    const auto now = Clock::now();
    if (now >= deadline_) throw TimeUp{};
    if (now >= until_) throw SliceEnd{};
  }

  void search();
  // Adds the clause that a solution differs from `solution` somewhere, at the root.
  void block(const Grid& solution);

  void markCell(Index cell, Cell value) {
    markInLineSets(black_, white_, rows_, cols_, cell, value);
  }

  void enqueue(Index line) {
    if (queued_[line] != 0) return;
    queued_[line] = 1;
    lineQueue_.push_back(line);
  }

  void assign(Index cell, Cell value, std::uint32_t clause, Index line, std::uint64_t cells) {
    assert(grid_.cells[cell] == Cell::Unknown);
    grid_.cells[cell] = value;
    markCell(cell, value);
    level_[cell] = level();
    reasonClause_[cell] = clause;
    reasonLine_[cell] = line;
    reasonCells_[cell] = cells;
    reasonExplained_[cell] = 0;
    position_[cell] = trail_.size();
    trail_.push_back(cell);
    enqueue(cell / cols_);
    enqueue(rows_ + cell % cols_);
  }

  // Undoes every level above `target`.
  void backjump(std::uint32_t target) {
    if (level() <= target) return;
    const std::size_t mark = levelStart_[target];
    while (trail_.size() > mark) {
      const Index cell = trail_.back();
      phase_[cell] = grid_.cells[cell];
      grid_.cells[cell] = Cell::Unknown;
      markCell(cell, Cell::Unknown);
      trail_.pop_back();
    }
    levelStart_.resize(target);
    clauseHead_ = trail_.size();
    for (Index line : lineQueue_) queued_[line] = 0;
    lineQueue_.clear();
    lineHead_ = 0;
  }

  // Clauses first (cheap), then lines, until nothing changes; false with `conflict` set when
  // something fails.
  bool propagate(Conflict& conflict);
  bool propagateClauses(Conflict& conflict);
  bool solveLine(Index line, Conflict& conflict);
  // Line logic through the cache; false when the line has no completion.
  bool solveMasks(Index line, std::uint64_t black, std::uint64_t white, std::uint64_t& outBlack,
                  std::uint64_t& outWhite);
  // A part of `cells` (decided cells of `line`) whose values alone, with the cells outside
  // `cells` that `black` and `white` hold, leave the line without completion.
  std::uint64_t explain(Index line, std::uint64_t cells, std::uint64_t black, std::uint64_t white);
  // The reason of `cell` made as small as it goes, kept for its next use.
  std::uint64_t reasonOf(Index cell) {
    if (reasonExplained_[cell] != 0) return reasonCells_[cell];
    reasonExplained_[cell] = 1;
    const Index line = reasonLine_[cell];
    const Index at = line < rows_ ? cell % cols_ : cell / cols_;
    const std::uint64_t cells = reasonCells_[cell];
    std::uint64_t black = 0;
    std::uint64_t white = 0;
    for (std::uint64_t bits = cells; bits != 0; bits &= bits - 1) {
      const auto i = static_cast<Index>(std::countr_zero(bits));
      (grid_.cells[cellOf(line, i)] == Cell::Black ? black : white) |= std::uint64_t{1} << i;
    }
    // The opposite value at `cell` fails with these.
    (grid_.cells[cell] == Cell::Black ? white : black) |= std::uint64_t{1} << at;
    reasonCells_[cell] = explain(line, cells, black, white);
    return reasonCells_[cell];
  }
  std::uint64_t conflictCells(const Conflict& conflict) {
    if (conflict.clause != kNoClause) return conflict.cells;
    return explain(conflict.line, conflict.cells, black_[conflict.line], white_[conflict.line]);
  }

  // Calls `visit` with each cell of the reason for `cell` (or of the conflict).
  template <class Visit>
  void forEachReason(std::uint32_t clause, Index line, std::uint64_t cells, Index skip,
                     Visit&& visit) const {
    if (clause == kDecision) return;
    if (clause != kNoClause) {
      const Clause& c = clauses_[clause];
      for (std::uint32_t i = 0; i < c.size; ++i) {
        const Index cell = literals_[c.start + i] >> 1;
        if (cell != skip) visit(cell);
      }
      return;
    }
    for (std::uint64_t bits = cells; bits != 0; bits &= bits - 1) {
      visit(cellOf(line, static_cast<Index>(std::countr_zero(bits))));
    }
  }

  // The clause learnt from `conflict` into learnt_, its asserting literal first and the
  // literal of the deepest other level second; returns that level.
  std::uint32_t analyze(const Conflict& conflict);

  // Adds learnt_ (at the level it asserts from) and sets its first literal.
  void addClause(bool asserting);

  void bump(Index cell) {
    activity_[cell] += increment_;
    if (activity_[cell] > 1e100) {
      for (double& a : activity_) a *= 1e-100;
      increment_ *= 1e-100;
    }
  }

  void recordSolution() {
    solutions.push_back(grid_);
    if (solutions.size() == 2) throw SecondSolution{};
  }

  Clues rowClues_;
  Clues colClues_;
  Index rows_;
  Index cols_;
  Grid grid_;
  Clock::time_point deadline_;
  Clock::time_point until_;
  std::uint32_t ticks_ = 0;
  bool exhausted_ = false;
  // Restarts: the Luby series times kRestartUnit conflicts between them.
  static constexpr std::uint64_t kRestartUnit = 64;
  static constexpr double kDecay = 0.95;
  std::uint64_t lubyIndex_ = 0;  // 0 before the first run
  std::uint64_t conflictsLeft_ = 0;
  std::vector<std::uint64_t> black_;
  std::vector<std::uint64_t> white_;
  std::vector<std::uint8_t> queued_;
  std::vector<Index> lineQueue_;
  std::size_t lineHead_ = 0;
  LineBuffers buffers_;
  std::vector<Index> trail_;
  std::vector<std::size_t> levelStart_;  // per level above the root, where its cells start
  std::size_t clauseHead_ = 0;           // the cells up to here have had their clauses checked
  std::vector<std::uint32_t> level_;
  // Per decided cell, why: a clause, or (kNoClause) the cells `reasonCells_` of line
  // `reasonLine_`; a decision has kDecision, a cell learnt at the root kNoClause and no cells.
  std::vector<std::uint32_t> reasonClause_;
  std::vector<Index> reasonLine_;
  std::vector<std::uint64_t> reasonCells_;
  std::vector<std::uint8_t> reasonExplained_ = std::vector<std::uint8_t>(rows_ * cols_, 0);
  std::vector<std::size_t> position_ = std::vector<std::size_t>(rows_ * cols_, 0);
  std::vector<Clause> clauses_;
  std::vector<Literal> literals_;
  std::vector<std::vector<std::uint32_t>> watches_;  // per literal, the clauses watching it
  std::vector<Literal> learnt_;
  std::vector<Literal> minimized_;
  std::vector<double> activity_;
  double increment_ = 1.0;
  std::vector<Cell> phase_;
  std::vector<std::uint8_t> seen_;
};

bool LearningSearch::solveMasks(Index line, std::uint64_t black, std::uint64_t white,
                                std::uint64_t& outBlack, std::uint64_t& outWhite) {
  const bool row = line < rows_;
  return ::checker::solveMasks(lineCache, line, row ? rowClues_[line] : colClues_[line - rows_],
                               row ? cols_ : rows_, black, white, buffers_, outBlack, outWhite);
}

std::uint64_t LearningSearch::explain(Index line, std::uint64_t cells, std::uint64_t black,
                                      std::uint64_t white) {
  // Greedily drops the cells decided last while the line, with the rest, still has no
  // completion.
  Index order[64];
  std::size_t count = 0;
  for (std::uint64_t bits = cells; bits != 0; bits &= bits - 1) {
    const auto i = static_cast<Index>(std::countr_zero(bits));
    if (level_[cellOf(line, i)] != 0) order[count++] = i;  // the root's cells cost nothing
  }
  std::sort(order, order + count, [&](Index a, Index b) {
    return position_[cellOf(line, a)] > position_[cellOf(line, b)];
  });
  std::uint64_t kept = cells;
  std::uint64_t outBlack = 0;
  std::uint64_t outWhite = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t without = kept & ~(std::uint64_t{1} << order[i]);
    const std::uint64_t withoutWhite = white & (without | ~cells);
    const std::uint64_t withoutBlack = black & (without | ~cells);
    if (!solveMasks(line, withoutBlack, withoutWhite, outBlack, outWhite)) kept = without;
  }
  return kept;
}

bool LearningSearch::solveLine(Index line, Conflict& conflict) {
  const std::uint64_t black = black_[line];
  const std::uint64_t white = white_[line];
  std::uint64_t outBlack = 0;
  std::uint64_t outWhite = 0;
  const bool failed = !solveMasks(line, black, white, outBlack, outWhite);
  const std::uint64_t decided = black | white;
  if (failed) {
    conflict = Conflict{kNoClause, line, decided};
    return false;
  }
  for (std::uint64_t bits = outBlack & ~black; bits != 0; bits &= bits - 1) {
    assign(cellOf(line, static_cast<Index>(std::countr_zero(bits))), Cell::Black, kNoClause, line,
           decided);
  }
  for (std::uint64_t bits = outWhite & ~white; bits != 0; bits &= bits - 1) {
    assign(cellOf(line, static_cast<Index>(std::countr_zero(bits))), Cell::White, kNoClause, line,
           decided);
  }
  return true;
}

bool LearningSearch::propagateClauses(Conflict& conflict) {
  while (clauseHead_ < trail_.size()) {
    const Index cell = trail_[clauseHead_++];
    const Literal falseLit = falseLiteral(cell);
    std::vector<std::uint32_t>& watching = watches_[falseLit];
    std::size_t kept = 0;
    for (std::size_t i = 0; i < watching.size(); ++i) {
      const std::uint32_t index = watching[i];
      const Clause clause = clauses_[index];
      Literal* lits = &literals_[clause.start];
      if (lits[0] == falseLit) std::swap(lits[0], lits[1]);
      if (isTrue(lits[0])) {
        watching[kept++] = index;
        continue;
      }
      bool moved = false;
      for (std::uint32_t k = 2; k < clause.size; ++k) {
        if (!isFalse(lits[k])) {
          std::swap(lits[1], lits[k]);
          watches_[lits[1]].push_back(index);
          moved = true;
          break;
        }
      }
      if (moved) continue;
      watching[kept++] = index;
      if (isFalse(lits[0])) {
        for (++i; i < watching.size(); ++i) watching[kept++] = watching[i];
        watching.resize(kept);
        conflict = Conflict{index, 0, 0};
        return false;
      }
      assign(lits[0] >> 1, valueOf(lits[0]), index, 0, 0);
    }
    watching.resize(kept);
  }
  return true;
}

bool LearningSearch::propagate(Conflict& conflict) {
  for (;;) {
    if (!propagateClauses(conflict)) return false;
    if (lineHead_ == lineQueue_.size()) {
      lineQueue_.clear();
      lineHead_ = 0;
      return true;
    }
    checkTime();
    const Index line = lineQueue_[lineHead_++];
    queued_[line] = 0;
    if (!solveLine(line, conflict)) {
      for (std::size_t i = lineHead_; i < lineQueue_.size(); ++i) queued_[lineQueue_[i]] = 0;
      lineQueue_.clear();
      lineHead_ = 0;
      return false;
    }
  }
}

std::uint32_t LearningSearch::analyze(const Conflict& conflict) {
  learnt_.assign(1, 0);
  std::size_t open = 0;  // cells of the current level still to resolve
  const auto visit = [&](Index cell) {
    if (seen_[cell] != 0 || level_[cell] == 0) return;
    seen_[cell] = 1;
    bump(cell);
    if (level_[cell] == level()) {
      ++open;
    } else {
      learnt_.push_back(falseLiteral(cell));
    }
  };
  forEachReason(conflict.clause, conflict.line, conflictCells(conflict), rows_ * cols_, visit);
  std::size_t index = trail_.size();
  Index cell = 0;
  for (;;) {
    do {
      --index;
    } while (seen_[trail_[index]] == 0);
    cell = trail_[index];
    seen_[cell] = 0;
    if (--open == 0) break;
    forEachReason(reasonClause_[cell], reasonLine_[cell],
                  reasonClause_[cell] == kNoClause && level_[cell] != 0 ? reasonOf(cell) : 0, cell,
                  visit);
  }
  learnt_[0] = falseLiteral(cell);
  // A cell whose reason lies wholly in the clause (or at the root) adds nothing to it.
  minimized_.assign(learnt_.begin(), learnt_.end());
  std::size_t kept = 1;
  for (std::size_t i = 1; i < minimized_.size(); ++i) {
    const Index other = minimized_[i] >> 1;
    bool implied = reasonClause_[other] != kDecision;
    if (implied) {
      forEachReason(reasonClause_[other], reasonLine_[other],
                    reasonClause_[other] == kNoClause ? reasonOf(other) : 0, other,
                    [&](Index r) { implied = implied && (seen_[r] != 0 || level_[r] == 0); });
    }
    if (!implied) learnt_[kept++] = minimized_[i];
  }
  learnt_.resize(kept);
  for (std::size_t i = 1; i < minimized_.size(); ++i) seen_[minimized_[i] >> 1] = 0;
  std::uint32_t back = 0;
  for (std::size_t i = 1; i < learnt_.size(); ++i) {
    const Index other = learnt_[i] >> 1;
    if (level_[other] > back) {
      back = level_[other];
      std::swap(learnt_[1], learnt_[i]);
    }
  }
  return back;
}

void LearningSearch::addClause(bool asserting) {
  if (learnt_.size() == 1) {
    assign(learnt_[0] >> 1, valueOf(learnt_[0]), kNoClause, 0, 0);
    return;
  }
  const auto index = static_cast<std::uint32_t>(clauses_.size());
  clauses_.push_back(
      {static_cast<std::uint32_t>(literals_.size()), static_cast<std::uint32_t>(learnt_.size())});
  literals_.insert(literals_.end(), learnt_.begin(), learnt_.end());
  watches_[learnt_[0]].push_back(index);
  watches_[learnt_[1]].push_back(index);
  if (asserting) assign(learnt_[0] >> 1, valueOf(learnt_[0]), index, 0, 0);
}

void LearningSearch::addSolution(const Grid& solution) {
  if (!solutions.empty() || exhausted_) return;
  solutions.push_back(solution);
  block(solution);
}

void LearningSearch::block(const Grid& solution) {
  backjump(0);
  learnt_.clear();
  for (Index cell = 0; cell < rows_ * cols_; ++cell) {
    if (grid_.cells[cell] == Cell::Unknown) {
      learnt_.push_back(static_cast<Literal>(2 * cell + (solution.cells[cell] == Cell::Black)));
    }
  }
  if (learnt_.empty()) {
    exhausted_ = true;  // the root is that solution
    return;
  }
  addClause(false);
}

bool LearningSearch::run(Clock::time_point until) {
  if (exhausted_) return true;
  until_ = until;
  try {
    search();
  } catch (const SliceEnd&) {
    return false;
  }
  exhausted_ = true;
  return true;
}

void LearningSearch::search() {
  const auto luby = [](std::uint64_t i) {
    // The i-th term (from 1): 1 1 2 1 1 2 4 1 1 2 1 1 2 4 8 ...
    for (;;) {
      std::uint64_t k = 1;
      while ((std::uint64_t{1} << k) - 1 < i) ++k;
      if ((std::uint64_t{1} << k) - 1 == i) return std::uint64_t{1} << (k - 1);
      i -= (std::uint64_t{1} << (k - 1)) - 1;
    }
  };
  if (lubyIndex_ == 0) {
    for (Index cell = 0; cell < rows_ * cols_; ++cell) {
      if (grid_.cells[cell] == Cell::Unknown) {
        enqueue(cell / cols_);
        enqueue(rows_ + cell % cols_);
      }
    }
    lubyIndex_ = 1;
    conflictsLeft_ = kRestartUnit * luby(lubyIndex_);
  }
  std::uint64_t& conflictsLeft = conflictsLeft_;
  Conflict conflict;
  for (;;) {
    if (!propagate(conflict)) {
      if (level() == 0) return;
      const std::uint32_t back = analyze(conflict);
      backjump(back);
      addClause(true);
      increment_ /= kDecay;
      if (conflictsLeft > 0) --conflictsLeft;
      continue;
    }
    if (conflictsLeft == 0) {
      backjump(0);
      conflictsLeft = kRestartUnit * luby(++lubyIndex_);
      continue;
    }
    Index branch = rows_ * cols_;
    double best = -1.0;
    for (Index cell = 0; cell < rows_ * cols_; ++cell) {
      if (grid_.cells[cell] == Cell::Unknown && activity_[cell] > best) {
        best = activity_[cell];
        branch = cell;
      }
    }
    if (branch == rows_ * cols_) {
      recordSolution();
      // A second solution differs from this one in a cell the root leaves open.
      block(solutions.front());
      if (exhausted_) return;
      continue;
    }
    ++nodes;
    levelStart_.push_back(trail_.size());
    assign(branch, phase_[branch], kDecision, 0, 0);
  }
}

}  // namespace

CheckResult checkPuzzle(std::span<const LineDefinition> rows, std::span<const LineDefinition> cols,
                        Clock::time_point deadline, Method method) {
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
  std::optional<LearningSearch> learning;
  if (search.masks() && method != Method::Probing) {
    learning.emplace(rows, cols, result.lineGrid, deadline);
  }
  // With both, the two searches take turns, the learning search for three times as long as
  // each run of the probing search (which set the pace), each going on from the first solution
  // that either has found; whichever ends first gives the verdict. The learning search is the
  // faster on most hard puzzles, the probing search on some.
  std::vector<Grid>* solutions = &search.solutions;
  try {
    for (;;) {
      solutions = &search.solutions;
      const Clock::time_point start = Clock::now();
      if (!learning) {
        search.run();
        break;
      }
      if (method == Method::Learning) {
        solutions = &learning->solutions;
        learning->run(deadline);
        break;
      }
      if (search.runRound()) break;
      if (!search.solutions.empty()) {
        const Grid& first = search.solutions.front();
        if (!learning->solutions.empty() && learning->solutions.front() != first) {
          search.solutions.push_back(learning->solutions.front());
          throw SecondSolution{};
        }
        learning->addSolution(first);
      }
      solutions = &learning->solutions;
      constexpr int kLearningShare = 3;
      if (learning->run(Clock::now() + kLearningShare * (Clock::now() - start))) break;
      if (!learning->solutions.empty()) search.addSolution(learning->solutions.front());
    }
    result.verdict = solutions->empty() ? Verdict::None : Verdict::Unique;
  } catch (const SecondSolution&) {
    result.verdict = Verdict::Multiple;
  } catch (const TimeUp&) {
    result.verdict = Verdict::Timeout;
  }
  result.solutions = std::move(*solutions);
  if (result.verdict == Verdict::Timeout) result.solutions.clear();
  result.nodes = search.nodes + (learning ? learning->nodes : 0);
  result.probes = search.probes;
  return result;
}

}  // namespace checker
