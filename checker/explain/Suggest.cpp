// The search for picture edits: candidates ruled out cheaply by solutions already known, the
// rest checked by checkPuzzle with a share of the time each.
#include "checker/explain/Suggest.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <type_traits>

#include "checker/explain/Explain.h"

namespace checker::explain {

using nonogram::Cell;
using nonogram::Grid;
using nonogram::Index;
using nonogram::LineDefinition;

bool ranksBefore(const Suggestion& a, const Suggestion& b) {
  const bool aLine = a.verdict == Verdict::Line;
  const bool bLine = b.verdict == Verdict::Line;
  if (aLine != bLine) return aLine;
  if (a.flips.size() != b.flips.size()) return a.flips.size() < b.flips.size();
  const auto graded = [](int level) { return level == 0 ? 6 : level; };
  if (a.level != b.level) return graded(a.level) < graded(b.level);
  if (a.cluesChanged != b.cluesChanged) return a.cluesChanged < b.cluesChanged;
  return a.flips < b.flips;
}

std::size_t numbersChanged(std::span<const std::int32_t> a, std::span<const std::int32_t> b) {
  const std::size_t common = std::min(a.size(), b.size());
  std::size_t changed = std::max(a.size(), b.size()) - common;
  for (std::size_t i = 0; i < common; ++i) changed += a[i] != b[i] ? 1 : 0;
  return changed;
}

std::optional<Grid> pictureOf(const Puzzle& puzzle, const CheckResult& result) {
  if (puzzle.goal && puzzle.goal->rows == puzzle.rows.size() &&
      puzzle.goal->cols == puzzle.cols.size() &&
      std::find(puzzle.goal->cells.begin(), puzzle.goal->cells.end(), Cell::Unknown) ==
          puzzle.goal->cells.end()) {
    return puzzle.goal;
  }
  const bool solved = result.verdict == Verdict::Line || result.verdict == Verdict::Unique ||
                      result.verdict == Verdict::Multiple;
  if (solved && !result.solutions.empty()) return result.solutions.front();
  return std::nullopt;
}

namespace {

// Thrown by the checkpoint of line logic when the time is up.
struct TimeUp {};

// A candidate's share of the time: kCheckTimes times as long as the puzzle's own check took,
// within these bounds and at most a twentieth of what is left when the search starts. An
// edited puzzle is about as hard as the puzzle; one that takes much longer is passed over for
// the many others. Not measured.
constexpr Clock::duration kMinShare = std::chrono::milliseconds(10);
constexpr Clock::duration kMaxShare = std::chrono::seconds(1);
constexpr int kCheckTimes = 4;
constexpr int kSharesInBudget = 20;

// Solutions kept to rule edits out with: the latest, so that checking against them stays cheap.
constexpr std::size_t kMaxAlternatives = 32;

Cell flipped(Cell cell) { return cell == Cell::Black ? Cell::White : Cell::Black; }

// The runs of Black cells of line `line` of `grid`, rows first and then columns.
void runsOf(const Grid& grid, Index line, LineDefinition& runs) {
  runs.clear();
  const bool row = line < grid.rows;
  const Index length = row ? grid.cols : grid.rows;
  const Index start = row ? line * grid.cols : line - grid.rows;
  const Index step = row ? 1 : grid.cols;
  std::int32_t run = 0;
  for (Index i = 0; i < length; ++i) {
    if (grid.cells[start + i * step] == Cell::Black) {
      ++run;
      continue;
    }
    if (run != 0) runs.push_back(run);
    run = 0;
  }
  if (run != 0) runs.push_back(run);
}

// A solution of the clues of the picture with `flips` flipped that is not that picture: with
// any other set of flips G, `grid` with the cells of `flips` xor G flipped solves the clues of
// the picture with G flipped wherever the lines of those cells agree, and rules G out.
struct Alternative {
  Grid grid;
  std::vector<Index> flips;
  std::vector<Index> differs;  // where `grid` differs from the picture with `flips` flipped
};

// What came of trying an edit, and where the clues it gives are still ambiguous: the cells
// where a second solution differs from the edited picture (RuledOut and Multiple).
struct Tried {
  enum Kind { RuledOut, Multiple, Found, Dropped } kind = Dropped;
  std::vector<Index> ambiguity;
};

// The most cells the greedy growth of an edit flips, and the most edits it checks in full at
// each step once it has one to go on from: a second solution may differ from the picture in
// hundreds of cells, and on hard puzzles each check takes long.
constexpr std::size_t kMaxGrowth = 12;
constexpr std::size_t kStepChecks = 8;

// The most cells an edit steered by line logic flips, and the most undecided cells it tries at
// each step (a sample on large grids). Not measured beyond the tournament puzzles.
constexpr std::size_t kMaxSteps = 64;
constexpr std::size_t kStepCandidates = 256;
// The most single flips tried by line logic alone before that (all of a grid up to 32 x 32).
constexpr std::size_t kLineSingles = 1024;

class Searcher {
 public:
  Searcher(const Puzzle& puzzle, const CheckResult& result, Grid picture, std::size_t count,
           Clock::time_point deadline, Clock::duration checkTime)
      : puzzle_(puzzle),
        picture_(std::move(picture)),
        count_(count),
        deadline_(deadline),
        lineOnly_(result.verdict == Verdict::Unique) {
    rows_.resize(picture_.rows);
    cols_.resize(picture_.cols);
    for (Index line = 0; line < picture_.rows + picture_.cols; ++line) {
      runsOf(picture_, line, clue(line));
    }
    const auto& solutions = result.solutions;
    if (result.verdict == Verdict::Multiple && solutions.size() == 2) {
      for (Index cell = 0; cell < picture_.cells.size(); ++cell) {
        if (solutions[0].cells[cell] != solutions[1].cells[cell]) focus_.push_back(cell);
      }
      for (const Grid& solution : solutions) {
        if (solution != picture_ && solves(solution, rows_, cols_)) {
          learn(solution, {});
          ++kept_;
        }
      }
    } else if (lineOnly_ && result.lineGrid.cells.size() == picture_.cells.size()) {
      for (Index cell = 0; cell < picture_.cells.size(); ++cell) {
        if (result.lineGrid.cells[cell] == Cell::Unknown) focus_.push_back(cell);
      }
    }
    share_ = std::clamp(checkTime * kCheckTimes, kMinShare, kMaxShare);
    if (deadline_ != Clock::time_point::max()) {
      share_ = std::max(
          kMinShare,
          std::min(share_, (deadline_ - std::min(Clock::now(), deadline_)) / kSharesInBudget));
    }
  }

  // The edits found, best first, at most `count`.
  std::vector<Suggestion> run() {
    if (rows_ != puzzle_.rows || cols_ != puzzle_.cols) tryEdit({});
    // Single flips near the ambiguity first, then the others (most ruled out at once), pairs
    // of cells where the solutions differ, and then, unless enough are found, edits grown to
    // settle one ambiguity after another and pairs of the cells those showed.
    const auto enough = [&] { return found_.size() >= count_ || timeUp(); };
    const std::vector<Index> singles = singlesOrder();
    // Single flips that line logic alone settles, found without a full check, then an edit
    // steered by line logic; then every single flip checked in full, and so on.
    for (std::size_t i = 0; i < std::min(singles.size(), kLineSingles) && !enough(); ++i) {
      const std::optional<Grid> grid = lineGridAfter({singles[i]});
      if (grid &&
          std::find(grid->cells.begin(), grid->cells.end(), Cell::Unknown) == grid->cells.end()) {
        tryEdit({singles[i]});
      }
    }
    steer(enough);
    for (const Index cell : singles) {
      if (enough()) break;
      tryEdit({cell});
    }
    tryPairs(focus_, enough);
    std::map<std::vector<Index>, Tried> seen;
    std::set<std::vector<Index>> expanded;
    while (!lineOnly_ && !enough() && grow(seen, expanded)) {
    }
    tryPairs(pairPool(), enough);
    return ranked();
  }

 private:
  LineDefinition& clue(Index line) {
    return line < picture_.rows ? rows_[line] : cols_[line - picture_.rows];
  }

  bool timeUp() const {
    return stopRequested.load(std::memory_order_relaxed) || Clock::now() >= deadline_;
  }

  template <class Enough>
  void tryPairs(const std::vector<Index>& pool, Enough enough) {
    for (std::size_t i = 0; i < pool.size(); ++i) {
      for (std::size_t j = i + 1; j < pool.size(); ++j) {
        if (enough()) return;
        tryEdit({std::min(pool[i], pool[j]), std::max(pool[i], pool[j])});
      }
    }
  }

  // An edit steered by line logic alone, cheap beside a full check: from the picture, flip the
  // undecided cell after whose flip line logic leaves the fewest cells undecided, and again,
  // until line logic decides every cell; that edit is then checked like any other (it is line,
  // hence unique). Clues ambiguous in many places need many flips, which pairs and growth by
  // full checks do not reach in time.
  template <class Enough>
  void steer(Enough enough) {
    std::vector<Index> edit;
    std::optional<Grid> grid = lineGridAfter(edit);
    for (std::size_t step = 0; step < kMaxSteps && grid && !enough(); ++step) {
      std::vector<Index> open;
      for (Index cell = 0; cell < grid->cells.size(); ++cell) {
        if (grid->cells[cell] == Cell::Unknown) open.push_back(cell);
      }
      if (open.empty()) {
        tryEdit(edit);
        return;
      }
      // On large grids a sample of the undecided cells, spread over them.
      const std::size_t stride = (open.size() + kStepCandidates - 1) / kStepCandidates;
      std::size_t fewest = open.size() + 1;
      Index best = open.front();
      std::optional<Grid> bestGrid;
      for (std::size_t i = 0; i < open.size() && !timeUp(); i += stride) {
        // A cell flipped already stays flipped: the edit only grows.
        if (std::binary_search(edit.begin(), edit.end(), open[i])) continue;
        std::vector<Index> next = edit;
        next.insert(std::upper_bound(next.begin(), next.end(), open[i]), open[i]);
        std::optional<Grid> after = lineGridAfter(next);
        if (!after) return;
        const auto undecided = static_cast<std::size_t>(
            std::count(after->cells.begin(), after->cells.end(), Cell::Unknown));
        if (undecided < fewest) {
          fewest = undecided;
          best = open[i];
          bestGrid = std::move(after);
        }
      }
      if (!bestGrid) return;
      edit.insert(std::upper_bound(edit.begin(), edit.end(), best), best);
      grid = std::move(bestGrid);
    }
    if (grid &&
        std::find(grid->cells.begin(), grid->cells.end(), Cell::Unknown) == grid->cells.end()) {
      tryEdit(edit);
    }
  }

  // What line logic decides from the clues of the picture edited by `flips` (in increasing
  // order); none once the time is up. The picture is a solution of its own clues, so line logic
  // never fails on them.
  std::optional<Grid> lineGridAfter(const std::vector<Index>& flips) {
    return withEdit(flips, [&] {
      std::optional<Grid> grid;
      std::uint32_t ticks = 0;
      const nonogram::Checkpoint checkpoint = [&] {
        if ((ticks++ & 15U) == 0 && timeUp()) throw TimeUp{};
      };
      try {
        grid = nonogram::solvePuzzle(rows_, cols_, checkpoint);
      } catch (const TimeUp&) {
      } catch (const nonogram::NoSolution&) {
      }
      return grid;
    });
  }

  // What `work` gives with the picture and its clues edited by `flips` (in increasing order);
  // both are as they were again afterwards.
  template <class Work>
  std::invoke_result_t<Work&> withEdit(const std::vector<Index>& flips, Work&& work) {
    const std::vector<Index> lines = linesOf(flips);
    std::vector<LineDefinition> saved;
    saved.reserve(lines.size());
    for (const Index cell : flips) picture_.cells[cell] = flipped(picture_.cells[cell]);
    for (const Index line : lines) {
      saved.push_back(clue(line));
      runsOf(picture_, line, clue(line));
    }
    auto result = work();
    for (const Index cell : flips) picture_.cells[cell] = flipped(picture_.cells[cell]);
    for (std::size_t i = 0; i < lines.size(); ++i) clue(lines[i]) = std::move(saved[i]);
    return result;
  }

  // The focus, then its neighbours, then every other cell.
  std::vector<Index> singlesOrder() const {
    const Index cells = picture_.cells.size();
    std::vector<std::uint8_t> placed(cells, 0);
    std::vector<Index> order;
    order.reserve(cells);
    const auto place = [&](Index cell) {
      if (placed[cell] != 0) return;
      placed[cell] = 1;
      order.push_back(cell);
    };
    for (const Index cell : focus_) place(cell);
    for (const Index cell : focus_) {
      const Index r = cell / picture_.cols;
      const Index c = cell % picture_.cols;
      for (Index nr = r == 0 ? 0 : r - 1; nr <= r + 1 && nr < picture_.rows; ++nr) {
        for (Index nc = c == 0 ? 0 : c - 1; nc <= c + 1 && nc < picture_.cols; ++nc) {
          place(nr * picture_.cols + nc);
        }
      }
    }
    for (Index cell = 0; cell < cells; ++cell) place(cell);
    return order;
  }

  // Edits past pairs, for clues ambiguous in several places: starting from the picture, each
  // step tries flipping each cell where the latest second solution differs from the edit so
  // far, keeps those that make the puzzle unique, and goes on from the first that leaves it
  // ambiguous elsewhere (a new second solution) or else from the first ruled out.
  // Edits already tried are not tried again, nor grown from again, so each run takes another
  // path; false when a run found nothing new.
  bool grow(std::map<std::vector<Index>, Tried>& seen, std::set<std::vector<Index>>& expanded) {
    std::vector<Index> current;
    const Tried start = tryEdit(current);
    std::vector<Index> ambiguity = start.kind == Tried::Dropped ? focus_ : start.ambiguity;
    bool triedAny = false;
    for (std::size_t depth = 0; depth < kMaxGrowth; ++depth) {
      std::optional<std::pair<std::vector<Index>, Tried>> next;
      std::size_t checks = 0;
      for (const Index cell : ambiguity) {
        if (timeUp()) return false;
        if (checks == kStepChecks && next) break;
        std::vector<Index> edit;
        const std::vector<Index> one{cell};
        std::set_symmetric_difference(current.begin(), current.end(), one.begin(), one.end(),
                                      std::back_inserter(edit));
        const auto known = seen.find(edit);
        Tried tried;
        if (known != seen.end()) {
          tried = known->second;
        } else {
          triedAny = true;
          tried = tryEdit(edit);
          seen.emplace(edit, tried);
          if (tried.kind != Tried::RuledOut) ++checks;
          if (tried.kind == Tried::Found) {
            shrink(edit);
            if (found_.size() >= count_) return false;
          }
        }
        if (tried.kind != Tried::Multiple && tried.kind != Tried::RuledOut) continue;
        if (expanded.count(edit) != 0) continue;
        // A new second solution shows that the edit settles every ambiguity known, while one
        // already known rules it out: the former go first, the least ambiguous first.
        const bool better =
            !next || (tried.kind == Tried::Multiple && next->second.kind == Tried::RuledOut) ||
            (tried.kind == next->second.kind &&
             tried.ambiguity.size() < next->second.ambiguity.size());
        if (better) next.emplace(std::move(edit), std::move(tried));
      }
      if (!next) break;
      triedAny = true;
      expanded.insert(next->first);
      current = std::move(next->first);
      ambiguity = std::move(next->second.ambiguity);
    }
    return triedAny;
  }

  // Greedy growth flips more cells than needed: each flip of a found edit is taken back in
  // turn, and an edit with one flip fewer that still makes the puzzle unique is kept too.
  void shrink(const std::vector<Index>& edit) {
    if (edit.size() <= 1) return;
    std::vector<Index> smaller = edit;
    for (std::size_t i = 0; i < smaller.size() && smaller.size() > 1 && !timeUp();) {
      std::vector<Index> without = smaller;
      without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
      if (tryEdit(without).kind == Tried::Found) {
        smaller = std::move(without);
      } else {
        ++i;
      }
    }
  }

  // The cells pairs are made of: the focus, then where the other solutions seen differ from
  // their pictures. Single flips that leave two solutions show where else the clues are
  // ambiguous, and a pair must settle each ambiguity it meets.
  std::vector<Index> pairPool() const {
    std::vector<std::uint8_t> placed(picture_.cells.size(), 0);
    std::vector<Index> pool;
    for (const Index cell : focus_) {
      placed[cell] = 1;
      pool.push_back(cell);
    }
    for (const Alternative& alternative : alternatives_) {
      for (Index cell = 0; cell < picture_.cells.size(); ++cell) {
        const bool flippedHere =
            std::binary_search(alternative.flips.begin(), alternative.flips.end(), cell);
        const bool differs = (alternative.grid.cells[cell] != picture_.cells[cell]) != flippedHere;
        if (differs && placed[cell] == 0) {
          placed[cell] = 1;
          pool.push_back(cell);
        }
      }
    }
    return pool;
  }

  // The rows and columns of `cells`, rows first, each once.
  std::vector<Index> linesOf(std::span<const Index> cells) const {
    std::vector<Index> lines;
    for (const Index cell : cells) {
      lines.push_back(cell / picture_.cols);
      lines.push_back(picture_.rows + cell % picture_.cols);
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
  }

  // Whether a solution already known solves the edited clues too (the picture and clues hold
  // the edit `flips`).
  const Alternative* ruledOut(const std::vector<Index>& flips) {
    std::vector<Index> difference;
    for (Alternative& alternative : alternatives_) {
      difference.clear();
      std::set_symmetric_difference(alternative.flips.begin(), alternative.flips.end(),
                                    flips.begin(), flips.end(), std::back_inserter(difference));
      for (const Index cell : difference) {
        alternative.grid.cells[cell] = flipped(alternative.grid.cells[cell]);
      }
      bool solvesToo = true;
      for (const Index line : linesOf(difference)) {
        runsOf(alternative.grid, line, runs_);
        if (runs_ != clue(line)) {
          solvesToo = false;
          break;
        }
      }
      for (const Index cell : difference) {
        alternative.grid.cells[cell] = flipped(alternative.grid.cells[cell]);
      }
      if (solvesToo) return &alternative;
    }
    return nullptr;
  }

  // Keeps `solution`, a solution of the clues of the picture as edited now by `flips`.
  void learn(const Grid& solution, const std::vector<Index>& flips) {
    Alternative alternative{solution, flips, {}};
    for (Index cell = 0; cell < picture_.cells.size(); ++cell) {
      if (solution.cells[cell] != picture_.cells[cell]) alternative.differs.push_back(cell);
    }
    // Those of the puzzle itself stay: they alone rule out most single flips at once.
    if (alternatives_.size() == kMaxAlternatives) {
      alternatives_.erase(alternatives_.begin() + static_cast<std::ptrdiff_t>(kept_));
    }
    alternatives_.push_back(std::move(alternative));
  }

  // Checks the edit `flips` (in increasing order) and keeps it when it makes the puzzle
  // unique (line when it is unique already).
  Tried tryEdit(const std::vector<Index>& flips) {
    // The phases meet the same edits now and then; one found is kept once.
    for (const Suggestion& suggestion : found_) {
      if (suggestion.flips == flips) return {Tried::Found, {}};
    }
    return withEdit(flips, [&]() -> Tried {
      if (const Alternative* known = ruledOut(flips)) return {Tried::RuledOut, known->differs};
      return check(flips);
    });
  }

  // Whether line logic alone decides every cell of the edited clues.
  bool lineLogicSolves() const {
    std::uint32_t ticks = 0;
    const nonogram::Checkpoint checkpoint = [&] {
      if ((ticks++ & 15U) == 0 && timeUp()) throw TimeUp{};
    };
    try {
      const Grid grid = nonogram::solvePuzzle(rows_, cols_, checkpoint);
      return std::find(grid.cells.begin(), grid.cells.end(), Cell::Unknown) == grid.cells.end();
    } catch (const TimeUp&) {
    } catch (const nonogram::NoSolution&) {
    }
    return false;
  }

  Tried check(const std::vector<Index>& flips) {
    // Most edits of a unique puzzle leave line logic stalled: no search for them.
    if (lineOnly_ && !lineLogicSolves()) return {};
    const Clock::time_point now = Clock::now();
    const Clock::time_point candidateDeadline = deadline_ - now > share_ ? now + share_ : deadline_;
    CheckResult result = checkPuzzle(rows_, cols_, candidateDeadline);
    if (result.verdict == Verdict::Multiple) {
      for (const Grid& solution : result.solutions) {
        if (solution == picture_) continue;
        learn(solution, flips);
        return {Tried::Multiple, alternatives_.back().differs};
      }
      return {};
    }
    const bool wanted =
        result.verdict == Verdict::Line || (result.verdict == Verdict::Unique && !lineOnly_);
    if (!wanted || result.solutions.size() != 1 || result.solutions[0] != picture_) return {};
    Suggestion suggestion;
    suggestion.flips = flips;
    suggestion.verdict = result.verdict;
    for (Index r = 0; r < picture_.rows; ++r) {
      suggestion.cluesChanged += numbersChanged(puzzle_.rows[r], rows_[r]);
    }
    for (Index c = 0; c < picture_.cols; ++c) {
      suggestion.cluesChanged += numbersChanged(puzzle_.cols[c], cols_[c]);
    }
    Puzzle edited;
    edited.rows = rows_;
    edited.cols = cols_;
    suggestion.level = explainPuzzle(edited, result, {}, deadline_).level;
    if (suggestion.verdict == Verdict::Line) ++lineFound_;
    found_.push_back(std::move(suggestion));
    return {Tried::Found, {}};
  }

  std::vector<Suggestion> ranked() {
    std::sort(found_.begin(), found_.end(), ranksBefore);
    if (found_.size() > count_) found_.resize(count_);
    return std::move(found_);
  }

  const Puzzle& puzzle_;
  Grid picture_;  // with the edit being checked
  std::size_t count_;
  Clock::time_point deadline_;
  bool lineOnly_;
  Clock::duration share_{};
  std::vector<LineDefinition> rows_;  // the clues of picture_
  std::vector<LineDefinition> cols_;
  std::vector<Index> focus_;
  std::vector<Alternative> alternatives_;
  std::vector<Suggestion> found_;
  std::size_t lineFound_ = 0;
  std::size_t kept_ = 0;  // alternatives of the puzzle itself, first in alternatives_
  LineDefinition runs_;   // scratch
};

}  // namespace

std::optional<std::vector<Suggestion>> suggestEdits(const Puzzle& puzzle, const CheckResult& result,
                                                    std::size_t count, Clock::time_point deadline,
                                                    Clock::duration checkTime) {
  if (result.verdict == Verdict::Line || result.verdict == Verdict::Timeout) return std::nullopt;
  std::optional<Grid> picture = pictureOf(puzzle, result);
  if (!picture) return std::nullopt;
  return Searcher(puzzle, result, std::move(*picture), count, deadline, checkTime).run();
}

}  // namespace checker::explain
