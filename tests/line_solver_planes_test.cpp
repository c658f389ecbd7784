// The line solve on bit sets, as the grid solver keeps short lines, against the enumeration on
// short lines and the state by state solver on longer ones: from the whole line, and again from
// the part that an earlier solve left open once more cells are decided.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "reference/Enumeration.h"
#include "reference/Letters.h"
#include "reference/Solvers.h"
#include "solver/Nonogram.h"
#include "solver/line/LineSolver.h"
#include "solver/line/Placement.h"
#include "tests/TestLines.h"

namespace {

using nonogram::Cell;
using nonogram::Index;
using nonogram::Line;
using nonogram::LineDefinition;
using nonogram::OpenPart;
using testlines::describe;
using testlines::planesAnswer;

// Whether the entries are at least 1 and fit `n` cells, as the grid solver checks before it
// solves any line.
bool fits(const LineDefinition& definition, Index n) {
  return nonogram::placement::runsFit(nonogram::placement::packed(definition), n);
}

// A picture of n cells in runs and gaps of 1 to `piece` cells, Black runs about `density`
// percent of the pieces.
Line piecesPicture(Index n, Index piece, unsigned density, std::mt19937& random) {
  Line picture;
  while (picture.size() < n) {
    const Cell cell = random() % 100 < density ? Cell::Black : Cell::White;
    for (Index i = 1 + random() % piece; i > 0 && picture.size() < n; --i) picture.push_back(cell);
  }
  return picture;
}

// Solves `line` from the whole line, then again, from the part left, with some of the
// picture's cells decided besides (or now and then a wrong one): each answer must be the
// reference's. `shown` names the case.
void checkTwice(const LineDefinition& definition, const Line& picture, Line line,
                std::mt19937& random, nonogram::LineScratch& scratch, const std::string& shown) {
  OpenPart part{0, line.size(), 0, definition.size()};
  std::vector<Cell> cells;
  const std::string expected = reference::slowAnswer(definition, line);
  const std::string first = planesAnswer(definition, line, part, scratch, cells);
  ASSERT_EQ(first, expected) << shown << ": " << describe(definition, line);
  if (expected == "fail") return;
  ASSERT_LE(part.begin, part.end);
  ASSERT_LE(part.firstRun, part.lastRun);
  // The line now holds the first answer; more of the picture's cells come from crossing lines.
  line = reference::parse(first);
  const unsigned more = random() % 40;
  for (Index i = 0; i < line.size(); ++i) {
    if (line[i] == Cell::Unknown && random() % 100 < more) line[i] = picture[i];
  }
  if (random() % 10 == 0 && !line.empty()) {
    Cell& cell = line[random() % line.size()];
    if (cell == Cell::Unknown) cell = random() % 2 ? Cell::Black : Cell::White;
  }
  ASSERT_EQ(planesAnswer(definition, line, part, scratch, cells),
            reference::slowAnswer(definition, line))
      << shown << ", again: " << describe(definition, line);
}

// Random lines of up to 14 cells: cells of a picture given with a chance drawn for the line,
// some cells changed, and now and then a definition with an entry one longer or of another
// picture.
TEST(SolveLineInPlanes, AgreesWithEnumerationOnShortLines) {
  std::mt19937 random(20261218);
  nonogram::LineScratch scratch;
  int failures = 0;
  for (int round = 0; round < 20000; ++round) {
    const Index n = random() % 15;
    Line picture(n);
    const unsigned density = random() % 101;
    for (Cell& cell : picture) cell = random() % 100 < density ? Cell::Black : Cell::White;
    LineDefinition definition = reference::blackRuns(picture);
    if (random() % 6 == 0 && !definition.empty()) definition[random() % definition.size()] += 1;
    if (random() % 8 == 0) {
      Line other(n);
      for (Cell& cell : other) cell = random() % 2 ? Cell::Black : Cell::White;
      definition = reference::blackRuns(other);
    }
    if (!fits(definition, n)) continue;
    Line line(n);
    const unsigned given = random() % 101;
    for (Index i = 0; i < n; ++i) {
      if (random() % 100 < given) line[i] = picture[i];
      if (random() % 30 == 0) line[i] = random() % 2 ? Cell::Black : Cell::White;
    }
    ASSERT_NO_FATAL_FAILURE(
        checkTwice(definition, picture, line, random, scratch, "round " + std::to_string(round)));
    failures += reference::slowAnswer(definition, line) == "fail" ? 1 : 0;
  }
  EXPECT_GT(failures, 1000) << "too few lines without a completion";
}

// Random lines up to kPlaneCells cells, of runs and gaps of every width, whose slack takes one
// to four words of places or more (then solved as cells); the decided ends given more often
// than the middle.
TEST(SolveLineInPlanes, AgreesWithStateByStateSolverOnLongerLines) {
  std::mt19937 random(1812);
  nonogram::LineScratch scratch;
  for (int round = 0; round < 8000; ++round) {
    const Index n = 15 + random() % (nonogram::tuning::kPlaneCells - 14);
    const Index piece = 1 + random() % (round % 3 == 0 ? 4 : 40);
    // Every fourth picture sparse, for slack of three and four words.
    const unsigned density = round % 4 == 1 ? 3 + random() % 13 : 20 + random() % 61;
    const Line picture = piecesPicture(n, piece, density, random);
    LineDefinition definition = reference::blackRuns(picture);
    if (random() % 8 == 0 && !definition.empty()) definition[random() % definition.size()] += 1;
    if (!fits(definition, n)) continue;
    Line line(n);
    const Index head = random() % (n / 2);
    const Index tail = random() % (n / 2);
    const unsigned given = random() % 30;
    for (Index i = 0; i < n; ++i) {
      if (i < head || i >= n - tail || random() % 100 < given) line[i] = picture[i];
    }
    if (random() % 6 == 0) line[random() % n] = random() % 2 ? Cell::Black : Cell::White;
    ASSERT_NO_FATAL_FAILURE(
        checkTwice(definition, picture, line, random, scratch,
                   std::to_string(n) + " cells, round " + std::to_string(round)));
  }
}

}  // namespace
