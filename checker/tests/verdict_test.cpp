// The verdicts against brute force over all grids of small random puzzles, and the properties
// every verdict must have on bigger ones.
#include "checker/search/Verdict.h"

#include <gtest/gtest.h>

#include <random>

#include "checker/search/LineCache.h"
#include "checker/search/SatSearch.h"
#include "checker/tests/RandomPuzzle.h"
#include "reference/Enumeration.h"

namespace {

using checker::Verdict;
using nonogram::Cell;
using nonogram::Grid;
using nonogram::LineDefinition;

const auto kNoLimit = checker::Clock::now() + std::chrono::hours(1);

using Puzzle = checker::Puzzle;
using checker::testing::between;
using checker::testing::cluesOf;

Grid randomPicture(std::mt19937& random, std::size_t rows, std::size_t cols) {
  return checker::testing::randomPicture(random, rows, cols, 20, 80);
}

// Clues made up line by line, most of them matching no picture.
std::vector<LineDefinition> randomClues(std::mt19937& random, std::size_t lines,
                                        std::size_t length) {
  std::vector<LineDefinition> clues(lines);
  for (LineDefinition& clue : clues) {
    std::size_t room = length;
    while (room > 0 && between(random, 0, 2) != 0) {
      const std::size_t run = between(random, 1, room);
      clue.push_back(static_cast<std::int32_t>(run));
      room = run + 1 >= room ? 0 : room - run - 1;
    }
  }
  return clues;
}

// Every solution, up to `limit`, found row by row from each row's matching patterns, with a
// column's prefix checked against its clue as rows are added: slow and plain.
std::vector<Grid> bruteForce(const Puzzle& puzzle, std::size_t limit) {
  const std::size_t rows = puzzle.rows.size();
  const std::size_t cols = puzzle.cols.size();
  std::vector<std::vector<nonogram::Line>> patterns(rows);
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::uint32_t bits = 0; bits < (1U << cols); ++bits) {
      nonogram::Line line(cols);
      for (std::size_t c = 0; c < cols; ++c) line[c] = (bits >> c & 1) ? Cell::Black : Cell::White;
      if (reference::blackRuns(line) == puzzle.rows[r]) patterns[r].push_back(line);
    }
  }
  // Whether the first `depth` cells of a column can still grow into its clue.
  const auto prefixFits = [](const nonogram::Line& prefix, const LineDefinition& clue) {
    const LineDefinition runs = reference::blackRuns(prefix);
    if (runs.size() > clue.size()) return false;
    const bool open = !prefix.empty() && prefix.back() == Cell::Black;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const bool last = i + 1 == runs.size();
      if (last && open ? runs[i] > clue[i] : runs[i] != clue[i]) return false;
    }
    return true;
  };
  std::vector<Grid> solutions;
  std::vector<std::size_t> choice(rows, 0);
  Grid grid(rows, cols);
  std::size_t depth = 0;
  // Iterative over rows: choice[depth] is the next pattern to try at that row.
  while (true) {
    if (depth == rows) {
      if (cluesOf(grid).cols == puzzle.cols) solutions.push_back(grid);
      if (solutions.size() >= limit || depth == 0) break;
      --depth;
      continue;
    }
    if (choice[depth] == patterns[depth].size()) {
      choice[depth] = 0;
      if (depth == 0) break;
      --depth;
      continue;
    }
    const nonogram::Line& line = patterns[depth][choice[depth]++];
    std::copy(line.begin(), line.end(), grid.row(depth).begin());
    bool fits = true;
    for (std::size_t c = 0; c < cols && fits; ++c) {
      nonogram::Line prefix(depth + 1);
      for (std::size_t r = 0; r <= depth; ++r) prefix[r] = grid.at(r, c);
      fits = prefixFits(prefix, puzzle.cols[c]);
    }
    if (fits) ++depth;
  }
  return solutions;
}

using checker::testing::describe;

// The ways a verdict is reached. Sat without CaDiCaL is Both, and so is Best on one thread.
// With two threads Best runs the SAT search beside the other two; with one side held (stopped
// from the start) the other must give the verdict, so that each side is seen to end a check
// and stop the other. Without CaDiCaL the two-thread ways are Both.
struct Way {
  const char* name;
  checker::CheckOptions options;
};

const Way kWays[] = {
    {"best", {checker::Method::Best}},
    {"both", {checker::Method::Both}},
    {"probing", {checker::Method::Probing}},
    {"learning", {checker::Method::Learning}},
    {"sat", {checker::Method::Sat}},
    {"two threads", {checker::Method::Best, 2}},
    {"two threads, the SAT search held", {checker::Method::Best, 2, checker::Side::Sat}},
    {"two threads, the other two held", {checker::Method::Best, 2, checker::Side::Others}},
};

TEST(CheckerVerdict, VerdictsAgreeWithBruteForceOnSmallPuzzles) {
  std::mt19937 random(20261215);
  std::vector<int> seen(6, 0);
  for (int round = 0; round < 3000; ++round) {
    const std::size_t rows = between(random, 1, 6);
    const std::size_t cols = between(random, 1, 6);
    Puzzle puzzle;
    if (round % 3 != 2) {
      puzzle = cluesOf(randomPicture(random, rows, cols));
    } else {
      puzzle.rows = randomClues(random, rows, cols);
      puzzle.cols = randomClues(random, cols, rows);
    }
    SCOPED_TRACE(describe(puzzle));
    const std::vector<Grid> all = bruteForce(puzzle, 1000);
    for (const Way& way : kWays) {
      SCOPED_TRACE(way.name);
      const checker::CheckResult result =
          checker::checkPuzzle(puzzle.rows, puzzle.cols, kNoLimit, way.options);
      ++seen[static_cast<std::size_t>(result.verdict)];

      // Line logic as the console program does it.
      std::optional<Grid> console;
      try {
        console = nonogram::solvePuzzle(puzzle.rows, puzzle.cols);
      } catch (const nonogram::NoSolution&) {
      }
      if (!console) {
        EXPECT_EQ(result.verdict, Verdict::Contradiction);
        EXPECT_TRUE(all.empty());
        continue;
      }
      EXPECT_EQ(result.lineGrid, *console);
      const bool complete = std::find(console->cells.begin(), console->cells.end(),
                                      Cell::Unknown) == console->cells.end();
      if (complete) {
        EXPECT_EQ(result.verdict, Verdict::Line);
        ASSERT_EQ(all.size(), 1U);
        ASSERT_EQ(result.solutions.size(), 1U);
        EXPECT_EQ(result.solutions[0], all[0]);
      } else if (all.empty()) {
        EXPECT_EQ(result.verdict, Verdict::None);
        EXPECT_TRUE(result.solutions.empty());
      } else if (all.size() == 1) {
        EXPECT_EQ(result.verdict, Verdict::Unique);
        ASSERT_EQ(result.solutions.size(), 1U);
        EXPECT_EQ(result.solutions[0], all[0]);
      } else {
        EXPECT_EQ(result.verdict, Verdict::Multiple);
        ASSERT_EQ(result.solutions.size(), 2U);
        EXPECT_NE(result.solutions[0], result.solutions[1]);
        for (const Grid& solution : result.solutions) {
          EXPECT_TRUE(checker::solves(solution, puzzle.rows, puzzle.cols));
          EXPECT_NE(std::find(all.begin(), all.end(), solution), all.end());
        }
      }
    }
  }
  // Random clues seldom make a puzzle without solution that line logic cannot see through; this
  // is one: two rows of one filled cell, three columns of one.
  const std::vector<LineDefinition> twoRows{{1}, {1}};
  const std::vector<LineDefinition> threeColumns{{1}, {1}, {1}};
  for (const Way& way : kWays) {
    const checker::CheckResult none =
        checker::checkPuzzle(twoRows, threeColumns, kNoLimit, way.options);
    EXPECT_EQ(none.verdict, Verdict::None) << way.name;
    EXPECT_TRUE(none.solutions.empty());
    ++seen[static_cast<std::size_t>(none.verdict)];
  }
  // Every verdict but the timeout is reached.
  for (std::size_t v = 0; v < 5; ++v) {
    EXPECT_GT(seen[v], 0) << checker::verdictName(static_cast<Verdict>(v));
  }
}

// Grids wider than the cache's 64 cells take the plain path; a picture's own clues can have no
// verdict but line, unique (the picture) or multiple (two real solutions).
TEST(CheckerVerdict, PicturesOfWideAndTallGridsHaveTheirPictureAsSolution) {
  std::mt19937 random(7);
  const std::pair<std::size_t, std::size_t> shapes[] = {{3, 70}, {70, 3}, {4, 66}, {12, 12}};
  for (const auto& [rows, cols] : shapes) {
    for (int round = 0; round < 5; ++round) {
      const Grid picture = randomPicture(random, rows, cols);
      const Puzzle puzzle = cluesOf(picture);
      SCOPED_TRACE(describe(puzzle));
      const checker::CheckResult result = checker::checkPuzzle(puzzle.rows, puzzle.cols, kNoLimit);
      switch (result.verdict) {
        case Verdict::Line:
        case Verdict::Unique:
          ASSERT_EQ(result.solutions.size(), 1U);
          EXPECT_EQ(result.solutions[0], picture);
          break;
        case Verdict::Multiple:
          ASSERT_EQ(result.solutions.size(), 2U);
          EXPECT_NE(result.solutions[0], result.solutions[1]);
          EXPECT_TRUE(checker::solves(result.solutions[0], puzzle.rows, puzzle.cols));
          EXPECT_TRUE(checker::solves(result.solutions[1], puzzle.rows, puzzle.cols));
          break;
        default:
          ADD_FAILURE() << checker::verdictName(result.verdict);
      }
    }
  }
}

// Past brute force's reach the two searches check each other: the same verdict, and every
// solution real. Pictures with a share of Black cells far from half have many solutions; those
// near half few, often one.
TEST(CheckerVerdict, ProbingAndLearningAgreeOnBiggerPuzzles) {
  std::mt19937 random(1215);
  std::vector<int> seen(6, 0);
  for (int round = 0; round < 150; ++round) {
    const std::size_t side = between(random, 7, 14);
    const Puzzle puzzle = cluesOf(randomPicture(random, side, between(random, 7, 14)));
    SCOPED_TRACE(describe(puzzle));
    const auto probing =
        checker::checkPuzzle(puzzle.rows, puzzle.cols, kNoLimit, checker::Method::Probing);
    ++seen[static_cast<std::size_t>(probing.verdict)];
    for (const Way& way : kWays) {
      const auto result = checker::checkPuzzle(puzzle.rows, puzzle.cols, kNoLimit, way.options);
      EXPECT_EQ(result.verdict, probing.verdict) << way.name;
      if (result.verdict == Verdict::Unique) {
        EXPECT_EQ(result.solutions, probing.solutions);
      }
      if (result.verdict == Verdict::Multiple) {
        ASSERT_EQ(result.solutions.size(), 2U);
        EXPECT_NE(result.solutions[0], result.solutions[1]);
      }
      for (const Grid& solution : result.solutions) {
        EXPECT_TRUE(checker::solves(solution, puzzle.rows, puzzle.cols));
      }
    }
  }
  EXPECT_GT(seen[static_cast<std::size_t>(Verdict::Unique)], 0);
  EXPECT_GT(seen[static_cast<std::size_t>(Verdict::Multiple)], 0);
}

// The SAT search stopped at the end of each slice and run again, and told of a solution found
// elsewhere, ends as the probing search does.
TEST(CheckerVerdict, SatSearchGoesOnAfterSlicesAndTakesSolutionsFromElsewhere) {
  if (!checker::search::satAvailable()) GTEST_SKIP() << "built without CaDiCaL";
  std::mt19937 random(1218);
  for (int round = 0; round < 80; ++round) {
    const std::size_t side = between(random, 5, 13);
    const Puzzle puzzle = cluesOf(randomPicture(random, side, between(random, 5, 13)));
    SCOPED_TRACE(describe(puzzle));
    const auto probing =
        checker::checkPuzzle(puzzle.rows, puzzle.cols, kNoLimit, checker::Method::Probing);
    if (probing.verdict == Verdict::Line) continue;
    ASSERT_TRUE(probing.verdict == Verdict::Unique || probing.verdict == Verdict::Multiple);
    for (const bool told : {false, true}) {
      SCOPED_TRACE(told ? "told the first solution" : "alone");
      checker::search::LineCache cache;
      const checker::search::SearchStart start{puzzle.rows, puzzle.cols, probing.lineGrid, kNoLimit,
                                               cache};
      checker::search::SatSearch sat(start);
      ASSERT_TRUE(sat.fits());
      if (told) sat.addSolution(probing.solutions.front());
      checker::search::RunStatus status = checker::search::RunStatus::SliceEnd;
      // Slices that end at once: each run makes at least the solver's first check.
      for (int slice = 0; slice < 200 && status == checker::search::RunStatus::SliceEnd; ++slice) {
        status = sat.run(checker::Clock::now());
      }
      if (status == checker::search::RunStatus::SliceEnd) status = sat.run(kNoLimit);
      if (probing.verdict == Verdict::Unique) {
        EXPECT_EQ(status, checker::search::RunStatus::Finished);
        EXPECT_EQ(sat.solutions, probing.solutions);
      } else {
        EXPECT_EQ(status, checker::search::RunStatus::SecondSolution);
        ASSERT_EQ(sat.solutions.size(), 2U);
        EXPECT_NE(sat.solutions[0], sat.solutions[1]);
        if (told) {
          EXPECT_EQ(sat.solutions[0], probing.solutions.front());
        }
        for (const Grid& solution : sat.solutions) {
          EXPECT_TRUE(checker::solves(solution, puzzle.rows, puzzle.cols));
        }
      }
    }
  }
}

TEST(CheckerVerdict, APassedDeadlineGivesTimeout) {
  // Every row and column holds one Black cell: 8! solutions, none found by line logic.
  const std::vector<LineDefinition> ones(8, LineDefinition{1});
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    const auto result = checker::checkPuzzle(ones, ones, checker::Clock::now(), way.options);
    EXPECT_EQ(result.verdict, Verdict::Timeout);
    EXPECT_TRUE(result.solutions.empty());
    EXPECT_EQ(checker::checkPuzzle(ones, ones, kNoLimit, way.options).verdict, Verdict::Multiple);
  }
}

TEST(CheckerVerdict, SolvesChecksEveryLine) {
  Puzzle puzzle;
  puzzle.rows = {{1}, {1}};
  puzzle.cols = {{1}, {1}};
  Grid grid(2, 2, Cell::White);
  EXPECT_FALSE(checker::solves(grid, puzzle.rows, puzzle.cols));
  grid.cells = {Cell::Black, Cell::White, Cell::White, Cell::Black};
  EXPECT_TRUE(checker::solves(grid, puzzle.rows, puzzle.cols));
  grid.cells[3] = Cell::Unknown;
  EXPECT_FALSE(checker::solves(grid, puzzle.rows, puzzle.cols));
  EXPECT_FALSE(checker::solves(Grid(2, 3, Cell::White), puzzle.rows, puzzle.cols));
}

}  // namespace
