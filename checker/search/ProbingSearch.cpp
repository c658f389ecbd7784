// The probing search with depth-first branching. Around the propagator's working grid, whose
// trail holds the cells decided since the start of the search, probing a cell and backing out
// of a branch only undo what they did; a probe is reused while the lines it changed are as they
// were.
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
#include "checker/search/ProbingSearch.h"

#include <algorithm>

namespace checker::search {

using nonogram::Cell;
using nonogram::Index;

ProbingSearch::ProbingSearch(const SearchStart& start)
    : lines_(start), implied_(lines_.cellCount(), 0) {
  if (lines_.masks()) {
    const Index cells = lines_.cellCount();
    lineStamp_.assign(lines_.rows() + lines_.cols(), 0);
    probeTime_.assign(2 * cells, 0);
    probeCount_.assign(2 * cells, 0);
    probeRows_.assign(2 * cells, 0);
    probeCols_.assign(2 * cells, 0);
  }
}

void ProbingSearch::stamp(Index cell) {
  ++clock_;
  if (lines_.masks()) {
    lineStamp_[cell / lines_.cols()] = clock_;
    lineStamp_[lines_.rows() + cell % lines_.cols()] = clock_;
  }
}

bool ProbingSearch::storedProbe(Index cell, int value, std::size_t& decided) const {
  const std::size_t at = 2 * cell + static_cast<std::size_t>(value);
  const std::uint64_t time = probeTime_[at];
  if (time == 0) return false;
  for (std::uint64_t bits = probeRows_[at]; bits != 0; bits &= bits - 1) {
    if (lineStamp_[static_cast<Index>(std::countr_zero(bits))] > time) return false;
  }
  for (std::uint64_t bits = probeCols_[at]; bits != 0; bits &= bits - 1) {
    if (lineStamp_[lines_.rows() + static_cast<Index>(std::countr_zero(bits))] > time) {
      return false;
    }
  }
  decided = probeCount_[at];
  return true;
}

void ProbingSearch::recordSolution() {
  if (!solutions.empty() && solutions.front() == lines_.grid()) return;
  solutions.push_back(lines_.grid());
  if (solutions.size() == 2) stop_ = RunStatus::SecondSolution;
}

bool ProbingSearch::propagate() {
  while (!lines_.queueEmpty()) {
    if (const std::optional<RunStatus> stop = lines_.poll()) {
      stop_ = stop;
      return false;
    }
    const Index line = lines_.nextLine();
    if (!lines_.solveLine(line, [this](Index cell, Cell value) { set(cell, value); })) {
      lines_.clearQueue();
      return false;
    }
  }
  return true;
}

bool ProbingSearch::probe(Index cell, Cell value, std::size_t& decided) {
  const int index = value == Cell::Black ? 0 : 1;
  if (lines_.masks() && storedProbe(cell, index, decided)) return true;
  ++probes;
  const std::size_t mark = lines_.trail().size();
  probing_ = true;
  set(cell, value);
  const bool ok = propagate();
  decided = lines_.trail().size() - mark;
  if (ok) {
    const Index cols = lines_.cols();
    std::uint64_t rowsChanged = 0;
    std::uint64_t colsChanged = 0;
    for (std::size_t i = mark; i < lines_.trail().size(); ++i) {
      const Index changed = lines_.trail()[i];
      implied_[changed] |= static_cast<std::uint8_t>(lines_.at(changed) == Cell::Black ? 1 : 2);
      if (lines_.masks()) {
        rowsChanged |= std::uint64_t{1} << (changed / cols);
        colsChanged |= std::uint64_t{1} << (changed % cols);
      }
    }
    if (lines_.masks()) {
      const std::size_t at = 2 * cell + static_cast<std::size_t>(index);
      probeTime_[at] = clock_;
      probeCount_[at] = static_cast<std::uint32_t>(decided);
      probeRows_[at] = rowsChanged;
      probeCols_[at] = colsChanged;
    }
    if (lines_.undecided() == 0) recordSolution();
  }
  undo(mark);
  probing_ = false;
  return ok;
}

bool ProbingSearch::probeNode(Index& branch, Cell& first) {
  const Index cells = lines_.cellCount();
  for (;;) {
    branch = cells;
    first = Cell::Black;
    if (lines_.undecided() == 0) return true;
    std::size_t bestScore = 0;
    bool changed = false;
    std::fill(implied_.begin(), implied_.end(), 0);
    for (Index cell = 0; cell < cells; ++cell) {
      if (lines_.at(cell) != Cell::Unknown) continue;
      std::size_t black = 0;
      std::size_t white = 0;
      const std::uint8_t skip = implied_[cell];
      for (const Cell value : {Cell::Black, Cell::White}) {
        const std::uint8_t bit = value == Cell::Black ? 1 : 2;
        if ((skip & bit) != 0 || probe(cell, value, value == Cell::Black ? black : white)) {
          if (stopped()) return false;
          continue;
        }
        if (stopped()) return false;
        set(cell, value == Cell::Black ? Cell::White : Cell::Black);
        if (!propagate()) return false;
        changed = true;
        std::fill(implied_.begin(), implied_.end(), 0);
        break;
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
      if (branch == cells && lines_.undecided() != 0) {
        // Every cell was skipped as implied: branch on the first undecided one.
        const auto& grid = lines_.grid().cells;
        branch =
            static_cast<Index>(std::find(grid.begin(), grid.end(), Cell::Unknown) - grid.begin());
      }
      return true;
    }
  }
}

RunStatus ProbingSearch::run() {
  // A search that went wrong early can spend ages in branches without a solution. So it
  // starts again from the root with twice the budget of nodes each time, the later runs with
  // their first values drawn at random; the last run ends without a budget. The solutions
  // found on the way are kept, and the total work is at most about twice that of the last run.
  for (;;) {
    const RunStatus status = runRound();
    if (status != RunStatus::SliceEnd) return status;
  }
}

RunStatus ProbingSearch::runRound() {
  random_.seed(restart_);
  randomOrder_ = restart_ != 0;
  const RunStatus status = runUntil(nodes + budget_);
  if (status != RunStatus::SliceEnd) return status;
  undo(0);
  budget_ *= 2;
  ++restart_;
  return status;
}

RunStatus ProbingSearch::runUntil(std::uint64_t lastNode) {
  std::vector<Frame> stack;
  bool atNode = true;  // the grid is at a fixpoint of line logic, not yet probed
  for (;;) {
    if (atNode) {
      if (nodes >= lastNode) return RunStatus::SliceEnd;
      ++nodes;
      Index branch = 0;
      Cell first = Cell::Black;
      const bool open = probeNode(branch, first);
      if (open && lines_.undecided() == 0) recordSolution();
      if (stopped()) return *stop_;
      if (open && lines_.undecided() != 0) {
        stack.push_back(
            {lines_.trail().size(), branch, first == Cell::Black ? Cell::White : Cell::Black});
        set(branch, first);
        if (propagate()) continue;
        if (stopped()) return *stop_;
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
      if (stopped()) return *stop_;
    }
    if (!atNode) return RunStatus::Finished;
  }
}

}  // namespace checker::search
