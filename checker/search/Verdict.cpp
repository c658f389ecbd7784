// The verdict driver: line logic from the empty grid, then the two searches taking turns until
// one of them ends, with the SAT search on a spare thread beside them.
#include "checker/search/Verdict.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>

#include "checker/search/LearningSearch.h"
#include "checker/search/ProbingSearch.h"
#include "checker/search/Propagator.h"
#include "checker/search/SatSearch.h"

namespace checker {

using nonogram::Cell;
using nonogram::Grid;
using nonogram::Index;
using nonogram::LineDefinition;
using search::RunStatus;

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

// Thrown by the checkpoint of line logic from the empty grid when the deadline passes: the
// solver library's checkpoint has no other way to stop it. Caught in checkPuzzle alone.
struct LineLogicTimeUp {};

// The library's line logic polls its checkpoint far more often than the searches poll the
// clock, hence the clock read at every 16th call. Not measured.
constexpr std::uint32_t kCheckpointInterval = 16;

// With both, the two searches take turns, the learning search for kLearningShare times as long
// as each run of the probing search before it (which sets the pace). Three rather than one
// since the learning search is the faster on most hard puzzles; the figures were not recorded.
constexpr int kLearningShare = 3;

// The SAT search alone beats the other two on the hardest puzzles (taai2011 #510, #587, #591:
// 6.5-7.5 s against 20-30 s or none) but loses on most others (median 0.2 s against 0.015 s on
// every 25th), and on one thread taking turns with them cost more than it saved (#510: 35.0 s
// against 20.9 s without it). So it runs only on a thread of its own, beside the other two.

// What one side of the search ends with: the status of the search that ended, its solutions,
// and the work counted.
struct SideResult {
  RunStatus status = RunStatus::TimeUp;
  std::vector<Grid> solutions;
  std::uint64_t nodes = 0;
  std::uint64_t probes = 0;
};

// The probing and the learning search taking turns, or one of them as `method` says (Both for
// any other method).
SideResult runOthers(const search::SearchStart& start, Method method) {
  search::ProbingSearch probing(start);
  std::optional<search::LearningSearch> learning;
  if (probing.masks() && method != Method::Probing) learning.emplace(start);
  // Each search goes on from the first solution that either has found; whichever ends first
  // gives the verdict. The learning search is the faster on most hard puzzles, the probing
  // search on some. `solutions` are those of the search that ended.
  std::vector<Grid>* solutions = &probing.solutions;
  SideResult side;
  RunStatus& status = side.status;
  if (!learning) {
    status = probing.run();
  } else if (method == Method::Learning) {
    solutions = &learning->solutions;
    status = learning->run(start.deadline);
  } else {
    for (;;) {
      solutions = &probing.solutions;
      const Clock::time_point turnStart = Clock::now();
      status = probing.runRound();
      if (status != RunStatus::SliceEnd) break;
      if (!probing.solutions.empty()) {
        const Grid& first = probing.solutions.front();
        if (!learning->solutions.empty() && learning->solutions.front() != first) {
          probing.solutions.push_back(learning->solutions.front());
          status = RunStatus::SecondSolution;
          break;
        }
        learning->addSolution(first);
      }
      solutions = &learning->solutions;
      status = learning->run(Clock::now() + kLearningShare * (Clock::now() - turnStart));
      if (status != RunStatus::SliceEnd) break;
      if (!learning->solutions.empty()) probing.addSolution(learning->solutions.front());
    }
  }
  side.solutions = std::move(*solutions);
  side.nodes = probing.nodes + (learning ? learning->nodes : 0);
  side.probes = probing.probes;
  return side;
}

// The SAT search alone; nothing when the puzzle's clauses do not fit its bound.
std::optional<SideResult> runSat(const search::SearchStart& start) {
  search::SatSearch sat(start);
  if (!sat.fits()) return std::nullopt;
  SideResult side;
  side.status = sat.run(start.deadline);
  side.solutions = std::move(sat.solutions);
  side.nodes = sat.nodes;
  return side;
}

// The SAT search on a thread of its own (when one can start) while the calling thread runs the
// other two; the first side to end stops the other, which is always joined before this
// returns, exceptions included. The sides share nothing but the clues and `grid`, which
// neither writes: each is exact alone. The SAT thread gets the processor time left to
// `deadline` when it starts, on its own clock.
SideResult runPortfolio(std::span<const LineDefinition> rows, std::span<const LineDefinition> cols,
                        const Grid& grid, Clock::time_point deadline, Side held) {
  std::atomic<bool> stopSat{held == Side::Sat};
  std::atomic<bool> stopOthers{held == Side::Others};
  const Clock::duration left =
      deadline == Clock::time_point::max() ? Clock::duration::max() : deadline - Clock::now();
  std::optional<SideResult> satSide;
  std::exception_ptr satFailure;
  std::thread satThread;
  try {
    satThread = std::thread([&] {
      try {
        const Clock::time_point satDeadline =
            left == Clock::duration::max() ? Clock::time_point::max() : Clock::now() + left;
        search::LineCache cache;  // the SAT search reads none; each thread has its own
        satSide = runSat(search::SearchStart{rows, cols, grid, satDeadline, cache, &stopSat});
        if (satSide && satSide->status != RunStatus::TimeUp) stopOthers.store(true);
      } catch (...) {
        satFailure = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    // No thread to be had: the other two alone, as on one thread.
  }
  // Joins the SAT thread on every way out, as std::jthread would (libc++ 14 has none), stopping
  // it first unless the other two ran out of time (then it goes on to its own end).
  struct Join {
    std::thread& thread;
    std::atomic<bool>& stop;
    bool stopFirst = true;
    ~Join() {
      if (stopFirst) stop.store(true);
      if (thread.joinable()) thread.join();
    }
  };
  SideResult others;
  {
    Join join{satThread, stopSat};
    search::LineCache cache;
    others = runOthers(search::SearchStart{rows, cols, grid, deadline, cache, &stopOthers},
                       Method::Both);
    join.stopFirst = others.status != RunStatus::TimeUp;
  }
  // Both may have ended before either saw the other's flag: either verdict is right.
  SideResult* winner = &others;
  if (others.status == RunStatus::TimeUp) {
    if (satFailure) std::rethrow_exception(satFailure);
    if (satSide && satSide->status != RunStatus::TimeUp) winner = &*satSide;
  }
  // The work of the side that gave the verdict, as if it had run alone; of both after a
  // timeout.
  SideResult side = std::move(*winner);
  if (side.status == RunStatus::TimeUp && satSide) side.nodes += satSide->nodes;
  return side;
}

// The first line that line logic from the empty grid finds with no completion and the cells
// its crossing lines had decided in it, into result.failedLine and result.received; nothing
// when the deadline passes first. The library's line logic tells only that some line failed,
// so the propagator of the searches runs it again, in a queue of lines, to find which.
void findFailedLine(std::span<const LineDefinition> rows, std::span<const LineDefinition> cols,
                    Clock::time_point deadline, CheckResult& result) {
  const Grid empty(rows.size(), cols.size());
  search::LineCache cache;
  search::Propagator lines(search::SearchStart{rows, cols, empty, deadline, cache});
  std::vector<Index> source(lines.cellCount(), 0);
  for (Index line = 0; line < rows.size() + cols.size(); ++line) lines.enqueue(line);
  while (!lines.queueEmpty()) {
    if (lines.poll()) return;
    const Index line = lines.nextLine();
    if (lines.solveLine(line, [&](Index cell, Cell value) {
          lines.decide(cell, value);
          source[cell] = line;
        })) {
      continue;
    }
    result.failedLine = line;
    const Index length = line < lines.rows() ? lines.cols() : lines.rows();
    for (Index position = 0; position < length; ++position) {
      const Index cell = lines.cellOf(line, position);
      if (lines.at(cell) != Cell::Unknown && source[cell] != line) {
        result.received.push_back({cell, lines.at(cell), source[cell]});
      }
    }
    return;
  }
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

CheckResult checkPuzzle(std::span<const LineDefinition> rows, std::span<const LineDefinition> cols,
                        Clock::time_point deadline, const CheckOptions& options) {
  CheckResult result;
  std::uint32_t ticks = 0;
  const nonogram::Checkpoint checkpoint = [&] {
    if ((ticks++ & (kCheckpointInterval - 1)) == 0 &&
        (stopRequested.load(std::memory_order_relaxed) || Clock::now() >= deadline)) {
      throw LineLogicTimeUp{};
    }
  };
  try {
    result.lineGrid = nonogram::solvePuzzle(rows, cols, checkpoint);
  } catch (const nonogram::NoSolution&) {
    result.verdict = Verdict::Contradiction;
    findFailedLine(rows, cols, deadline, result);
    return result;
  } catch (const LineLogicTimeUp&) {
    result.verdict = Verdict::Timeout;
    return result;
  }
  const auto& cells = result.lineGrid.cells;
  if (std::find(cells.begin(), cells.end(), Cell::Unknown) == cells.end()) {
    result.verdict = Verdict::Line;
    result.solutions.push_back(result.lineGrid);
    return result;
  }
  SideResult side;
  const bool satWanted = search::satAvailable() && options.method != Method::Both &&
                         options.method != Method::Probing && options.method != Method::Learning;
  if (satWanted && options.method == Method::Best && options.threads >= 2) {
    side = runPortfolio(rows, cols, result.lineGrid, deadline, options.held);
  } else {
    search::LineCache cache;
    const search::SearchStart start{rows, cols, result.lineGrid, deadline, cache};
    std::optional<SideResult> sat;
    if (satWanted && options.method == Method::Sat) sat = runSat(start);
    side = sat ? std::move(*sat) : runOthers(start, options.method);
  }
  switch (side.status) {
    case RunStatus::Finished:
    case RunStatus::SliceEnd:  // not left by the searches above
      result.verdict = side.solutions.empty() ? Verdict::None : Verdict::Unique;
      break;
    case RunStatus::SecondSolution:
      result.verdict = Verdict::Multiple;
      break;
    case RunStatus::TimeUp:
      result.verdict = Verdict::Timeout;
      break;
  }
  result.solutions = std::move(side.solutions);
  if (result.verdict == Verdict::Timeout) result.solutions.clear();
  result.nodes = side.nodes;
  result.probes = side.probes;
  return result;
}

CheckResult checkPuzzle(std::span<const LineDefinition> rows, std::span<const LineDefinition> cols,
                        Clock::time_point deadline, Method method) {
  CheckOptions options;
  options.method = method;
  return checkPuzzle(rows, cols, deadline, options);
}

}  // namespace checker
