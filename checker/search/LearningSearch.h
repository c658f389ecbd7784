// The learning search: branching without probes, learning a clause from each conflict, for
// grids whose rows and columns have at most 64 cells.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "checker/search/Propagator.h"

namespace checker::search {

class LearningSearch {
 public:
  // Both sides of the grid at most 64 cells.
  explicit LearningSearch(const SearchStart& start);

  // Searches until the space is exhausted (Finished), the second solution is found
  // (SecondSolution), the deadline passes (TimeUp) or `sliceEnd` passes (SliceEnd: a later
  // call goes on from there).
  RunStatus run(Clock::time_point sliceEnd);

  // A solution found elsewhere, as if this search had found it.
  void addSolution(const nonogram::Grid& solution);

  std::vector<nonogram::Grid> solutions;
  std::uint64_t nodes = 0;  // decisions

 private:
  using Index = nonogram::Index;
  using Cell = nonogram::Cell;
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
  bool isTrue(Literal literal) const { return lines_.at(literal >> 1) == valueOf(literal); }
  bool isFalse(Literal literal) const {
    const Cell cell = lines_.at(literal >> 1);
    return cell != Cell::Unknown && cell != valueOf(literal);
  }
  // The literal that the current value of `cell` makes false.
  Literal falseLiteral(Index cell) const {
    return static_cast<Literal>(2 * cell + (lines_.at(cell) == Cell::Black ? 1 : 0));
  }
  std::uint32_t level() const { return static_cast<std::uint32_t>(levelStart_.size()); }

  // The search itself, from where the last run stopped.
  RunStatus search();
  // Adds the clause that a solution differs from `solution` somewhere, at the root.
  void block(const nonogram::Grid& solution);

  void assign(Index cell, Cell value, std::uint32_t clause, Index line, std::uint64_t cells);
  // Undoes every level above `target`.
  void backjump(std::uint32_t target);

  // Clauses first (cheap), then lines, until nothing changes; false with `conflict` set when
  // something fails, or with stop_ set when the run must stop.
  bool propagate(Conflict& conflict);
  bool propagateClauses(Conflict& conflict);
  bool solveLine(Index line, Conflict& conflict);
  // A part of `cells` (decided cells of `line`) whose values alone, with the cells outside
  // `cells` that `black` and `white` hold, leave the line without completion.
  std::uint64_t explain(Index line, std::uint64_t cells, std::uint64_t black, std::uint64_t white);
  // The reason of `cell` made as small as it goes, kept for its next use.
  std::uint64_t reasonOf(Index cell);
  std::uint64_t conflictCells(const Conflict& conflict);

  // Calls `visit` with each cell of the reason for `cell` (or of the conflict).
  template <class Visit>
  void forEachReason(std::uint32_t clause, Index line, std::uint64_t cells, Index skip,
                     Visit&& visit) const;

  // The clause learnt from `conflict` into learnt_, its asserting literal first and the
  // literal of the deepest other level second; returns that level.
  std::uint32_t analyze(const Conflict& conflict);

  // Adds learnt_ (at the level it asserts from) and sets its first literal.
  void addClause(bool asserting);

  void bump(Index cell);

  Propagator lines_;               // the working grid and line logic on it
  std::optional<RunStatus> stop_;  // why the run must stop, once it must; cleared by run()
  bool exhausted_ = false;
  // Restarts: the Luby series times kRestartUnit conflicts between them; activities decay by
  // kDecay at each conflict. Not measured.
  static constexpr std::uint64_t kRestartUnit = 64;  // conflicts
  static constexpr double kDecay = 0.95;
  std::uint64_t lubyIndex_ = 0;  // 0 before the first run
  std::uint64_t conflictsLeft_ = 0;
  std::vector<std::size_t> levelStart_;  // per level above the root, where its cells start
  std::size_t clauseHead_ = 0;           // the cells up to here have had their clauses checked
  std::vector<std::uint32_t> level_;
  // Per decided cell, why: a clause, or (kNoClause) the cells `reasonCells_` of line
  // `reasonLine_`; a decision has kDecision, a cell learnt at the root kNoClause and no cells.
  std::vector<std::uint32_t> reasonClause_;
  std::vector<Index> reasonLine_;
  std::vector<std::uint64_t> reasonCells_;
  std::vector<std::uint8_t> reasonExplained_;
  std::vector<std::size_t> position_;  // per decided cell, its place on the trail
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

}  // namespace checker::search
