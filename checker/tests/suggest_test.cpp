// The suggested picture edits re-checked by brute force on many small random puzzles, their
// ranking, and the measures the ranking uses.
#include "checker/explain/Suggest.h"

#include <gtest/gtest.h>

#include <random>

#include "checker/tests/RandomPuzzle.h"
#include "reference/Solvers.h"

namespace {

using checker::Verdict;
using checker::explain::Suggestion;
using nonogram::Cell;
using nonogram::Grid;
using nonogram::LineDefinition;

const auto kNoLimit = checker::Clock::now() + std::chrono::hours(1);

checker::Puzzle puzzleOf(const Grid& picture) { return checker::testing::cluesOf(picture); }

using checker::testing::between;

Grid randomPicture(std::mt19937& random, std::size_t rows, std::size_t cols) {
  return checker::testing::randomPicture(random, rows, cols, 30, 70);
}

using checker::testing::describe;

std::string describe(const Suggestion& suggestion) {
  std::string text = "flips";
  for (const nonogram::Index cell : suggestion.flips) text.append(" ").append(std::to_string(cell));
  return text.append(" -> ")
      .append(checker::verdictName(suggestion.verdict))
      .append(", level ")
      .append(std::to_string(suggestion.level));
}

// Every suggestion, applied to the picture, gives clues with exactly one solution (by brute
// force), that picture; line ones are solved by line logic alone, and only those are offered
// for a puzzle that is unique already. The list is ranked, and the clue numbers changed are
// counted right.
void expectSound(const checker::Puzzle& puzzle, const checker::CheckResult& result,
                 const std::vector<Suggestion>& suggestions, std::size_t count) {
  const std::optional<Grid> picture = checker::explain::pictureOf(puzzle, result);
  ASSERT_TRUE(picture);
  EXPECT_LE(suggestions.size(), count);
  for (std::size_t i = 0; i < suggestions.size(); ++i) {
    const Suggestion& suggestion = suggestions[i];
    SCOPED_TRACE(describe(suggestion));
    if (i != 0) {
      EXPECT_FALSE(checker::explain::ranksBefore(suggestion, suggestions[i - 1]));
    }
    EXPECT_TRUE(std::is_sorted(suggestion.flips.begin(), suggestion.flips.end()));
    EXPECT_EQ(std::adjacent_find(suggestion.flips.begin(), suggestion.flips.end()),
              suggestion.flips.end());
    Grid edited = *picture;
    for (const nonogram::Index cell : suggestion.flips) {
      ASSERT_LT(cell, edited.cells.size());
      edited.cells[cell] = edited.cells[cell] == Cell::Black ? Cell::White : Cell::Black;
    }
    const checker::Puzzle clues = puzzleOf(edited);
    const std::vector<Grid> all = reference::allSolutions(clues.rows, clues.cols);
    ASSERT_EQ(all.size(), 1U);
    EXPECT_EQ(all[0], edited);
    const Grid line = nonogram::solvePuzzle(clues.rows, clues.cols);
    EXPECT_EQ(suggestion.verdict == Verdict::Line, line == edited);
    EXPECT_TRUE(suggestion.verdict == Verdict::Line || suggestion.verdict == Verdict::Unique);
    if (result.verdict == Verdict::Unique) {
      EXPECT_EQ(suggestion.verdict, Verdict::Line);
    }
    std::size_t changed = 0;
    for (std::size_t r = 0; r < clues.rows.size(); ++r) {
      changed += checker::explain::numbersChanged(puzzle.rows[r], clues.rows[r]);
    }
    for (std::size_t c = 0; c < clues.cols.size(); ++c) {
      changed += checker::explain::numbersChanged(puzzle.cols[c], clues.cols[c]);
    }
    EXPECT_EQ(suggestion.cluesChanged, changed);
    // Graded without a time limit: line logic alone is level 1 or 2, a probe or more 3 to 5.
    if (suggestion.verdict == Verdict::Line) {
      EXPECT_TRUE(suggestion.level == 1 || suggestion.level == 2) << suggestion.level;
    } else {
      EXPECT_TRUE(suggestion.level >= 3 && suggestion.level <= 5) << suggestion.level;
    }
  }
}

TEST(CheckerSuggest, EditsOfSmallPuzzlesAreUniqueByBruteForce) {
  std::mt19937 random(20261218);
  std::size_t multipleWithEdits = 0;
  std::size_t uniqueWithEdits = 0;
  for (int round = 0; round < 1500; ++round) {
    const Grid picture = randomPicture(random, between(random, 2, 6), between(random, 2, 6));
    const checker::Puzzle puzzle = puzzleOf(picture);
    SCOPED_TRACE(describe(puzzle));
    const checker::CheckResult result = checker::checkPuzzle(puzzle.rows, puzzle.cols, kNoLimit);
    const std::size_t count = between(random, 1, 6);
    const auto suggestions =
        checker::explain::suggestEdits(puzzle, result, count, kNoLimit, std::chrono::seconds(0));
    if (result.verdict == Verdict::Line) {
      EXPECT_FALSE(suggestions);
      continue;
    }
    ASSERT_TRUE(suggestions);
    expectSound(puzzle, result, *suggestions, count);
    if (suggestions->empty()) continue;
    ++(result.verdict == Verdict::Multiple ? multipleWithEdits : uniqueWithEdits);
    // Fewer flips cannot do: a single flip makes a line edit whenever one exists. The edits are
    // of the first solution the check found, which need not be the random picture.
    if (suggestions->front().flips.size() > 1 && suggestions->front().verdict == Verdict::Line) {
      const Grid& edits = result.solutions.front();
      for (nonogram::Index cell = 0; cell < edits.cells.size(); ++cell) {
        Grid edited = edits;
        edited.cells[cell] = edited.cells[cell] == Cell::Black ? Cell::White : Cell::Black;
        const checker::Puzzle clues = puzzleOf(edited);
        EXPECT_NE(nonogram::solvePuzzle(clues.rows, clues.cols), edited) << "cell " << cell;
      }
    }
  }
  // The table is a test only if it holds both kinds.
  EXPECT_GT(multipleWithEdits, 50U);
  EXPECT_GT(uniqueWithEdits, 5U);
}

// A puzzle with no solution whose file has its goal picture: the edits start from the goal, the
// goal's own clues (no flip) first when they make it unique.
TEST(CheckerSuggest, EditsOfAGoalWhoseCluesAreNotThePuzzles) {
  std::mt19937 random(7);
  std::size_t ownClues = 0;
  for (int round = 0; round < 200; ++round) {
    const Grid goal = randomPicture(random, between(random, 2, 5), between(random, 2, 5));
    checker::Puzzle puzzle = puzzleOf(goal);
    puzzle.rows[0].push_back(9);  // no row of 5 cells has room for it
    puzzle.goal = goal;
    SCOPED_TRACE(describe(puzzle));
    const checker::CheckResult result = checker::checkPuzzle(puzzle.rows, puzzle.cols, kNoLimit);
    ASSERT_TRUE(result.verdict == Verdict::Contradiction || result.verdict == Verdict::None);
    const auto suggestions =
        checker::explain::suggestEdits(puzzle, result, 3, kNoLimit, std::chrono::seconds(0));
    ASSERT_TRUE(suggestions);
    expectSound(puzzle, result, *suggestions, 3);
    const checker::Puzzle own = puzzleOf(goal);
    if (reference::allSolutions(own.rows, own.cols).size() == 1) {
      ASSERT_FALSE(suggestions->empty());
      const Grid line = nonogram::solvePuzzle(own.rows, own.cols);
      if (line == goal) {
        EXPECT_TRUE(suggestions->front().flips.empty());
        ++ownClues;
      }
    }
  }
  EXPECT_GT(ownClues, 20U);
}

TEST(CheckerSuggest, NoEditsWithoutAPicture) {
  checker::Puzzle puzzle;
  puzzle.rows = {{1}, {3}};  // no row of 2 cells holds a run of 3
  puzzle.cols = {{1}, {1}};
  const checker::CheckResult result = checker::checkPuzzle(puzzle.rows, puzzle.cols, kNoLimit);
  EXPECT_FALSE(
      checker::explain::suggestEdits(puzzle, result, 5, kNoLimit, std::chrono::seconds(0)));
}

TEST(CheckerSuggest, CluesNumbersChanged) {
  const struct {
    LineDefinition a;
    LineDefinition b;
    std::size_t changed;
  } cases[] = {
      {{1, 2}, {1, 3}, 1}, {{2}, {1, 1}, 2}, {{}, {3}, 1},
      {{1, 1}, {1, 1}, 0}, {{}, {}, 0},      {{4, 1, 1}, {1, 1}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.a) + " " + ::testing::PrintToString(c.b));
    EXPECT_EQ(checker::explain::numbersChanged(c.a, c.b), c.changed);
    EXPECT_EQ(checker::explain::numbersChanged(c.b, c.a), c.changed);
  }
}

TEST(CheckerSuggest, Ranking) {
  // Each before the next: line before unique, then fewer flips, a lower level (ungraded last),
  // fewer numbers changed, cells. Members: flips, numbers changed, verdict, level.
  const Suggestion ranked[] = {
      {{3}, 2, Verdict::Line, 1},      {{1}, 4, Verdict::Line, 1},   {{2}, 4, Verdict::Line, 1},
      {{4}, 1, Verdict::Line, 2},      {{6}, 1, Verdict::Line, 0},   {{0, 1}, 1, Verdict::Line, 1},
      {{}, 9, Verdict::Unique, 3},     {{5}, 1, Verdict::Unique, 3}, {{7}, 1, Verdict::Unique, 4},
      {{0, 9}, 2, Verdict::Unique, 3},
  };
  for (std::size_t i = 0; i < std::size(ranked); ++i) {
    for (std::size_t j = 0; j < std::size(ranked); ++j) {
      SCOPED_TRACE(describe(ranked[i]).append(" vs ").append(describe(ranked[j])));
      EXPECT_EQ(checker::explain::ranksBefore(ranked[i], ranked[j]), i < j);
    }
  }
}

}  // namespace
