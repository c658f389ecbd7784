// The clause search: the cells line logic leaves open, each line's clue written as clauses of
// an automaton over its cells, handed to the CaDiCaL SAT solver, once for a solution and once
// more for a second one.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "checker/search/Propagator.h"

namespace checker::search {

// Whether the checker was built with CaDiCaL; without it SatSearch never runs.
bool satAvailable();

class SatSearch {
 public:
  // Writes the clauses for `start.grid` (a fixpoint of line logic with undecided cells), unless
  // they would pass kMaxTransitions or a clue holds an entry below 1: then fits() is false and
  // run() must not be called.
  explicit SatSearch(const SearchStart& start);
  ~SatSearch();
  SatSearch(const SatSearch&) = delete;
  SatSearch& operator=(const SatSearch&) = delete;

  bool fits() const { return solver_ != nullptr; }

  // Finished (no solution, or exactly one in `solutions`), SecondSolution (two in `solutions`),
  // TimeUp (the deadline passed, or stopRequested or the start's stop flag was set) or SliceEnd
  // (`sliceEnd` passed; a later call goes on from there, with what the SAT solver has learnt). With
  // `firstOnly` it ends (Finished) at the first solution.
  RunStatus run(Clock::time_point sliceEnd, bool firstOnly = false);

  // A solution found elsewhere, as if this search had found it.
  void addSolution(const nonogram::Grid& solution);

  std::vector<nonogram::Grid> solutions;
  std::uint64_t nodes = 0;  // the SAT solver's decisions

  // The most automaton transitions written for one puzzle: each costs about 100 bytes in the
  // SAT solver, so grids past this (hundreds of cells a side) are left to the other searches.
  static constexpr std::size_t kMaxTransitions = std::size_t{1} << 21;

 private:
  struct Solver;
  std::unique_ptr<Solver> solver_;
  // Adds the clause that a solution differs from solutions.front() in a cell left open.
  void block();

  nonogram::Grid grid_;
  Clock::time_point deadline_;
  const std::atomic<bool>* stop_;
  bool exhausted_ = false;  // the solver found no (further) solution
};

}  // namespace checker::search
