// The clause search: each line with undecided cells as an automaton whose states and moves are
// variables, so that the SAT solver's unit propagation does what line logic does, and its
// learning and restarts do the rest.
//
// A line's clue is a word of tokens: each run's Black cells, with one White token between
// runs; a line of n cells reads them in order, and its spare n - L cells (L tokens) are White
// cells read at the start, at the end or right after a White token, where the automaton may
// stay. After i cells it has read s tokens and d = i - s spare cells (0 <= d <= n - L), so
// there are at most (n + 1)(n - L + 1) states (i, d). Only states reachable from (0, 0) and
// reaching (n, n - L) over the cells line logic decided get a variable, and each move between
// two of them (i, d) -> (i + 1, d') on value v gets one, with the clauses
//   move -> from, move -> to, move -> cell i is v,
//   state -> one of its moves out, state -> one of its moves in,
//   cell i is v -> one of the moves on v from layer i,
// and the first and last states as units. Any model walks one path of moves from (0, 0) to
// (n, n - L) that reads the cells, so its line shows the clue; each completion of the line
// gives such a model.
//
// Example: clue [2] on 4 cells, L = 2 tokens (B B), 2 spare. With cell 1 (from 0) known White,
// the states after 2 cells that survive are (2, 2) only (both cells spare): the run must lie
// in cells 2-3, and the clauses leave one move per layer, which unit propagation follows.
#include "checker/search/SatSearch.h"

#include <algorithm>
#include <climits>

#ifdef NONOGRAM_HAVE_CADICAL
#include <cadical.hpp>
#endif

namespace checker::search {

using nonogram::Cell;
using nonogram::Index;

namespace {

// Whether stopRequested or the search's own stop flag (if any) is set.
bool stopped(const std::atomic<bool>* stop) {
  return stopRequested.load(std::memory_order_relaxed) ||
         (stop != nullptr && stop->load(std::memory_order_relaxed));
}

}  // namespace

#ifdef NONOGRAM_HAVE_CADICAL

bool satAvailable() { return true; }

namespace {

// Ends a solve once the deadline or the slice end passes, or a stop is requested; CaDiCaL asks
// it often.
class Deadline : public CaDiCaL::Terminator {
 public:
  Deadline(Clock::time_point deadline, Clock::time_point sliceEnd, const std::atomic<bool>* stop)
      : deadline_(deadline), sliceEnd_(sliceEnd), stop_(stop) {}
  bool terminate() override {
    if (stopped(stop_)) return true;
    const Clock::time_point now = Clock::now();
    return now >= deadline_ || now >= sliceEnd_;
  }

 private:
  Clock::time_point deadline_;
  Clock::time_point sliceEnd_;
  const std::atomic<bool>* stop_;
};

// The clauses of one line, added to `solver`; `next` is the next free variable.
class LineEncoder {
 public:
  LineEncoder(CaDiCaL::Solver& solver, int& next) : solver_(solver), next_(next) {}

  // `cells`: the grid's cell index of each position; `tokens`: 1 Black, 0 White.
  void encode(const nonogram::Grid& grid, std::span<const Index> cells,
              std::span<const std::uint8_t> tokens) {
    const std::size_t n = cells.size();
    const std::size_t length = tokens.size();
    const std::size_t spare = n - length;
    const std::size_t width = spare + 1;
    const auto at = [&](std::size_t i, std::size_t d) { return i * width + d; };
    const auto loops = [&](std::size_t s) { return s == 0 || s == length || tokens[s - 1] == 0; };
    // The state (i + 1, d') that value v (0 Black, 1 White) leads to from (i, d), or width for
    // none.
    const auto move = [&](std::size_t i, std::size_t d, int v) -> std::size_t {
      const std::size_t s = i - d;
      const std::uint8_t want = v == 0 ? 1 : 0;
      if (s < length && tokens[s] == want) return d;
      if (v == 1 && loops(s) && d < spare) return d + 1;
      return width;
    };
    const auto allowed = [&](std::size_t i, int v) {
      const Cell cell = grid.cells[cells[i]];
      return cell == Cell::Unknown || (cell == Cell::Black) == (v == 0);
    };
    const auto exists = [&](std::size_t i, std::size_t d) { return d <= i && i - d <= length; };

    forward_.assign((n + 1) * width, 0);
    backward_.assign((n + 1) * width, 0);
    forward_[at(0, 0)] = 1;
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t d = 0; d < width; ++d) {
        if (forward_[at(i, d)] == 0) continue;
        for (int v = 0; v < 2; ++v) {
          const std::size_t to = move(i, d, v);
          if (to != width && allowed(i, v)) forward_[at(i + 1, to)] = 1;
        }
      }
    }
    backward_[at(n, spare)] = 1;
    for (std::size_t i = n; i-- > 0;) {
      for (std::size_t d = 0; d < width; ++d) {
        if (!exists(i, d) || forward_[at(i, d)] == 0) continue;
        for (int v = 0; v < 2; ++v) {
          const std::size_t to = move(i, d, v);
          if (to != width && allowed(i, v) && backward_[at(i + 1, to)] != 0) {
            backward_[at(i, d)] = 1;
          }
        }
      }
    }
    // Variables of the states alive both ways.
    state_.assign((n + 1) * width, 0);
    for (std::size_t k = 0; k < state_.size(); ++k) {
      if (forward_[k] != 0 && backward_[k] != 0) state_[k] = next_++;
    }
    // Line logic left the line with a completion, so both ends are alive.
    clause({state_[at(0, 0)]});
    clause({state_[at(n, spare)]});
    out_.assign(state_.size() * 2, 0);
    in_.assign(state_.size() * 2, 0);
    for (std::size_t i = 0; i < n; ++i) {
      const Cell cell = grid.cells[cells[i]];
      const int black = static_cast<int>(cells[i]) + 1;
      for (int v = 0; v < 2; ++v) {
        if (!allowed(i, v)) continue;
        onValue_.clear();
        for (std::size_t d = 0; d < width; ++d) {
          const int from = state_[at(i, d)];
          if (from == 0) continue;
          const std::size_t to = move(i, d, v);
          if (to == width || state_[at(i + 1, to)] == 0) continue;
          const int t = next_++;
          clause({-t, from});
          clause({-t, state_[at(i + 1, to)]});
          if (cell == Cell::Unknown) clause({-t, v == 0 ? black : -black});
          out_[2 * at(i, d) + static_cast<std::size_t>(v)] = t;
          in_[2 * at(i + 1, to) + (to == d ? 0U : 1U)] = t;
          onValue_.push_back(t);
        }
        if (cell == Cell::Unknown) {
          solver_.add(v == 0 ? -black : black);
          for (const int t : onValue_) solver_.add(t);
          solver_.add(0);
        }
      }
    }
    for (std::size_t i = 0; i <= n; ++i) {
      for (std::size_t d = 0; d < width; ++d) {
        const std::size_t k = at(i, d);
        if (state_[k] == 0) continue;
        if (i < n) clause({-state_[k], out_[2 * k], out_[2 * k + 1]});
        if (i > 0) clause({-state_[k], in_[2 * k], in_[2 * k + 1]});
      }
    }
  }

 private:
  // Adds the clause of the nonzero literals of `literals`.
  void clause(std::initializer_list<int> literals) {
    for (const int literal : literals) {
      if (literal != 0) solver_.add(literal);
    }
    solver_.add(0);
  }

  CaDiCaL::Solver& solver_;
  int& next_;
  std::vector<std::uint8_t> forward_;
  std::vector<std::uint8_t> backward_;
  std::vector<int> state_;
  std::vector<int> out_;  // per state, its move on Black, then on White
  std::vector<int> in_;   // per state, its move that read a token, then the spare one
  std::vector<int> onValue_;
};

}  // namespace

struct SatSearch::Solver {
  CaDiCaL::Solver sat;
};

SatSearch::SatSearch(const SearchStart& start)
    : grid_(start.grid), deadline_(start.deadline), stop_(start.stop) {
  const Index rows = start.rows.size();
  const Index cols = start.cols.size();
  // The moves of every line with an undecided cell, counted before anything is written.
  std::size_t transitions = 0;
  const auto lineOpen = [&](Index line) {
    const Index length = line < rows ? cols : rows;
    for (Index p = 0; p < length; ++p) {
      const Index cell = line < rows ? line * cols + p : p * cols + (line - rows);
      if (grid_.cells[cell] == Cell::Unknown) return true;
    }
    return false;
  };
  for (Index line = 0; line < rows + cols; ++line) {
    const auto& clue = line < rows ? start.rows[line] : start.cols[line - rows];
    const Index n = line < rows ? cols : rows;
    std::size_t tokens = clue.empty() ? 0 : clue.size() - 1;
    for (const std::int32_t run : clue) {
      if (run < 1) return;
      tokens += static_cast<std::size_t>(run);
    }
    if (tokens > n) return;  // line logic would have failed
    if (!lineOpen(line)) continue;
    transitions += 2 * (n + 1) * (n - tokens + 1);
    if (transitions > kMaxTransitions) return;
  }
  if (rows * cols >= static_cast<std::size_t>(INT_MAX) - 4 * kMaxTransitions) return;
  solver_ = std::make_unique<Solver>();
  int next = static_cast<int>(rows * cols) + 1;
  LineEncoder encoder(solver_->sat, next);
  std::vector<Index> cells;
  std::vector<std::uint8_t> tokens;
  for (Index line = 0; line < rows + cols; ++line) {
    if (!lineOpen(line)) continue;
    const auto& clue = line < rows ? start.rows[line] : start.cols[line - rows];
    const Index n = line < rows ? cols : rows;
    cells.resize(n);
    for (Index p = 0; p < n; ++p) {
      cells[p] = line < rows ? line * cols + p : p * cols + (line - rows);
    }
    tokens.clear();
    for (std::size_t j = 0; j < clue.size(); ++j) {
      if (j != 0) tokens.push_back(0);
      tokens.insert(tokens.end(), static_cast<std::size_t>(clue[j]), 1);
    }
    encoder.encode(grid_, cells, tokens);
  }
}

SatSearch::~SatSearch() = default;

void SatSearch::block() {
  CaDiCaL::Solver& sat = solver_->sat;
  for (Index cell = 0; cell < grid_.cells.size(); ++cell) {
    if (grid_.cells[cell] != Cell::Unknown) continue;
    const int black = static_cast<int>(cell) + 1;
    sat.add(solutions.front().cells[cell] == Cell::Black ? -black : black);
  }
  sat.add(0);
}

void SatSearch::addSolution(const nonogram::Grid& solution) {
  if (!solutions.empty() || exhausted_) return;
  solutions.push_back(solution);
  block();
}

RunStatus SatSearch::run(Clock::time_point sliceEnd, bool firstOnly) {
  assert(fits());
  if (exhausted_) return RunStatus::Finished;
  CaDiCaL::Solver& sat = solver_->sat;
  Deadline deadline(deadline_, sliceEnd, stop_);
  sat.connect_terminator(&deadline);
  RunStatus status = RunStatus::Finished;
  for (;;) {
    ++nodes;
    const int result = sat.solve();
    if (result == 0) {
      status =
          stopped(stop_) || Clock::now() >= deadline_ ? RunStatus::TimeUp : RunStatus::SliceEnd;
      break;
    }
    if (result != 10) {  // no (further) solution
      exhausted_ = true;
      break;
    }
    nonogram::Grid solution = grid_;
    for (Index cell = 0; cell < solution.cells.size(); ++cell) {
      if (solution.cells[cell] != Cell::Unknown) continue;
      solution.cells[cell] = sat.val(static_cast<int>(cell) + 1) > 0 ? Cell::Black : Cell::White;
    }
    solutions.push_back(std::move(solution));
    if (solutions.size() == 2) {
      status = RunStatus::SecondSolution;
      break;
    }
    if (firstOnly) break;
    block();
  }
  sat.disconnect_terminator();
  return status;
}

#else

bool satAvailable() { return false; }

struct SatSearch::Solver {};

SatSearch::SatSearch(const SearchStart& start)
    : grid_(start.grid), deadline_(start.deadline), stop_(start.stop) {}

SatSearch::~SatSearch() = default;

// Never called: fits() is false without the solver. Says what it would if it were, which also
// keeps the members that only the solver's build uses in use for the compiler.
RunStatus SatSearch::run(Clock::time_point /*sliceEnd*/, bool /*firstOnly*/) {
  if (exhausted_) return RunStatus::Finished;
  return stopped(stop_) || Clock::now() >= deadline_ ? RunStatus::TimeUp : RunStatus::SliceEnd;
}

void SatSearch::addSolution(const nonogram::Grid& /*solution*/) {}

void SatSearch::block() {}

#endif

}  // namespace checker::search
