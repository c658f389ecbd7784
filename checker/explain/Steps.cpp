// The solve in steps: sweeps of line logic and, where they stall, the probe that breaks the
// stall, tried only with the value the known solution does not have.
//
// A 1 x 3 example with row [1, 1] and columns [1], [0], [1]: the row alone fixes all three
// cells (filled, empty, filled), so the first sweep is one step "row 1" with three cells and
// the columns add nothing: one pass, easy. Where sweeps stall and the solution is known, each
// undecided cell in row-major order is tried as the value the solution does not have; the first
// whose line logic ends at a line without a completion is the probe step. Only the wrong value
// needs trying: the right one never contradicts.
#include "checker/explain/Steps.h"

#include <algorithm>

#include "checker/search/Propagator.h"

namespace checker::explain {

using nonogram::Cell;
using nonogram::Grid;
using nonogram::Index;
using nonogram::LineDefinition;

int level(const Effort& effort) {
  if (effort.search) return 5;
  if (effort.depth >= 2 || effort.probes > kHardProbes) return 4;
  if (effort.probes > 0) return 3;
  return effort.passes > kEasyPasses ? 2 : 1;
}

const char* levelName(int level) {
  static constexpr const char* kNames[] = {"", "easy", "moderate", "hard", "very hard", "guessing"};
  return level >= 1 && level <= 5 ? kNames[level] : "";
}

namespace {

Cell other(Cell value) { return value == Cell::Black ? Cell::White : Cell::Black; }

class StepSolver {
 public:
  StepSolver(std::span<const LineDefinition> rows, std::span<const LineDefinition> cols,
             const Grid& start, const Grid* solution, Clock::time_point deadline)
      : lines_(search::SearchStart{rows, cols, start, deadline, cache_}),
        solution_(solution),
        dirty_(rows.size() + cols.size(), 1) {}

  Solve run(std::size_t maxSteps) {
    maxSteps_ = maxSteps;
    for (;;) {
      bool changed = false;
      if (!sweep(changed) || full()) break;
      if (changed) {
        ++solve_.effort.passes;
        continue;
      }
      if (lines_.undecided() == 0 || solution_ == nullptr || !breakStall()) break;
      if (solve_.timeUp || full()) break;
    }
    solve_.grid = lines_.grid();
    return std::move(solve_);
  }

 private:
  bool full() const { return solve_.steps.size() >= maxSteps_; }

  void decide(Index cell, Cell value) {
    lines_.decide(cell, value);
    dirty_[cell / lines_.cols()] = 1;
    dirty_[lines_.rows() + cell % lines_.cols()] = 1;
  }

  // One sweep over the lines whose cells changed since their last solve, rows first; false
  // when it must end the solve (a line without completion, the deadline, enough steps).
  bool sweep(bool& changed) {
    for (Index line = 0; line < dirty_.size(); ++line) {
      if (dirty_[line] == 0) continue;
      if (lines_.poll()) {
        solve_.timeUp = true;
        return false;
      }
      dirty_[line] = 0;
      Step step;
      step.line = line;
      if (!lines_.solveLine(line, [&step](Index cell, Cell value) {
            step.cells.push_back({cell, value});
          })) {
        solve_.failed = line;
        return false;
      }
      if (step.cells.empty()) continue;
      // In the line's order, as a person reads it.
      std::sort(step.cells.begin(), step.cells.end(),
                [](const Decided& a, const Decided& b) { return a.cell < b.cell; });
      for (const Decided& cell : step.cells) decide(cell.cell, cell.value);
      dirty_[line] = 0;  // a solved line is its own fixpoint
      solve_.steps.push_back(std::move(step));
      changed = true;
      if (full()) return false;
    }
    lines_.clearQueue();
    return true;
  }

  // Line logic on the queued lines; false at a line without a completion (`failed`). At the
  // deadline it stops with timeUp set and returns true.
  bool propagate(Index& failed) {
    while (!lines_.queueEmpty()) {
      if (lines_.poll()) {
        solve_.timeUp = true;
        lines_.clearQueue();
        return true;
      }
      ++lineSolves_;
      const Index line = lines_.nextLine();
      if (!lines_.solveLine(line, [this](Index cell, Cell value) { lines_.decide(cell, value); })) {
        failed = line;
        lines_.clearQueue();
        return false;
      }
    }
    return true;
  }

  void undo(std::size_t mark) {
    while (lines_.trail().size() > mark) lines_.undecideLast();
  }

  // Whether `cell` as `value` and line logic from there meet a line without a completion.
  bool refutes(Index cell, Cell value, Index& failed) {
    const std::size_t mark = lines_.trail().size();
    lines_.clearQueue();
    lines_.decide(cell, value);
    const bool contradiction = !propagate(failed);
    undo(mark);
    return contradiction;
  }

  // The same with probes of depth 1 inside: each one that fails decides its cell the other
  // way, line logic follows, until a line has no completion or no probe fails.
  bool refutesDeep(Index cell, Cell value, Index& failed) {
    const std::size_t mark = lines_.trail().size();
    lines_.clearQueue();
    lines_.decide(cell, value);
    bool contradiction = !propagate(failed);
    for (bool progress = !contradiction; progress && !contradiction;) {
      progress = false;
      for (Index inner = 0; inner < lines_.cellCount() && !progress; ++inner) {
        if (lines_.at(inner) != Cell::Unknown) continue;
        for (const Cell tried : {Cell::Black, Cell::White}) {
          if (solve_.timeUp || lineSolves_ > kDepthTwoBudget) break;
          Index ignored = 0;
          if (!refutes(inner, tried, ignored)) continue;
          lines_.decide(inner, other(tried));
          contradiction = !propagate(failed);
          progress = true;
          break;
        }
      }
    }
    undo(mark);
    return contradiction && !solve_.timeUp;
  }

  // Decides one cell at a stall, by the first probe that works or else from the solution.
  bool breakStall() {
    const Grid& solution = *solution_;
    for (int depth = 1; depth <= 2; ++depth) {
      if (depth == 2 && lineSolves_ > kDepthTwoBudget) break;
      for (Index cell = 0; cell < lines_.cellCount(); ++cell) {
        if (lines_.at(cell) != Cell::Unknown) continue;
        if (depth == 2 && lineSolves_ > kDepthTwoBudget) break;
        const Cell wrong = other(solution.cells[cell]);
        Index failed = 0;
        const bool refuted =
            depth == 1 ? refutes(cell, wrong, failed) : refutesDeep(cell, wrong, failed);
        if (solve_.timeUp) return false;
        if (!refuted) continue;
        record(cell, By::Probe, Probe{cell, wrong, failed, depth});
        ++solve_.effort.probes;
        solve_.effort.depth = std::max(solve_.effort.depth, depth);
        return true;
      }
    }
    for (Index cell = 0; cell < lines_.cellCount(); ++cell) {
      if (lines_.at(cell) != Cell::Unknown) continue;
      record(cell, By::Search, std::nullopt);
      solve_.effort.search = true;
      return true;
    }
    return false;
  }

  void record(Index cell, By by, std::optional<Probe> probe) {
    const Cell value = solution_->cells[cell];
    Step step;
    step.line = cell / lines_.cols();
    step.cells.push_back({cell, value});
    step.by = by;
    step.probe = probe;
    solve_.steps.push_back(std::move(step));
    decide(cell, value);
    lines_.clearQueue();
  }

  search::LineCache cache_;
  search::Propagator lines_;
  const Grid* solution_;
  std::vector<std::uint8_t> dirty_;  // per line: changed since its last solve in a sweep
  std::uint64_t lineSolves_ = 0;     // in probes
  std::size_t maxSteps_ = SIZE_MAX;
  Solve solve_;
};

}  // namespace

Solve solveInSteps(std::span<const LineDefinition> rows, std::span<const LineDefinition> cols,
                   const Grid& start, const Grid* solution, Clock::time_point deadline,
                   std::size_t maxSteps) {
  StepSolver solver(rows, cols, start, solution, deadline);
  return solver.run(maxSteps);
}

}  // namespace checker::explain
