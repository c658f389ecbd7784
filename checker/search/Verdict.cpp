// The verdict driver: line logic from the empty grid, then the two searches taking turns until
// one of them ends.
#include "checker/search/Verdict.h"

#include <algorithm>
#include <optional>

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
// every 25th), and joining their turns after 0.2 s made 7 of 8 puzzles of 2-4 s about 1.6 times
// slower in paired runs. So it joins only puzzles the other two have not settled in kSatStart.
// From then on the two sides take turns of equal length, kSatStart at first and doubled after
// each pair of turns: the SAT solver loses what it had in hand at each interruption, which cost
// most of its work in turns as short as the other two's (#510: 6.5 s alone, 28.5 s in such
// turns), while doubling keeps each side within about twice the time it needs alone.
constexpr auto kSatStart = std::chrono::seconds(4);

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
                        Clock::time_point deadline, Method method) {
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
  search::LineCache cache;
  const search::SearchStart start{rows, cols, result.lineGrid, deadline, cache};
  const bool satWanted =
      (method == Method::Best || method == Method::Sat) && search::satAvailable();
  std::optional<search::SatSearch> sat;
  if (method == Method::Sat && satWanted) {
    sat.emplace(start);
    if (!sat->fits()) sat.reset();
  }
  std::optional<search::ProbingSearch> probing;
  std::optional<search::LearningSearch> learning;
  if (!sat) {
    probing.emplace(start);
    if (probing->masks() && method != Method::Probing) learning.emplace(start);
    if (learning && method == Method::Learning) probing.reset();
  }
  const int searches = (probing ? 1 : 0) + (learning ? 1 : 0) + (sat ? 1 : 0);
  // Each search goes on from the first solution that any has found; whichever ends first gives
  // the verdict. The learning search is the faster on most hard puzzles, the probing search on
  // some, and on most puzzles either ends before the SAT solver would have started, which
  // joins their turns only after kSatStart. `solutions` are those of the search that ended.
  std::vector<Grid> two;
  std::vector<Grid>* solutions = nullptr;
  RunStatus status = RunStatus::Finished;
  // Hands the first solution known to every search; false (and `two` filled) when two
  // searches know different ones.
  const auto share = [&] {
    const Grid* first = nullptr;
    for (const std::vector<Grid>* known :
         {probing ? &probing->solutions : nullptr, learning ? &learning->solutions : nullptr,
          sat ? &sat->solutions : nullptr}) {
      if (known == nullptr || known->empty()) continue;
      if (first == nullptr) {
        first = &known->front();
      } else if (known->front() != *first) {
        two = {*first, known->front()};
        return false;
      }
    }
    if (first == nullptr) return true;
    const Grid copy = *first;
    if (probing) probing->addSolution(copy);
    if (learning) learning->addSolution(copy);
    if (sat) sat->addSolution(copy);
    return true;
  };
  const Clock::time_point searchStart = Clock::now();
  bool satTried = sat.has_value();
  // Once the SAT search has joined, the length of each side's next turn.
  Clock::duration turn = kSatStart;
  bool ended = false;
  while (!ended) {
    // One turn of each of the other two; once the SAT search has joined, as many as fit in
    // `turn`.
    const Clock::time_point othersEnd = Clock::now() + (sat ? turn : Clock::duration{});
    do {
      const Clock::time_point turnStart = Clock::now();
      if (probing) {
        solutions = &probing->solutions;
        status = searches == 1 ? probing->run() : probing->runRound();
        if (status != RunStatus::SliceEnd || !share()) {
          ended = true;
          break;
        }
      }
      if (learning) {
        solutions = &learning->solutions;
        status = learning->run(
            searches == 1 ? deadline : Clock::now() + kLearningShare * (Clock::now() - turnStart));
        if (status != RunStatus::SliceEnd || !share()) {
          ended = true;
          break;
        }
      }
    } while ((probing || learning) && Clock::now() < othersEnd);
    if (ended) break;
    if (sat) turn *= 2;
    if (!satTried && satWanted && Clock::now() - searchStart >= kSatStart) {
      satTried = true;
      sat.emplace(start);
      if (!sat->fits()) {
        sat.reset();
      } else if (!share()) {
        break;
      }
    }
    if (sat) {
      solutions = &sat->solutions;
      status = sat->run(!probing && !learning ? deadline : Clock::now() + turn);
      if (status != RunStatus::SliceEnd || !share()) ended = true;
    }
  }
  if (!two.empty()) {
    status = RunStatus::SecondSolution;
    solutions = &two;
  }
  switch (status) {
    case RunStatus::Finished:
    case RunStatus::SliceEnd:  // not left by the loop above
      result.verdict = solutions->empty() ? Verdict::None : Verdict::Unique;
      break;
    case RunStatus::SecondSolution:
      result.verdict = Verdict::Multiple;
      break;
    case RunStatus::TimeUp:
      result.verdict = Verdict::Timeout;
      break;
  }
  result.solutions = std::move(*solutions);
  if (result.verdict == Verdict::Timeout) result.solutions.clear();
  result.nodes =
      (probing ? probing->nodes : 0) + (learning ? learning->nodes : 0) + (sat ? sat->nodes : 0);
  result.probes = probing ? probing->probes : 0;
  return result;
}

}  // namespace checker
