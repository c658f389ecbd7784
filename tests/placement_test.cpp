// The runs' bounds and the paths of the line solver that they open: checked against the
// enumeration on short lines and against the state by state solver on long ones, with lines
// built to take each path (no decided cell, decided ends, several stretches, fixed runs,
// failures, sets exactly at word boundaries), and the decided ends cut off before them.
#include "solver/line/Placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <random>
#include <stdexcept>

#include "reference/Enumeration.h"
#include "reference/Letters.h"
#include "reference/Solvers.h"
#include "solver/Nonogram.h"
#include "solver/line/LineSolver.h"
#include "tests/TestLines.h"

namespace {

using nonogram::Cell;
using nonogram::Index;
using nonogram::Line;
using nonogram::LineDefinition;
using reference::letters;
using reference::slowAnswer;
using testlines::describe;
using testlines::fastAnswer;

// The start of each run of a line without Unknown cells.
std::vector<Index> runStarts(const Line& completion) {
  std::vector<Index> starts;
  for (Index i = 0; i < completion.size(); ++i) {
    if (completion[i] == Cell::Black && (i == 0 || completion[i - 1] != Cell::Black)) {
      starts.push_back(i);
    }
  }
  return starts;
}

// A picture of n cells, Black each with one chance drawn for the whole line (5 to 95 %).
Line randomPicture(Index n, std::mt19937& random) {
  const unsigned density = 5 + random() % 91;
  Line picture(n);
  for (Cell& cell : picture) cell = random() % 100 < density ? Cell::Black : Cell::White;
  return picture;
}

// Random lines of up to 14 cells: the bounds are the smallest and largest start of each run
// over the matching completions, and fail exactly when none matches.
TEST(Placement, BoundsAreExtremeStartsOfCompletions) {
  std::mt19937 random(99);
  for (int round = 0; round < 20000; ++round) {
    const Index length = random() % 15;
    const unsigned unknownPercent = random() % 101;
    Line picture(length);
    Line line(length);
    for (Index i = 0; i < length; ++i) {
      picture[i] = random() % 2 ? Cell::Black : Cell::White;
      line[i] = random() % 100 < unknownPercent ? Cell::Unknown : picture[i];
      if (random() % 15 == 0) line[i] = random() % 2 ? Cell::Black : Cell::White;
    }
    LineDefinition definition = reference::blackRuns(picture);
    if (random() % 5 == 0 && !definition.empty()) definition.pop_back();
    if (random() % 5 == 0) definition.push_back(1 + static_cast<std::int32_t>(random() % 3));

    const Index k = definition.size();
    std::vector<Index> lowest(k, length);
    std::vector<Index> highest(k, 0);
    bool any = false;
    for (const Line& completion : reference::expandLine(line)) {
      if (reference::blackRuns(completion) != definition) continue;
      any = true;
      const std::vector<Index> starts = runStarts(completion);
      for (Index j = 0; j < k; ++j) {
        lowest[j] = std::min(lowest[j], starts[j]);
        highest[j] = std::max(highest[j], starts[j]);
      }
    }
    std::vector<Index> left(k);
    std::vector<Index> right(k);
    std::vector<std::uint64_t> planes;
    const auto bounds = nonogram::placement::runBounds(definition, line, planes, left, right);
    ASSERT_EQ(bounds,
              any ? nonogram::placement::Bounds::Found : nonogram::placement::Bounds::NoCompletion)
        << describe(definition, line);
    if (!any) continue;
    ASSERT_EQ(left, lowest) << describe(definition, line);
    ASSERT_EQ(right, highest) << describe(definition, line);
  }
}

// How a test line is made from a random picture line.
enum class Shape {
  NoDecidedCell,  // all Unknown: the bounds decide it alone
  DecidedEnds,    // a decided stretch at each end, Unknown between
  Stretches,      // decided blocks scattered, so that the line falls apart
  MostlyDecided,  // most cells given: many runs fixed in place
  Spoiled,        // given cells with one flipped: often no completion
};

Line makeLine(const Line& picture, Shape shape, std::mt19937& random) {
  const Index n = picture.size();
  Line line(n, Cell::Unknown);
  switch (shape) {
    case Shape::NoDecidedCell:
      break;
    case Shape::DecidedEnds: {
      const Index head = random() % (n / 2 + 1);
      const Index tail = random() % (n / 2 + 1);
      for (Index i = 0; i < head; ++i) line[i] = picture[i];
      for (Index i = n - tail; i < n; ++i) line[i] = picture[i];
      break;
    }
    case Shape::Stretches:
      for (Index i = 0; i < n;) {
        const Index block = 1 + random() % 8;
        const bool given = random() % 3 == 0;
        for (Index b = 0; b < block && i < n; ++b, ++i) {
          if (given) line[i] = picture[i];
        }
      }
      break;
    case Shape::MostlyDecided:
      for (Index i = 0; i < n; ++i) line[i] = random() % 10 < 8 ? picture[i] : Cell::Unknown;
      break;
    case Shape::Spoiled:
      for (Index i = 0; i < n; ++i) line[i] = random() % 2 ? picture[i] : Cell::Unknown;
      if (n > 0) {
        const Index i = random() % n;
        line[i] = picture[i] == Cell::Black ? Cell::White : Cell::Black;
      }
      break;
  }
  return line;
}

// A picture line of n cells whose runs leave exactly `slack` cells to spare (when it can).
Line pictureWithSlack(Index n, Index slack, std::mt19937& random) {
  Line picture(n, Cell::White);
  const Index used = n - std::min(slack, n);  // runs and the White cells between them
  Index i = std::min(slack, n) == n ? n : random() % (std::min(slack, n) + 1);
  const Index stop = i + used;
  bool black = true;
  while (i < stop) {
    const Index run = black ? 1 + random() % 6 : 1;
    for (Index r = 0; r < run && i < stop; ++r, ++i) picture[i] = black ? Cell::Black : Cell::White;
    black = !black;
  }
  // A run cut short by `stop` can only lower the slack; the last White between runs adds one.
  return picture;
}

TEST(SolveLine, PathsAgreeWithSlowSolvers) {
  struct Lengths {
    Index shortest;
    Index longest;
    int rounds;
  };
  const Shape shapes[] = {Shape::NoDecidedCell, Shape::DecidedEnds, Shape::Stretches,
                          Shape::MostlyDecided, Shape::Spoiled};
  std::mt19937 random(31337);
  nonogram::LineScratch scratch;
  for (const Lengths lengths : {Lengths{1, 14, 3000}, Lengths{15, 300, 600}, Lengths{60, 68, 600},
                                Lengths{124, 132, 300}}) {
    for (const Shape shape : shapes) {
      for (int round = 0; round < lengths.rounds; ++round) {
        const Index n = lengths.shortest + random() % (lengths.longest - lengths.shortest + 1);
        const Line picture = randomPicture(n, random);
        const Line line = makeLine(picture, shape, random);
        const LineDefinition definition = reference::blackRuns(picture);
        ASSERT_EQ(fastAnswer(definition, line, scratch), slowAnswer(definition, line))
            << describe(definition, line);
      }
    }
  }
}

// Lines whose run sets are exactly one word wide or just over, and lines of 62 to 65 cells.
TEST(SolveLine, WordBoundariesAgreeWithStateByStateSolver) {
  std::mt19937 random(64);
  nonogram::LineScratch scratch;
  for (const Index slack : {Index{62}, Index{63}, Index{64}, Index{65}, Index{127}, Index{128}}) {
    for (int round = 0; round < 200; ++round) {
      const Index n = slack + 1 + random() % 300;
      const Line picture = pictureWithSlack(n, slack, random);
      const Shape shape = static_cast<Shape>(random() % 5);
      const Line line = makeLine(picture, shape, random);
      const LineDefinition definition = reference::blackRuns(picture);
      ASSERT_EQ(fastAnswer(definition, line, scratch), slowAnswer(definition, line))
          << "slack " << slack << ": " << describe(definition, line);
    }
  }
  for (const Index n : {Index{62}, Index{63}, Index{64}, Index{65}}) {
    for (int round = 0; round < 500; ++round) {
      const Line picture = randomPicture(n, random);
      const Line line = makeLine(picture, static_cast<Shape>(random() % 5), random);
      const LineDefinition definition = reference::blackRuns(picture);
      ASSERT_EQ(fastAnswer(definition, line, scratch), slowAnswer(definition, line))
          << describe(definition, line);
    }
  }
}

// The answer of the line solver allowed `pushes` pushes per placement, "fail" when it finds no
// completion.
std::string answerWithPushes(const LineDefinition& definition, const Line& line, Index pushes,
                             nonogram::LineScratch& scratch) {
  Line out(line.size());
  if (nonogram::solveLineCells(definition, line, out, scratch, {}, nullptr, pushes) ==
      nonogram::LineStatus::NoCompletion) {
    return "fail";
  }
  return letters(out);
}

// With no push allowed, every line whose placement must push a run back goes whole to the
// bit-parallel solve without bounds, which must give the same answers.
TEST(SolveLine, WithoutBoundsAgreesWithSlowSolvers) {
  std::mt19937 random(271828);
  nonogram::LineScratch scratch;
  std::vector<std::uint64_t> planes;
  int unbounded = 0;
  for (const Index longest : {Index{14}, Index{200}, Index{1500}}) {
    for (int round = 0; round < 1500; ++round) {
      const Index n = 1 + random() % longest;
      const Line picture = randomPicture(n, random);
      const Line line = makeLine(picture, static_cast<Shape>(random() % 5), random);
      const LineDefinition definition = reference::blackRuns(picture);
      std::vector<Index> left(definition.size());
      std::vector<Index> right(definition.size());
      const Index pushes = random() % 2;
      if (nonogram::placement::runBounds(definition, line, planes, left, right, pushes) ==
          nonogram::placement::Bounds::TooCostly) {
        ++unbounded;
      }
      ASSERT_EQ(answerWithPushes(definition, line, pushes, scratch), slowAnswer(definition, line))
          << pushes << " pushes: " << describe(definition, line);
    }
  }
  EXPECT_GT(unbounded, 500);  // the path under test was taken
}

// Runs of every length from 1 to a few hundred cells with gaps of every width, so that the
// runs' ranges of starts are a few places or many words wide, start and end anywhere in a
// word, and lie under runs longer than their ranges; and long lines of many runs whose sets
// take more words than the solver keeps at once.
TEST(SolveLine, RangesOfEveryWidthAgreeWithStateByStateSolver) {
  struct Kind {
    Index cells;
    Index longestRun;
    Index widestGap;
    int rounds;
  };
  std::mt19937 random(1618);
  nonogram::LineScratch scratch;
  for (const Kind kind : {Kind{300, 150, 40, 400}, Kind{2000, 300, 100, 100}, Kind{20000, 3, 4, 6},
                          Kind{20000, 40, 30, 6}}) {
    for (int round = 0; round < kind.rounds; ++round) {
      const Index n = kind.cells / 2 + random() % (kind.cells / 2 + 1);
      Line picture;
      while (picture.size() < n) {
        const Index gap = random() % (kind.widestGap + 1);
        for (Index i = 0; i < gap && picture.size() < n; ++i) picture.push_back(Cell::White);
        const Index run = 1 + random() % kind.longestRun;
        for (Index i = 0; i < run && picture.size() < n; ++i) picture.push_back(Cell::Black);
        if (picture.size() < n) picture.push_back(Cell::White);
      }
      // Given cells: none, a few, or many, sometimes one of them wrong.
      const unsigned givenPerMille = std::array<unsigned, 4>{0, 2, 30, 300}[random() % 4];
      Line line(n, Cell::Unknown);
      for (Index i = 0; i < n; ++i) {
        if (random() % 1000 < givenPerMille) line[i] = picture[i];
      }
      if (random() % 4 == 0) {
        const Index i = random() % n;
        line[i] = picture[i] == Cell::Black ? Cell::White : Cell::Black;
      }
      const LineDefinition definition = reference::blackRuns(picture);
      ASSERT_EQ(fastAnswer(definition, line, scratch), slowAnswer(definition, line))
          << n << " cells, " << definition.size() << " runs, " << givenPerMille
          << " per mille given: " << describe(definition, line);
    }
  }
}

// Random lines of up to 14 cells with given ends: every completion agrees with the line
// outside the middle and holds exactly the middle's runs inside it, before and after the runs
// fixed at the middle's ends are placed, and a line whose ends contradict the definition has
// no completion.
TEST(Placement, CutEndsKeepEveryCompletion) {
  std::mt19937 random(4711);
  int cut = 0;
  for (int round = 0; round < 20000; ++round) {
    const Index n = random() % 15;
    Line picture(n);
    for (Cell& cell : picture) cell = random() % 2 ? Cell::Black : Cell::White;
    LineDefinition definition = reference::blackRuns(picture);
    if (random() % 6 == 0 && !definition.empty()) definition[random() % definition.size()] += 1;
    const Index head = random() % (n + 1);
    const Index tail = random() % (n - head + 1);
    Line line(n, Cell::Unknown);
    for (Index i = 0; i < n; ++i) {
      if (i < head || i >= n - tail || random() % 8 == 0) line[i] = picture[i];
    }
    if (random() % 8 == 0 && n > 0) line[random() % n] = random() % 2 ? Cell::Black : Cell::White;

    const auto middle = nonogram::placement::cutDecidedEnds(definition, line);
    // The same widened by the runs its ends fix, with the cells they decide.
    auto widened = middle;
    Line placed = line;
    const bool placedAll =
        widened && nonogram::placement::placeEndRuns(definition, line, placed, *widened);
    bool any = false;
    for (const Line& completion : reference::expandLine(line)) {
      if (reference::blackRuns(completion) != definition) continue;
      any = true;
      ASSERT_TRUE(middle.has_value()) << describe(definition, line);
      ASSERT_TRUE(placedAll) << describe(definition, line);
      for (Index i = 0; i < n; ++i) {
        if (i < widened->begin || i >= widened->end) {
          ASSERT_EQ(completion[i], placed[i]) << i << ": " << describe(definition, line);
        }
      }
      const Line widenedInside(completion.begin() + static_cast<std::ptrdiff_t>(widened->begin),
                               completion.begin() + static_cast<std::ptrdiff_t>(widened->end));
      ASSERT_EQ(reference::blackRuns(widenedInside),
                LineDefinition(definition.begin() + static_cast<std::ptrdiff_t>(widened->firstRun),
                               definition.begin() + static_cast<std::ptrdiff_t>(widened->lastRun)))
          << describe(definition, line);
      ASSERT_LE(middle->begin, middle->end);
      ASSERT_LE(middle->firstRun, middle->lastRun);
      for (Index i = 0; i < n; ++i) {
        if (i < middle->begin || i >= middle->end) {
          ASSERT_EQ(completion[i], line[i]) << i << ": " << describe(definition, line);
        }
      }
      const Line inside(completion.begin() + static_cast<std::ptrdiff_t>(middle->begin),
                        completion.begin() + static_cast<std::ptrdiff_t>(middle->end));
      const LineDefinition runsInside(
          definition.begin() + static_cast<std::ptrdiff_t>(middle->firstRun),
          definition.begin() + static_cast<std::ptrdiff_t>(middle->lastRun));
      ASSERT_EQ(reference::blackRuns(inside), runsInside) << describe(definition, line);
    }
    if (middle && (middle->begin > 0 || middle->end < n)) ++cut;
    if (!any && middle && middle->end == middle->begin) {
      // An empty middle without runs would be a given line that matches.
      ASSERT_NE(middle->lastRun - middle->firstRun, 0U) << describe(definition, line);
    }
  }
  EXPECT_GT(cut, 5000);  // the ends were cut on many lines
}

// cutDecidedEnds as its contract reads, cell by cell: the cut runs from each end up to the
// first Unknown cell, or to the start of the Black run that reaches it; the runs of each cut
// end must be the definition's first (last) ones, or nothing. Without Unknown cells the whole
// line is cut from the left.
std::optional<nonogram::OpenPart> cutEndsSlowly(const LineDefinition& definition,
                                                const Line& line) {
  const Index n = line.size();
  const Index k = definition.size();
  const auto unknown = std::find(line.begin(), line.end(), Cell::Unknown);
  Index begin = static_cast<Index>(unknown - line.begin());
  Index end = n;
  if (begin < n) {
    while (begin > 0 && line[begin - 1] == Cell::Black) --begin;
    end = static_cast<Index>(std::find(line.rbegin(), line.rend(), Cell::Unknown).base() -
                             line.begin());
    while (end < n && line[end] == Cell::Black) ++end;
  }
  const LineDefinition head = reference::blackRuns(std::span(line).subspan(0, begin));
  const LineDefinition tail = reference::blackRuns(std::span(line).subspan(end));
  if (head.size() > k || !std::equal(head.begin(), head.end(), definition.begin())) {
    return std::nullopt;
  }
  if (tail.size() > k - head.size() ||
      !std::equal(tail.begin(), tail.end(), definition.end() - static_cast<long>(tail.size()))) {
    return std::nullopt;
  }
  return nonogram::OpenPart{begin, begin < n ? end : n, head.size(), k - tail.size()};
}

// Lines of up to 300 cells with given ends of every length (so that the cut reads whole words,
// parts of words and the last cells of a line or of a word), sometimes with given cells in
// between or a wrong cell, under their picture's definition or one changed: the cut is the one
// read cell by cell, or fails exactly when it does.
TEST(Placement, CutEndsAgreeWithCellByCellCut) {
  std::mt19937 random(31);
  int failed = 0;
  for (int round = 0; round < 20000; ++round) {
    const Index n = random() % 4 == 0 ? random() % 20 : random() % 301;
    const Line picture = randomPicture(n, random);
    LineDefinition definition = reference::blackRuns(picture);
    if (random() % 5 == 0) {
      if (definition.empty() || random() % 2 == 0) {
        definition.insert(definition.begin() + random() % (definition.size() + 1), 1);
      } else {
        definition[random() % definition.size()] += 1;
      }
    }
    const Index head = random() % (n + 1);
    const Index tail = random() % (n - head + 1);
    Line line(n, Cell::Unknown);
    const unsigned inside = random() % 3 == 0 ? 20 : 0;
    for (Index i = 0; i < n; ++i) {
      if (i < head || i >= n - tail || random() % 100 < inside) line[i] = picture[i];
    }
    if (random() % 6 == 0 && n > 0) {
      Cell& cell = line[random() % n];
      cell = cell == Cell::Black ? Cell::White : Cell::Black;
    }
    const auto expected = cutEndsSlowly(definition, line);
    const auto middle = nonogram::placement::cutDecidedEnds(definition, line);
    ASSERT_EQ(middle.has_value(), expected.has_value()) << describe(definition, line);
    failed += expected ? 0 : 1;
    if (!expected) continue;
    EXPECT_EQ(middle->begin, expected->begin) << describe(definition, line);
    EXPECT_EQ(middle->end, expected->end) << describe(definition, line);
    EXPECT_EQ(middle->firstRun, expected->firstRun) << describe(definition, line);
    ASSERT_EQ(middle->lastRun, expected->lastRun) << describe(definition, line);
  }
  EXPECT_GT(failed, 1000) << "too few contradictory ends to test failing";
}

// The overlap of the packed placements against the slow solvers on lines without decided cells
// of every length up to 200: definitions from random pictures, none, one run filling the line,
// one run too long, and runs that leave no slack.
TEST(Placement, UndecidedLinesAgreeWithSlowSolvers) {
  std::mt19937 random(1729);
  nonogram::LineScratch scratch;
  for (Index n = 0; n <= 200; ++n) {
    const Line line(n, Cell::Unknown);
    std::vector<LineDefinition> definitions = {{}, {static_cast<std::int32_t>(n) + 1}};
    if (n > 0) definitions.push_back({static_cast<std::int32_t>(n)});
    for (int round = 0; round < 6; ++round) {
      const Line picture = randomPicture(n, random);
      definitions.push_back(reference::blackRuns(picture));
      // The same runs packed with single gaps: no slack, or one cell too many.
      LineDefinition tight = definitions.back();
      Index used = tight.empty() ? 0 : tight.size() - 1;
      for (const std::int32_t entry : tight) used += static_cast<Index>(entry);
      if (!tight.empty()) {
        tight.back() += static_cast<std::int32_t>(n - used);
        definitions.push_back(tight);
        tight.back() += 1;
        definitions.push_back(tight);
      }
    }
    for (const LineDefinition& definition : definitions) {
      ASSERT_EQ(fastAnswer(definition, line, scratch), slowAnswer(definition, line))
          << describe(definition, line);
      // Straight, when the runs fit.
      Index needed = definition.empty() ? 0 : definition.size() - 1;
      for (const std::int32_t entry : definition) needed += static_cast<Index>(entry);
      if (needed > n) continue;
      Line out(n, Cell::Black);
      nonogram::placement::decideUndecided(definition, n - needed, out);
      ASSERT_EQ(letters(out), slowAnswer(definition, line)) << describe(definition, line);
    }
  }
}

// A line is found to hold a decided cell wherever its one decided cell lies, before, inside or
// after the stretches read a word or four words at a time.
TEST(Placement, FindsADecidedCellAnywhere) {
  for (Index n = 0; n <= 100; ++n) {
    Line line(n, Cell::Unknown);
    EXPECT_FALSE(nonogram::placement::hasDecidedCell(line)) << "all Unknown, n = " << n;
    for (Index i = 0; i < n; ++i) {
      for (const Cell cell : {Cell::Black, Cell::White}) {
        line[i] = cell;
        EXPECT_TRUE(nonogram::placement::hasDecidedCell(line)) << describe({}, line);
        line[i] = Cell::Unknown;
      }
    }
  }
}

// Lines with given ends around a middle of every kind: without decided cells, with a few, or
// none at all (a given line); sometimes with one given cell wrong, in the ends or the middle.
TEST(SolveLine, DecidedEndsAgreeWithSlowSolvers) {
  std::mt19937 random(8128);
  nonogram::LineScratch scratch;
  for (const Index longest : {Index{14}, Index{80}, Index{400}}) {
    for (int round = 0; round < 1500; ++round) {
      const Index n = random() % (longest + 1);
      const Line picture = randomPicture(n, random);
      const LineDefinition definition = reference::blackRuns(picture);
      const Index head = random() % (n + 1);
      const Index tail = random() % (n - head + 1);
      const unsigned middleGiven = std::array<unsigned, 3>{0, 5, 100}[random() % 3];
      Line line(n, Cell::Unknown);
      for (Index i = 0; i < n; ++i) {
        if (i < head || i >= n - tail || random() % 100 < middleGiven) line[i] = picture[i];
      }
      if (random() % 4 == 0 && n > 0) {
        const Index i = random() % n;
        line[i] = picture[i] == Cell::Black ? Cell::White : Cell::Black;
      }
      ASSERT_EQ(fastAnswer(definition, line, scratch), slowAnswer(definition, line))
          << describe(definition, line);
      // Solved in place, the same.
      Line inPlace = line;
      std::string answer;
      try {
        nonogram::solveLine(definition, inPlace, inPlace, scratch);
        answer = letters(inPlace);
      } catch (const nonogram::NoSolution&) {
        answer = "fail";
      }
      ASSERT_EQ(answer, slowAnswer(definition, line)) << "in place: " << describe(definition, line);
    }
  }
}

// Whether `open` is a part of the solved line `out` outside which every cell is decided and
// holds exactly the runs of `definition` outside it, with a White cell or the line's end on
// either side of it.
bool closesOutside(const LineDefinition& definition, const Line& out,
                   const nonogram::OpenPart& open) {
  const Index n = out.size();
  if (open.begin > open.end || open.end > n || open.firstRun > open.lastRun ||
      open.lastRun > definition.size()) {
    return false;
  }
  const Line before(out.begin(), out.begin() + open.begin);
  const Line after(out.begin() + open.end, out.end());
  for (const Line& part : {before, after}) {
    if (std::count(part.begin(), part.end(), Cell::Unknown) != 0) return false;
  }
  if (open.begin > 0 && open.begin < open.end && before.back() != Cell::White) return false;
  if (open.end < n && open.begin < open.end && after.front() != Cell::White) return false;
  return reference::blackRuns(before) ==
             LineDefinition(definition.begin(), definition.begin() + open.firstRun) &&
         reference::blackRuns(after) ==
             LineDefinition(definition.begin() + open.lastRun, definition.end());
}

// The part of its result that the line solver reports open, on lines of every shape, some
// of them decided up to a few cells (the grid solver keeps the part and solves only it): the
// answer that of the slow solvers, and every cell outside the part decided with the runs
// outside it.
TEST(SolveLine, ReportsAPartOutsideWhichTheResultIsClosed) {
  std::mt19937 random(5150);
  nonogram::LineScratch scratch;
  for (const Index longest : {Index{14}, Index{90}, Index{400}}) {
    for (int round = 0; round < 3000; ++round) {
      const Index n = random() % (longest + 1);
      const Line picture = randomPicture(n, random);
      const LineDefinition definition = reference::blackRuns(picture);
      Line line = n == 0 ? Line{} : makeLine(picture, static_cast<Shape>(random() % 5), random);
      if (random() % 3 == 0) {
        for (Index i = 0; i < n; ++i) {
          if (random() % 100 < 90 && line[i] == Cell::Unknown) line[i] = picture[i];
        }
      }
      Line out(n);
      std::string answer;
      nonogram::OpenPart open;
      if (nonogram::solveLineCells(definition, line, out, scratch, {}, &open) ==
          nonogram::LineStatus::Solved) {
        answer = letters(out);
        ASSERT_TRUE(closesOutside(definition, out, open))
            << "open " << open.begin << "-" << open.end << " with runs " << open.firstRun << "-"
            << open.lastRun << ": " << describe(definition, line);
      } else {
        answer = "fail";
      }
      ASSERT_EQ(answer, slowAnswer(definition, line)) << describe(definition, line);
    }
  }
}

TEST(SolveLine, RejectsAnOutputLineOfAnotherLength) {
  nonogram::LineScratch scratch;
  const Line line(5, Cell::Unknown);
  for (const Index length : {Index{0}, Index{4}, Index{6}}) {
    Line out(length);
    try {
      nonogram::solveLine(LineDefinition{3}, line, out, scratch);
      ADD_FAILURE() << "no exception for an output of " << length << " cells";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()),
                "solveLine: the output line has " + std::to_string(length) + " cells, the line 5");
    }
  }
}

}  // namespace
