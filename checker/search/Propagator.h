// Line logic inside the searches: one working grid, the trail of the cells decided on it, the
// queue of lines to solve again and the line solve itself (through the cache when both sides
// have at most 64 cells, the lines then also held as bit sets). Each search keeps what it alone
// needs (probe records, reasons and clauses) beside it.
#pragma once

#include <atomic>
#include <bit>
#include <cassert>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "checker/search/LineCache.h"
#include "checker/search/Verdict.h"
#include "solver/Nonogram.h"

namespace checker::search {

// How a run of a search ended.
enum class RunStatus {
  Finished,        // the search has seen every possibility
  SliceEnd,        // its share of time or nodes is spent; running it again goes on
  SecondSolution,  // it knows two different solutions
  TimeUp,          // the deadline passed
};

// Where the searches of a puzzle start: its clues, the grid line logic leaves (a fixpoint), the
// deadline, the cache of line results they share (one thread's alone), and a flag that another
// thread sets to end them as if the deadline had passed (none when null).
struct SearchStart {
  std::span<const nonogram::LineDefinition> rows;
  std::span<const nonogram::LineDefinition> cols;
  const nonogram::Grid& grid;
  Clock::time_point deadline;
  LineCache& cache;
  const std::atomic<bool>* stop = nullptr;
};

class Propagator {
 public:
  // A working grid from `start.grid`; with both sides of at most 64 cells line solves go
  // through `start.cache`.
  explicit Propagator(const SearchStart& start);

  nonogram::Index rows() const { return rows_; }
  nonogram::Index cols() const { return cols_; }
  nonogram::Index cellCount() const { return rows_ * cols_; }
  const nonogram::Grid& grid() const { return grid_; }
  nonogram::Cell at(nonogram::Index cell) const { return grid_.cells[cell]; }

  // Whether lines are held as bit sets (both sides at most 64 cells).
  bool masks() const { return masks_; }
  // Line `line`'s Black and White cells as bit sets, cell i at bit i; lines are the rows, then
  // the columns. Only with masks().
  std::uint64_t blackOf(nonogram::Index line) const { return black_[line]; }
  std::uint64_t whiteOf(nonogram::Index line) const { return white_[line]; }
  // The cell at `position` of line `line`.
  nonogram::Index cellOf(nonogram::Index line, nonogram::Index position) const {
    return line < rows_ ? line * cols_ + position : position * cols_ + (line - rows_);
  }

  // The cells decided since the start, in order.
  const std::vector<nonogram::Index>& trail() const { return trail_; }
  nonogram::Index undecided() const { return startUndecided_ - trail_.size(); }

  // Decides the undecided `cell` and queues its row and column.
  void decide(nonogram::Index cell, nonogram::Cell value) {
    assert(grid_.cells[cell] == nonogram::Cell::Unknown);
    grid_.cells[cell] = value;
    if (masks_) mark(cell, value);
    trail_.push_back(cell);
    enqueue(cell / cols_);
    enqueue(rows_ + cell % cols_);
  }
  // Makes the last cell of the trail undecided again and returns it.
  nonogram::Index undecideLast() {
    const nonogram::Index cell = trail_.back();
    grid_.cells[cell] = nonogram::Cell::Unknown;
    if (masks_) mark(cell, nonogram::Cell::Unknown);
    trail_.pop_back();
    return cell;
  }

  // The lines to solve again, first in first out, each at most once.
  void enqueue(nonogram::Index line) {
    if (queued_[line] != 0) return;
    queued_[line] = 1;
    queue_[(queueHead_ + queueSize_) % queue_.size()] = line;
    ++queueSize_;
  }
  bool queueEmpty() const { return queueSize_ == 0; }
  nonogram::Index nextLine() {
    const nonogram::Index line = queue_[queueHead_];
    queueHead_ = (queueHead_ + 1) % queue_.size();
    --queueSize_;
    queued_[line] = 0;
    return line;
  }
  void clearQueue() {
    while (queueSize_ != 0) nextLine();
  }

  // The end of the current share of time; the deadline always counts as well.
  void setSliceEnd(Clock::time_point sliceEnd) { sliceEnd_ = sliceEnd; }
  // Whether the run must stop, asked before each line solve: every kPollInterval-th time it
  // reads the clock, TimeUp past the deadline or once stopRequested or the start's stop flag is
  // set, SliceEnd past the slice end.
  std::optional<RunStatus> poll() {
    if ((polls_++ & (kPollInterval - 1)) != 0) return std::nullopt;
    if (stopRequested.load(std::memory_order_relaxed) ||
        (stop_ != nullptr && stop_->load(std::memory_order_relaxed))) {
      return RunStatus::TimeUp;
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline_) return RunStatus::TimeUp;
    if (now >= sliceEnd_) return RunStatus::SliceEnd;
    return std::nullopt;
  }

  // Line logic on line `line` as the grid holds it: false when it has no completion, else
  // `decide(cell, value)` for each cell it decides (the caller decides it on the grid).
  template <class Decide>
  bool solveLine(nonogram::Index line, Decide&& decide);

  // Line logic on line `line` (with masks()) in the state `black`, `white` through the cache:
  // false when it has no completion, else its cells once solved in `outBlack` and `outWhite`.
  bool solveMasks(nonogram::Index line, std::uint64_t black, std::uint64_t white,
                  std::uint64_t& outBlack, std::uint64_t& outWhite);

 private:
  // Not measured: a guess at reading the clock rarely enough to cost nothing. The clock is the
  // thread's processor time, which ThreadClock reads from the system only once a millisecond.
  static constexpr std::uint32_t kPollInterval = 64;  // line solves

  // The one call of the library's line solve: false when `in` has no completion for `clue`,
  // else `out` holds the solved line.
  bool solveLineInto(std::span<const std::int32_t> clue, std::span<const nonogram::Cell> in,
                     std::span<nonogram::Cell> out);

  std::span<const std::int32_t> clueOf(nonogram::Index line) const {
    return line < rows_ ? rowClues_[line] : colClues_[line - rows_];
  }

  // Adds a decided cell to the bit sets of its row and column, or with `value` Unknown takes
  // it out of both.
  void mark(nonogram::Index cell, nonogram::Cell value);

  nonogram::Clues rowClues_;
  nonogram::Clues colClues_;
  nonogram::Index rows_;
  nonogram::Index cols_;
  nonogram::Grid grid_;
  nonogram::Index startUndecided_ = 0;
  std::vector<nonogram::Index> trail_;
  std::vector<std::uint8_t> queued_;
  std::vector<nonogram::Index> queue_;  // a ring of queueSize_ lines from queueHead_
  std::size_t queueHead_ = 0;
  std::size_t queueSize_ = 0;
  Clock::time_point deadline_;
  const std::atomic<bool>* stop_;
  Clock::time_point sliceEnd_ = Clock::time_point::max();
  std::uint32_t polls_ = 0;
  bool masks_ = false;
  std::vector<std::uint64_t> black_;
  std::vector<std::uint64_t> white_;
  LineCache& cache_;
  // The line solver's cells and scratch space, reused from line to line.
  nonogram::Line in_;
  nonogram::Line out_;
  nonogram::LineScratch scratch_;
  std::vector<nonogram::Cell> cells_;  // for the line solve on bit sets
};

template <class Decide>
bool Propagator::solveLine(nonogram::Index line, Decide&& decide) {
  using nonogram::Cell;
  using nonogram::Index;
  if (masks_) {
    const std::uint64_t black = black_[line];
    const std::uint64_t white = white_[line];
    std::uint64_t outBlack = 0;
    std::uint64_t outWhite = 0;
    if (!solveMasks(line, black, white, outBlack, outWhite)) return false;
    for (std::uint64_t bits = outBlack & ~black; bits != 0; bits &= bits - 1) {
      decide(cellOf(line, static_cast<Index>(std::countr_zero(bits))), Cell::Black);
    }
    for (std::uint64_t bits = outWhite & ~white; bits != 0; bits &= bits - 1) {
      decide(cellOf(line, static_cast<Index>(std::countr_zero(bits))), Cell::White);
    }
    return true;
  }
  if (line < rows_) {
    const std::span<Cell> row = grid_.row(line);
    const std::span<Cell> out(out_.data(), cols_);
    if (!solveLineInto(rowClues_[line], row, out)) return false;
    for (Index c = 0; c < cols_; ++c) {
      if (out[c] != row[c]) decide(line * cols_ + c, out[c]);
    }
    return true;
  }
  const Index col = line - rows_;
  const std::span<Cell> in(in_.data(), rows_);
  const std::span<Cell> out(out_.data(), rows_);
  for (Index r = 0; r < rows_; ++r) in[r] = grid_.cells[r * cols_ + col];
  if (!solveLineInto(colClues_[col], in, out)) return false;
  for (Index r = 0; r < rows_; ++r) {
    if (out[r] != in[r]) decide(r * cols_ + col, out[r]);
  }
  return true;
}

}  // namespace checker::search
