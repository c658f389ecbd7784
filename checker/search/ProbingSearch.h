// The probing search: every undecided cell tried both ways at each node of a depth-first
// search with restarts.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "checker/search/Propagator.h"

namespace checker::search {

class ProbingSearch {
 public:
  explicit ProbingSearch(const SearchStart& start);

  // Runs the search to its end: Finished, SecondSolution or TimeUp.
  RunStatus run();

  // One run from the root within its budget of nodes, twice the last one's: SliceEnd when the
  // budget is spent (the next run starts again from the root), else as run().
  RunStatus runRound();

  // A solution found elsewhere, as if this search had found it.
  void addSolution(const nonogram::Grid& solution) {
    if (solutions.empty()) solutions.push_back(solution);
  }

  // Whether line results are kept as bit sets (both sides at most 64 cells).
  bool masks() const { return lines_.masks(); }

  std::vector<nonogram::Grid> solutions;
  std::uint64_t nodes = 0;
  std::uint64_t probes = 0;

 private:
  struct Frame {
    std::size_t mark;  // trail length before the branch cell was set
    nonogram::Index cell;
    nonogram::Cell second;
    bool secondTried = false;
  };

  bool stopped() const { return stop_.has_value(); }

  // Depth-first search from the root until it ends or `nodes` reaches `lastNode` (SliceEnd).
  RunStatus runUntil(std::uint64_t lastNode);

  // Notes that the lines of `cell` changed outside a probe.
  void stamp(nonogram::Index cell);

  // The stored probe of `cell` as `value` (0 Black, 1 White) when it still holds: every line it
  // changed is as it was then, so probing again would end the same way.
  bool storedProbe(nonogram::Index cell, int value, std::size_t& decided) const;

  void set(nonogram::Index cell, nonogram::Cell value) {
    lines_.decide(cell, value);
    if (!probing_) stamp(cell);
  }
  void undo(std::size_t mark) {
    while (lines_.trail().size() > mark) {
      const nonogram::Index cell = lines_.undecideLast();
      if (!probing_) stamp(cell);
    }
  }

  // Solves the queued lines until none is left; false when one has no solution, or when the
  // run must stop (stop_ set).
  bool propagate();

  // Sets `cell` to `value`, propagates and undoes it all. Returns whether the lines agree
  // (false also when the run must stop), and records a complete grid as a solution.
  bool probe(nonogram::Index cell, nonogram::Cell value, std::size_t& decided);

  // Probes the node until a pass decides nothing; false when the node has no solution, or
  // when the run must stop. Otherwise `branch` is the cell to branch on (or rows * cols when
  // the grid is complete) and `first` the value to try first.
  bool probeNode(nonogram::Index& branch, nonogram::Cell& first);

  // Sets stop_ at the second solution.
  void recordSolution();

  Propagator lines_;               // the working grid and line logic on it
  std::optional<RunStatus> stop_;  // why the run must stop, once it must (the search is over)
  // Budgets in nodes: 256 first rather than 64, on a sample of the tournament puzzles: fewer
  // timeouts and a lower median time.
  static constexpr std::uint64_t kFirstBudget = 256;
  std::uint64_t budget_ = kFirstBudget;
  std::uint32_t restart_ = 0;
  std::minstd_rand random_;
  bool randomOrder_ = false;
  // Per cell, bit 1 for Black and bit 2 for White: a probe of this pass that succeeded has
  // decided the cell so. Probing it that way would succeed too and find nothing new.
  std::vector<std::uint8_t> implied_;
  // Probes that succeeded, per cell and value, with masks(): the time (0: none), the cells they
  // decided and the rows and columns they changed. Lines carry the time of their last change
  // outside a probe.
  bool probing_ = false;
  std::uint64_t clock_ = 1;
  std::vector<std::uint64_t> lineStamp_;
  std::vector<std::uint64_t> probeTime_;
  std::vector<std::uint32_t> probeCount_;
  std::vector<std::uint64_t> probeRows_;
  std::vector<std::uint64_t> probeCols_;
};

}  // namespace checker::search
