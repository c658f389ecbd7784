// The line solver on stretches whose runs have about one or two words of places each (slack
// just under, at and over 64 and 128, and a few cells), where the sets take fixed-length paths:
// against the state-by-state program, with and without the runs' bounds.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "reference/Letters.h"
#include "reference/Solvers.h"
#include "solver/Nonogram.h"
#include "solver/line/LineSolver.h"
#include "tests/TestLines.h"

namespace {

using nonogram::Cell;
using nonogram::Line;
using nonogram::LineDefinition;

// The answer with at most `pushes` pushes for the bounds (0 sends most lines with decided cells
// to the solve without bounds), "fail" when it finds no completion.
std::string answer(const LineDefinition& definition, const Line& line,
                   nonogram::LineScratch& scratch, std::optional<nonogram::Index> pushes) {
  Line out(line.size());
  if (nonogram::solveLineCells(definition, line, out, scratch, {}, nullptr,
                               pushes.value_or(nonogram::placement::kBudgetPushes)) ==
      nonogram::LineStatus::NoCompletion) {
    return "fail";
  }
  return reference::letters(out);
}

// A picture of `definition` with `slack` White cells more than it needs, dealt to the gaps and
// the ends at random.
Line pictureWithSlack(const LineDefinition& definition, nonogram::Index slack,
                      std::mt19937& random) {
  const nonogram::Index k = definition.size();
  std::vector<nonogram::Index> extra(k + 1, 0);
  for (nonogram::Index i = 0; i < slack; ++i) ++extra[random() % (k + 1)];
  Line picture;
  for (nonogram::Index j = 0; j <= k; ++j) {
    picture.insert(picture.end(), extra[j] + (j > 0 && j < k ? 1 : 0), Cell::White);
    if (j < k) picture.insert(picture.end(), definition[j], Cell::Black);
  }
  return picture;
}

// A line of runs (short ones, and now and then one of 60 to 300 cells) with `slack` cells to
// spare spread over the gaps and the ends; some cells of the picture given, now and then one of
// them wrong, and sometimes a run made longer in the definition.
TEST(SolveLine, AgreesWithStateByStateSolverAroundOneAndTwoWordsOfPlaces) {
  std::mt19937 random(64128);
  nonogram::LineScratch scratch;
  // Slacks of a few cells put short runs on both sides of "longer than its places are wide",
  // where the cells a run covers are one range.
  const nonogram::Index slacks[] = {0,  1,  3,   7,   12,  31,  62,  63,
                                    64, 65, 100, 126, 127, 128, 129, 190};
  int failures = 0;
  int rounds = 0;
  for (const nonogram::Index slack : slacks) {
    for (int round = 0; round < 400; ++round, ++rounds) {
      const nonogram::Index k = 1 + random() % 60;
      LineDefinition definition;
      for (nonogram::Index j = 0; j < k; ++j) {
        const bool longRun = random() % 12 == 0;
        definition.push_back(
            static_cast<std::int32_t>(longRun ? 60 + random() % 241 : 1 + random() % 10));
      }
      const Line picture = pictureWithSlack(definition, slack, random);
      const unsigned givenPercent = random() % 4 == 0 ? 0 : random() % 30;
      Line line(picture.size(), Cell::Unknown);
      for (nonogram::Index i = 0; i < line.size(); ++i) {
        if (random() % 100 < givenPercent) line[i] = picture[i];
      }
      if (random() % 3 == 0) {
        Cell& cell = line[random() % line.size()];
        cell = cell == Cell::Black ? Cell::White : Cell::Black;
      }
      if (random() % 6 == 0) definition[random() % k] += 1;
      std::string expected;
      try {
        expected = reference::letters(reference::solveLineByStates(definition, line));
      } catch (const nonogram::NoSolution&) {
        expected = "fail";
      }
      const std::string shown = "slack " + std::to_string(slack) + ", round " +
                                std::to_string(round) + ": " +
                                testlines::describe(definition, line);
      ASSERT_EQ(answer(definition, line, scratch, std::nullopt), expected) << shown;
      ASSERT_EQ(answer(definition, line, scratch, 0), expected) << "no pushes, " << shown;
      failures += expected == "fail" ? 1 : 0;
    }
  }
  EXPECT_GT(failures, rounds / 20) << "too few lines without completion to test failing";
}

// Tens of thousands of short runs with one, two or seven words of places: the few-word solve
// on long lines, and with seven words so many runs that the sets of one pass are kept only in
// blocks and the passes are run again block by block.
TEST(SolveLine, AgreesWithStateByStateSolverOnTensOfThousandsOfShortRuns) {
  std::mt19937 random(2048);
  nonogram::LineScratch scratch;
  for (const nonogram::Index slack : {40, 100, 400}) {
    for (int round = 0; round < 3; ++round) {
      const nonogram::Index k = 17000 + random() % 5000;
      LineDefinition definition;
      for (nonogram::Index j = 0; j < k; ++j) {
        definition.push_back(static_cast<std::int32_t>(1 + random() % 3));
      }
      const Line picture = pictureWithSlack(definition, slack, random);
      Line line(picture.size(), Cell::Unknown);
      for (nonogram::Index i = 0; i < line.size(); ++i) {
        if (random() % 100 < 2) line[i] = picture[i];
      }
      if (round == 2) line[random() % line.size()] = Cell::Black;  // often wrong
      std::string expected;
      try {
        expected = reference::letters(reference::solveLineByStates(definition, line));
      } catch (const nonogram::NoSolution&) {
        expected = "fail";
      }
      const std::string shown = "slack " + std::to_string(slack) + ", " + std::to_string(k) +
                                " runs, round " + std::to_string(round);
      ASSERT_EQ(answer(definition, line, scratch, std::nullopt), expected) << shown;
      ASSERT_EQ(answer(definition, line, scratch, 0), expected) << "no pushes, " << shown;
    }
  }
}

// Long noisy lines with a few of their cells given, as the rows of a 10 x 200,000 picture are
// midway: every run's range of starts is thousands of cells wide, so the placements that bound
// them push runs back many times for each run. With the pushes that the slack allows, none,
// and as many as it takes, against the state-by-state program; some lines contradicted.
TEST(SolveLine, AgreesWithStateByStateSolverOnWideNoisyLines) {
  std::mt19937 random(200000);
  nonogram::LineScratch scratch;
  constexpr nonogram::Index kUnbounded = nonogram::placement::kBudgetPushes - 1;
  for (int round = 0; round < 12; ++round) {
    const nonogram::Index length = 2000 + random() % 4000;
    const unsigned givenPercent = 3 + random() % 25;
    Line picture(length);
    Line line(length, Cell::Unknown);
    for (nonogram::Index i = 0; i < length; ++i) {
      picture[i] = random() % 2 == 0 ? Cell::Black : Cell::White;
      if (random() % 100 < givenPercent) line[i] = picture[i];
    }
    if (round % 4 == 3) line[random() % length] = Cell::Black;  // often wrong
    const LineDefinition definition = reference::blackRuns(picture);
    std::string expected;
    try {
      expected = reference::letters(reference::solveLineByStates(definition, line));
    } catch (const nonogram::NoSolution&) {
      expected = "fail";
    }
    const std::string shown = std::to_string(length) + " cells, " + std::to_string(givenPercent) +
                              " % given, round " + std::to_string(round);
    ASSERT_EQ(answer(definition, line, scratch, std::nullopt), expected) << shown;
    ASSERT_EQ(answer(definition, line, scratch, 0), expected) << "no pushes, " << shown;
    ASSERT_EQ(answer(definition, line, scratch, kUnbounded), expected) << "every push, " << shown;
  }
}

}  // namespace
