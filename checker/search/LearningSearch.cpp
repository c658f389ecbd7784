// The learning search, conflict-driven, for grids whose rows and columns have at most 64 cells.
//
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
#include "checker/search/LearningSearch.h"

#include <algorithm>

namespace checker::search {

LearningSearch::LearningSearch(const SearchStart& start)
    : lines_(start),
      level_(lines_.cellCount(), 0),
      reasonClause_(lines_.cellCount(), kNoClause),
      reasonLine_(lines_.cellCount(), 0),
      reasonCells_(lines_.cellCount(), 0),
      reasonExplained_(lines_.cellCount(), 0),
      position_(lines_.cellCount(), 0),
      watches_(2 * lines_.cellCount()),
      activity_(lines_.cellCount(), 0.0),
      phase_(lines_.cellCount(), Cell::White),
      seen_(lines_.cellCount(), 0) {
  assert(lines_.masks());
}

void LearningSearch::assign(Index cell, Cell value, std::uint32_t clause, Index line,
                            std::uint64_t cells) {
  level_[cell] = level();
  reasonClause_[cell] = clause;
  reasonLine_[cell] = line;
  reasonCells_[cell] = cells;
  reasonExplained_[cell] = 0;
  position_[cell] = lines_.trail().size();
  lines_.decide(cell, value);
}

void LearningSearch::backjump(std::uint32_t target) {
  if (level() <= target) return;
  const std::size_t mark = levelStart_[target];
  while (lines_.trail().size() > mark) {
    const Index cell = lines_.trail().back();
    phase_[cell] = lines_.at(cell);
    lines_.undecideLast();
  }
  levelStart_.resize(target);
  clauseHead_ = lines_.trail().size();
  lines_.clearQueue();
}

void LearningSearch::bump(Index cell) {
  activity_[cell] += increment_;
  if (activity_[cell] > 1e100) {
    for (double& a : activity_) a *= 1e-100;
    increment_ *= 1e-100;
  }
}

std::uint64_t LearningSearch::reasonOf(Index cell) {
  if (reasonExplained_[cell] != 0) return reasonCells_[cell];
  reasonExplained_[cell] = 1;
  const Index line = reasonLine_[cell];
  const Index at = line < lines_.rows() ? cell % lines_.cols() : cell / lines_.cols();
  const std::uint64_t cells = reasonCells_[cell];
  std::uint64_t black = 0;
  std::uint64_t white = 0;
  for (std::uint64_t bits = cells; bits != 0; bits &= bits - 1) {
    const auto i = static_cast<Index>(std::countr_zero(bits));
    (lines_.at(lines_.cellOf(line, i)) == Cell::Black ? black : white) |= std::uint64_t{1} << i;
  }
  // The opposite value at `cell` fails with these.
  (lines_.at(cell) == Cell::Black ? white : black) |= std::uint64_t{1} << at;
  reasonCells_[cell] = explain(line, cells, black, white);
  return reasonCells_[cell];
}

std::uint64_t LearningSearch::conflictCells(const Conflict& conflict) {
  if (conflict.clause != kNoClause) return conflict.cells;
  return explain(conflict.line, conflict.cells, lines_.blackOf(conflict.line),
                 lines_.whiteOf(conflict.line));
}

template <class Visit>
void LearningSearch::forEachReason(std::uint32_t clause, Index line, std::uint64_t cells,
                                   Index skip, Visit&& visit) const {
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
    visit(lines_.cellOf(line, static_cast<Index>(std::countr_zero(bits))));
  }
}

std::uint64_t LearningSearch::explain(Index line, std::uint64_t cells, std::uint64_t black,
                                      std::uint64_t white) {
  // Greedily drops the cells decided last while the line, with the rest, still has no
  // completion.
  Index order[64];
  std::size_t count = 0;
  for (std::uint64_t bits = cells; bits != 0; bits &= bits - 1) {
    const auto i = static_cast<Index>(std::countr_zero(bits));
    if (level_[lines_.cellOf(line, i)] != 0) order[count++] = i;  // the root's cells cost nothing
  }
  std::sort(order, order + count, [&](Index a, Index b) {
    return position_[lines_.cellOf(line, a)] > position_[lines_.cellOf(line, b)];
  });
  std::uint64_t kept = cells;
  std::uint64_t outBlack = 0;
  std::uint64_t outWhite = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t without = kept & ~(std::uint64_t{1} << order[i]);
    const std::uint64_t withoutWhite = white & (without | ~cells);
    const std::uint64_t withoutBlack = black & (without | ~cells);
    if (!lines_.solveMasks(line, withoutBlack, withoutWhite, outBlack, outWhite)) kept = without;
  }
  return kept;
}

bool LearningSearch::solveLine(Index line, Conflict& conflict) {
  const std::uint64_t decided = lines_.blackOf(line) | lines_.whiteOf(line);
  if (!lines_.solveLine(
          line, [&](Index cell, Cell value) { assign(cell, value, kNoClause, line, decided); })) {
    conflict = Conflict{kNoClause, line, decided};
    return false;
  }
  return true;
}

bool LearningSearch::propagateClauses(Conflict& conflict) {
  const std::vector<Index>& trail = lines_.trail();
  while (clauseHead_ < trail.size()) {
    const Index cell = trail[clauseHead_++];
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
    if (lines_.queueEmpty()) return true;
    if (const std::optional<RunStatus> stop = lines_.poll()) {
      stop_ = stop;
      return false;
    }
    if (!solveLine(lines_.nextLine(), conflict)) {
      lines_.clearQueue();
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
  forEachReason(conflict.clause, conflict.line, conflictCells(conflict), lines_.cellCount(), visit);
  const std::vector<Index>& trail = lines_.trail();
  std::size_t index = trail.size();
  Index cell = 0;
  for (;;) {
    do {
      --index;
    } while (seen_[trail[index]] == 0);
    cell = trail[index];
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

void LearningSearch::addSolution(const nonogram::Grid& solution) {
  if (!solutions.empty() || exhausted_) return;
  solutions.push_back(solution);
  block(solution);
}

void LearningSearch::block(const nonogram::Grid& solution) {
  backjump(0);
  learnt_.clear();
  for (Index cell = 0; cell < lines_.cellCount(); ++cell) {
    if (lines_.at(cell) == Cell::Unknown) {
      learnt_.push_back(static_cast<Literal>(2 * cell + (solution.cells[cell] == Cell::Black)));
    }
  }
  if (learnt_.empty()) {
    exhausted_ = true;  // the root is that solution
    return;
  }
  addClause(false);
}

RunStatus LearningSearch::run(Clock::time_point sliceEnd) {
  if (exhausted_) return RunStatus::Finished;
  stop_.reset();
  lines_.setSliceEnd(sliceEnd);
  const RunStatus status = search();
  if (status == RunStatus::Finished) exhausted_ = true;
  return status;
}

RunStatus LearningSearch::search() {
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
    for (Index cell = 0; cell < lines_.cellCount(); ++cell) {
      if (lines_.at(cell) == Cell::Unknown) {
        lines_.enqueue(cell / lines_.cols());
        lines_.enqueue(lines_.rows() + cell % lines_.cols());
      }
    }
    lubyIndex_ = 1;
    conflictsLeft_ = kRestartUnit * luby(lubyIndex_);
  }
  std::uint64_t& conflictsLeft = conflictsLeft_;
  Conflict conflict;
  for (;;) {
    if (!propagate(conflict)) {
      if (stop_) return *stop_;
      if (level() == 0) return RunStatus::Finished;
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
    const Index cells = lines_.cellCount();
    Index branch = cells;
    double best = -1.0;
    for (Index cell = 0; cell < cells; ++cell) {
      if (lines_.at(cell) == Cell::Unknown && activity_[cell] > best) {
        best = activity_[cell];
        branch = cell;
      }
    }
    if (branch == cells) {
      solutions.push_back(lines_.grid());
      if (solutions.size() == 2) return RunStatus::SecondSolution;
      // A second solution differs from this one in a cell the root leaves open.
      block(solutions.front());
      if (exhausted_) return RunStatus::Finished;
      continue;
    }
    ++nodes;
    levelStart_.push_back(lines_.trail().size());
    assign(branch, phase_[branch], kDecision, 0, 0);
  }
}

}  // namespace checker::search
