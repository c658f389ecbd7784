// The solve of a long line's two ends alone against the whole line's solve: it may decide less,
// never otherwise, and fails only where the whole line fails.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "reference/Enumeration.h"
#include "reference/Letters.h"
#include "solver/Nonogram.h"
#include "solver/line/EndsAlone.h"
#include "solver/line/LineSolver.h"
#include "tests/TestLines.h"

namespace {

using nonogram::Cell;
using nonogram::Index;
using nonogram::Line;
using nonogram::LineDefinition;
using reference::letters;
using testlines::describe;

// Random lines of 16 to 200 cells made from a random picture, with cells given near the ends
// (as a grid solve leaves them) and a few in the middle, now and then a wrong one or a changed
// definition, and a reach of 2 to 9 cells. Where it solves only the ends, every cell it decides
// is the whole solve's, the middle is left as it was, every cell outside the part it leaves open
// is decided, and the mirrored line gives the mirrored result and part; where it solves the
// whole line, its result is the whole solve's.
TEST(SolveLineEnds, DecidesOnlyWhatTheWholeLineDecides) {
  std::mt19937 random(29);
  nonogram::LineScratch scratch;
  nonogram::LineScratch wholeScratch;
  std::vector<Cell> buffer;
  int endsOnly = 0;
  int decidedMore = 0;
  int failed = 0;
  for (int round = 0; round < 20000; ++round) {
    const Index n = 16 + random() % 185;
    const Index reach = 2 + random() % 8;
    const unsigned density = 50 + random() % 46;
    Line picture(n);
    for (Cell& cell : picture) cell = random() % 100 < density ? Cell::Black : Cell::White;
    LineDefinition definition = reference::blackRuns(picture);
    if (random() % 8 == 0) {
      if (definition.empty() || random() % 2) {
        definition.push_back(1);
      } else {
        definition[random() % definition.size()] += 1;
      }
    }
    Line line(n, Cell::Unknown);
    const Index band = random() % (2 * reach + 4);
    for (Index i = 0; i < n; ++i) {
      const bool nearEnd = i < band || i + band >= n;
      if (nearEnd ? random() % 4 != 0 : random() % 40 == 0) line[i] = picture[i];
    }
    if (random() % 10 == 0) {
      Cell& cell = line[random() % n];
      cell = cell == Cell::Black ? Cell::White : Cell::Black;
    }
    const std::string shown = describe(definition, line) + ", reach " + std::to_string(reach);

    Line whole(n);
    bool wholeFails = false;
    try {
      nonogram::solveLine(definition, line, whole, wholeScratch);
    } catch (const nonogram::NoSolution&) {
      wholeFails = true;
    }
    Line ends(n);
    nonogram::OpenPart open;
    const nonogram::EndsSolve solved =
        nonogram::solveLineEndsAlone(definition, line, ends, scratch, {}, reach, buffer, &open);
    if (solved == nonogram::EndsSolve::NoCompletion) {
      ASSERT_TRUE(wholeFails) << shown << ": only the ends fail";
      ++failed;
      continue;
    }
    if (solved == nonogram::EndsSolve::Whole) {
      ASSERT_FALSE(wholeFails) << shown;
      ASSERT_EQ(letters(ends), letters(whole)) << shown;
      continue;
    }
    ++endsOnly;
    const Line mirroredLine(line.rbegin(), line.rend());
    const LineDefinition mirroredDefinition(definition.rbegin(), definition.rend());
    Line mirrored(n);
    nonogram::OpenPart mirroredOpen;
    ASSERT_EQ(nonogram::solveLineEndsAlone(mirroredDefinition, mirroredLine, mirrored, scratch, {},
                                           reach, buffer, &mirroredOpen),
              nonogram::EndsSolve::EndsAlone)
        << shown;
    ASSERT_EQ(letters(Line(mirrored.rbegin(), mirrored.rend())), letters(ends)) << shown;
    ASSERT_EQ(n - mirroredOpen.end, open.begin) << shown;
    ASSERT_EQ(n - mirroredOpen.begin, open.end) << shown;
    ASSERT_EQ(definition.size() - mirroredOpen.lastRun, open.firstRun) << shown;
    if (wholeFails) continue;
    ASSERT_LE(open.begin + 2 * reach, open.end) << shown;
    for (Index i = 0; i < n; ++i) {
      if (line[i] != Cell::Unknown) {
        ASSERT_EQ(ends[i], line[i]) << shown << ": cell " << i << " given";
      } else if (i >= open.begin + reach && i + reach < open.end) {
        ASSERT_EQ(ends[i], Cell::Unknown) << shown << ": cell " << i << " lies deeper";
      } else if (ends[i] != Cell::Unknown) {
        ASSERT_EQ(ends[i], whole[i]) << shown << ": cell " << i;
        ++decidedMore;
      }
      if (i < open.begin || i >= open.end) {
        ASSERT_NE(ends[i], Cell::Unknown) << shown << ": cell " << i << " outside the middle";
      }
    }
  }
  EXPECT_GT(endsOnly, 3000) << "too few lines solved by their ends alone";
  EXPECT_GT(decidedMore, 3000) << "too few cells decided by the ends";
  EXPECT_GT(failed, 100) << "too few lines that fail at an end";
}

// Whether the ends alone are worth solving: long enough for the reach, at least twice the reach
// and the slack, with some slack; a slack as large as 32 bits count (unknown) never is.
TEST(SolveLineEnds, AreWorthSolvingAloneOnlyOnLongLinesWithLittleSlack) {
  struct Case {
    Index n;
    Index slack;
    Index reach;
    bool worth;
  };
  const Case cases[] = {
      {2048, 60, 256, true},          {2047, 60, 256, false},  {2048, 0, 256, false},
      {2048, 768, 256, true},         {2048, 769, 256, false}, {2048, 60, 0, false},
      {4096, 0xFFFFFFFF, 256, false}, {4096, 2047, 1, true},   {4096, 2048, 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nonogram::endsAloneWorth(c.n, c.slack, c.reach), c.worth)
        << c.n << " cells, slack " << c.slack << ", reach " << c.reach;
  }
}

// The same solve in place, over its own line, gives what it gives into another line.
TEST(SolveLineEnds, SolvesInPlace) {
  std::mt19937 random(31);
  nonogram::LineScratch scratch;
  std::vector<Cell> buffer;
  for (int round = 0; round < 2000; ++round) {
    const Index n = 64 + random() % 100;
    Line picture(n);
    for (Cell& cell : picture) cell = random() % 100 < 85 ? Cell::Black : Cell::White;
    const LineDefinition definition = reference::blackRuns(picture);
    Line line(n, Cell::Unknown);
    for (Index i = 0; i < n; ++i) {
      if ((i < 6 || i + 6 >= n) && random() % 2 == 0) line[i] = picture[i];
    }
    Line out(n);
    const nonogram::EndsSolve solved =
        nonogram::solveLineEndsAlone(definition, line, out, scratch, {}, 4, buffer);
    Line inPlace = line;
    ASSERT_EQ(nonogram::solveLineEndsAlone(definition, inPlace, inPlace, scratch, {}, 4, buffer),
              solved);
    ASSERT_EQ(letters(inPlace), letters(out)) << describe(definition, line);
  }
}

}  // namespace
