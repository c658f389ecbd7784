// The line solver against its definition: worked cases, the model functions, and a
// differential test against the enumeration on every short line and many random ones.
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "reference/Enumeration.h"
#include "reference/Letters.h"
#include "reference/Solvers.h"
#include "solver/Nonogram.h"
#include "tests/TestLines.h"

namespace {

using nonogram::Cell;
using nonogram::Line;
using nonogram::LineDefinition;
using reference::letters;
using testlines::describe;
using testlines::fastAnswer;

std::string referenceAnswer(const LineDefinition& definition, const Line& line) {
  const auto solved = reference::solveLine(definition, line);
  return solved ? letters(*solved) : "fail";
}

// The same from the solver that keeps one flag per state, for lines too long to enumerate.
std::string stateByStateAnswer(const LineDefinition& definition, const Line& line) {
  try {
    return letters(reference::solveLineByStates(definition, line));
  } catch (const nonogram::NoSolution&) {
    return "fail";
  }
}

TEST(SolveLine, WorkedCases) {
  struct Case {
    LineDefinition definition;
    std::string line;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{3}, "UUUUU", "UUBUU"},
      {{4}, "UUUUU", "UBBBU"},
      {{2, 2}, "UUUUU", "BBWBB"},
      {{1, 2}, "UUUUU", "UUUBU"},
      {{1, 3}, "UUUUUU", "UUUBBU"},
      {{5}, "UUUUUUUU", "UUUBBUUU"},
      {{1}, "UUUUU", "UUUUU"},
      {{1, 1}, "UUUU", "UUUU"},
      {{}, "UUUUU", "WWWWW"},
      {{3}, "UUU", "BBB"},
      {{3}, "UBUUU", "UBBUW"},
      {{2}, "UUWU", "BBWW"},
      {{1, 1}, "BWB", "BWB"},
      {{2}, "BWB", "fail"},
      {{}, "", ""},
      {{1}, "", "fail"},
      {{6}, "UUUUU", "fail"},
      {{-1}, "UUU", "fail"},
      {{0}, "WWW", "fail"},
      {{0}, "UUU", "fail"},
      {{}, "UBU", "fail"},
      {{1, 1, 1}, "UUUU", "fail"},
      {{2, 1}, "UUUUUUUUUU", "UUUUUUUUUU"},
      {{1}, "UUUUUUWWBW", "WWWWWWWWBW"},
  };
  nonogram::LineScratch scratch;
  for (const Case& c : cases) {
    const Line line = reference::parse(c.line);
    EXPECT_EQ(fastAnswer(c.definition, line, scratch), c.expected) << describe(c.definition, line);
    EXPECT_EQ(referenceAnswer(c.definition, line), c.expected) << describe(c.definition, line);
  }
}

TEST(SolveLine, HugeEntriesFailWithoutOverflow) {
  const std::vector<LineDefinition> definitions = {
      {INT_MAX, INT_MAX}, {INT_MAX}, {INT_MAX, INT_MAX, INT_MAX, INT_MAX, 1},
      {1, INT_MIN},       {INT_MIN}, LineDefinition(100000, 1),
  };
  nonogram::LineScratch scratch;
  for (const LineDefinition& definition : definitions) {
    for (const std::size_t length : {0, 1, 10, 1000}) {
      EXPECT_EQ(fastAnswer(definition, Line(length, Cell::Unknown), scratch), "fail")
          << definition.size() << " entries, length " << length;
    }
  }
}

TEST(SolveLine, DecidesAStretchOfOneRunFromItsWhiteCells) {
  // Lines long enough to be bounded first; the enumeration does not reach that far.
  struct Case {
    LineDefinition definition;
    std::string line;
    std::string expected;
  };
  const std::vector<Case> cases = {
      // A piece between White cells too short for the run.
      {{3},
       std::string(30, 'U') + "WUW" + std::string(37, 'U'),
       std::string(30, 'U') + "WWW" + std::string(37, 'U')},
      {{3},
       std::string(30, 'U') + "WUBUUW" + std::string(34, 'U'),
       std::string(31, 'W') + "UBBU" + std::string(35, 'W')},
      {{3}, std::string(30, 'U') + "WBUW" + std::string(36, 'U'), "fail"},
  };
  nonogram::LineScratch scratch;
  for (const Case& c : cases) {
    const Line line = reference::parse(c.line);
    EXPECT_EQ(fastAnswer(c.definition, line, scratch), c.expected) << describe(c.definition, line);
  }
}

TEST(SolveLine, DecidesLongLinesExactly) {
  // One run of 6000 in 10000 cells: the middle 2000 cells are Black whatever its place.
  nonogram::LineScratch scratch;
  Line out(10000);
  nonogram::solveLine(LineDefinition{6000}, Line(10000, Cell::Unknown), out, scratch);
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_EQ(out[i], i >= 4000 && i < 6000 ? Cell::Black : Cell::Unknown) << i;
  }
  // 5000 runs of 1 in 9999 cells leave no choice.
  Line tight(9999);
  nonogram::solveLine(LineDefinition(5000, 1), Line(9999, Cell::Unknown), tight, scratch);
  for (std::size_t i = 0; i < tight.size(); ++i) {
    ASSERT_EQ(tight[i], i % 2 == 0 ? Cell::Black : Cell::White) << i;
  }
}

// A long line whose runs' ranges all overlap goes whole to the bit-parallel solve: the
// checkpoint is called during it, and what it throws abandons the solve.
TEST(SolveLine, CallsTheCheckpointInsideALongLine) {
  struct Abandon {};
  const LineDefinition definition(6000, 1);
  Line line(24000, Cell::Unknown);
  line[12001] = Cell::Black;
  nonogram::LineScratch scratch;
  Line out(line.size());
  int calls = 0;
  nonogram::solveLine(definition, line, out, scratch, [&] { ++calls; });
  EXPECT_GT(calls, 2);
  EXPECT_EQ(letters(out), letters(reference::solveLineByStates(definition, line)));
  EXPECT_THROW(nonogram::solveLine(definition, line, out, scratch, [] { throw Abandon{}; }),
               Abandon);
  // Abandoned, the scratch still serves the next solve.
  Line again(line.size());
  nonogram::solveLine(definition, line, again, scratch);
  EXPECT_EQ(again, out);
}

TEST(SolveLine, SolvesInPlace) {
  nonogram::LineScratch scratch;
  Line line = reference::parse("UBUUU");
  nonogram::solveLine(LineDefinition{3}, line, line, scratch);
  EXPECT_EQ(letters(line), "UBBUW");
}

// Every line of up to 6 cells, under every definition that fits it and some that do not.
TEST(SolveLine, AgreesWithEnumerationOnEveryShortLine) {
  nonogram::LineScratch scratch;
  for (std::size_t length = 0; length <= 6; ++length) {
    // Every definition that fits: the black runs of the 2^length all-decided lines.
    std::vector<LineDefinition> definitions = {
        {0}, {-2}, {1, 0}, {static_cast<std::int32_t>(length) + 1}};
    for (const Line& full : reference::expandLine(Line(length, Cell::Unknown))) {
      definitions.push_back(reference::blackRuns(full));
    }
    std::size_t count = 1;
    for (std::size_t i = 0; i < length; ++i) count *= 3;
    for (std::size_t number = 0; number < count; ++number) {
      Line line;
      // Every line over {Unknown, Black, White}: the digits of `number` in base 3.
      for (std::size_t i = 0, rest = number; i < length; ++i, rest /= 3) {
        line.push_back(static_cast<Cell>(rest % 3));
      }
      for (const LineDefinition& definition : definitions) {
        ASSERT_EQ(fastAnswer(definition, line, scratch), referenceAnswer(definition, line))
            << describe(definition, line);
      }
    }
  }
}

// Random lines of up to 12 cells, with definitions taken from random completions (so most of
// them fit) and random ones (empty, zero, negative, too long, too many entries).
TEST(SolveLine, AgreesWithEnumerationOnRandomLines) {
  std::mt19937 random(20261215);
  nonogram::LineScratch scratch;  // shared across calls of every size
  for (int round = 0; round < 20000; ++round) {
    const std::size_t length = random() % 13;
    Line line(length);
    const unsigned unknownPercent = random() % 101;
    Line picture(length);
    for (std::size_t i = 0; i < length; ++i) {
      picture[i] = random() % 2 ? Cell::Black : Cell::White;
      line[i] = random() % 100 < unknownPercent ? Cell::Unknown : picture[i];
      if (random() % 20 == 0) line[i] = random() % 2 ? Cell::Black : Cell::White;  // noise
    }
    LineDefinition definition = reference::blackRuns(picture);
    if (random() % 4 == 0) {
      definition.clear();
      const std::size_t entries = random() % 8;
      for (std::size_t e = 0; e < entries; ++e) {
        definition.push_back(static_cast<std::int32_t>(random() % 16) - 2);
      }
    }
    ASSERT_EQ(fastAnswer(definition, line, scratch), referenceAnswer(definition, line))
        << describe(definition, line);
  }
}

// Random lines too long to enumerate, against the plain dynamic program: up to 400 cells, and
// thousands of cells and runs, whose sets the solver keeps only in part. Pictures of cells
// drawn one by one, and pictures of runs and gaps up to `piece` cells long, whose runs span
// words of places and whose shifts move sets by whole words.
TEST(SolveLine, AgreesWithStateByStateSolverOnLongLines) {
  struct Lengths {
    std::size_t shortest;
    std::size_t longest;
    int rounds;
    std::size_t piece;  // 0: cells drawn one by one
  };
  std::mt19937 random(4242);
  nonogram::LineScratch scratch;
  for (const Lengths lengths :
       {Lengths{13, 400, 3000, 0}, Lengths{6000, 12000, 20, 0}, Lengths{300, 3000, 150, 300}}) {
    for (int round = 0; round < lengths.rounds; ++round) {
      const std::size_t length =
          lengths.shortest + random() % (lengths.longest - lengths.shortest + 1);
      const unsigned density = 10 + random() % 81;
      const unsigned givenPercent = random() % 100;
      Line picture(length);
      Line line(length);
      Cell colour = random() % 2 ? Cell::Black : Cell::White;
      std::size_t pieceLeft = 0;
      for (std::size_t i = 0; i < length; ++i) {
        if (lengths.piece == 0) {
          picture[i] = random() % 100 < density ? Cell::Black : Cell::White;
        } else {
          if (pieceLeft == 0) {
            colour = colour == Cell::Black ? Cell::White : Cell::Black;
            pieceLeft = 1 + random() % lengths.piece;
          }
          picture[i] = colour;
          --pieceLeft;
        }
        line[i] = random() % 100 < givenPercent ? picture[i] : Cell::Unknown;
        if (random() % 200 == 0) line[i] = random() % 2 ? Cell::Black : Cell::White;  // noise
      }
      const LineDefinition definition = reference::blackRuns(picture);
      ASSERT_EQ(fastAnswer(definition, line, scratch), stateByStateAnswer(definition, line))
          << describe(definition, line);
    }
  }
}

// Lines whose slack lies near 64, 128, 192 or 256 cells, on either side, or anywhere between,
// so that the places of each run fill one to four words or just overflow them: runs short and
// longer than a word or two (or three), the line given in part (from its ends too), as a few
// stretches that its White cells split, or contradicted.
TEST(SolveLine, AgreesWithStateByStateSolverWhenTheSlackNearlyFillsAFewWords) {
  struct Slacks {
    std::size_t smallest;
    std::size_t count;    // slacks in [smallest, smallest + count)
    std::size_t maxRuns;  // runs in [1, maxRuns]
    std::size_t longRun;  // a long run's length in [longRun, 2.5 * longRun)
    unsigned seed;
    int rounds;
  };
  const Slacks cases[] = {
      {48, 24, 6, 40, 6364, 3000},     // about one word
      {112, 24, 6, 64, 1284, 2000},    // about two words
      {64, 64, 12, 40, 6465, 2000},    // two words, long lines that fall into stretches
      {176, 24, 6, 128, 1921, 1000},   // about three words, runs longer than two words
      {240, 24, 6, 160, 2561, 1000},   // about four words
      {128, 128, 12, 100, 3841, 600},  // three and four words, lines that fall into stretches
  };
  nonogram::LineScratch scratch;
  for (const Slacks& slacks : cases) {
    std::mt19937 random(slacks.seed);
    for (int round = 0; round < slacks.rounds; ++round) {
      const std::size_t runs = 1 + random() % slacks.maxRuns;
      const std::size_t slack = slacks.smallest + random() % slacks.count;
      LineDefinition definition;
      for (std::size_t j = 0; j < runs; ++j) {
        definition.push_back(static_cast<std::int32_t>(
            random() % 3 == 0 ? slacks.longRun + random() % (3 * slacks.longRun / 2)
                              : 1 + random() % 8));
      }
      // A completion: the slack spread over the gaps.
      std::vector<std::size_t> extra(runs + 1, 0);
      for (std::size_t cell = 0; cell < slack; ++cell) ++extra[random() % (runs + 1)];
      Line picture;
      for (std::size_t j = 0; j <= runs; ++j) {
        picture.insert(picture.end(), extra[j] + (j > 0 && j < runs ? 1 : 0), Cell::White);
        if (j < runs) picture.insert(picture.end(), definition[j], Cell::Black);
      }
      const unsigned givenPercent = random() % 4 == 0 ? 100 : random() % 60;
      const std::size_t givenEnds = random() % 3 == 0 ? random() % 40 : 0;
      Line line(picture.size());
      for (std::size_t i = 0; i < line.size(); ++i) {
        const bool atEnd = i < givenEnds || i + givenEnds >= line.size();
        line[i] = atEnd || random() % 100 < givenPercent ? picture[i] : Cell::Unknown;
        if (random() % 150 == 0) line[i] = random() % 2 ? Cell::Black : Cell::White;  // noise
      }
      ASSERT_EQ(fastAnswer(definition, line, scratch), stateByStateAnswer(definition, line))
          << describe(definition, line);
    }
  }
}

TEST(LineModel, ExpandLineCountsOverUnknownCellsBlackFirst) {
  std::vector<std::string> expanded;
  for (const Line& completion : reference::expandLine(reference::parse("UBU"))) {
    expanded.push_back(letters(completion));
  }
  EXPECT_EQ(expanded, (std::vector<std::string>{"BBB", "BBW", "WBB", "WBW"}));
  EXPECT_EQ(reference::expandLine(Line{}).size(), 1U);
  EXPECT_EQ(reference::expandLine(Line(10, Cell::Unknown)).size(), 1024U);
  EXPECT_EQ(reference::expandLine(reference::parse("BWB")).size(), 1U);
}

TEST(LineModel, BlackRunsMergeAndDisplay) {
  EXPECT_EQ(reference::blackRuns(reference::parse("BBWB")), (LineDefinition{2, 1}));
  EXPECT_EQ(reference::blackRuns(reference::parse("WWW")), LineDefinition{});
  EXPECT_EQ(reference::blackRuns(Line{}), LineDefinition{});
  EXPECT_EQ(reference::blackRuns(reference::parse("BUBB")), (LineDefinition{1, 2}));

  const Cell cells[] = {Cell::Unknown, Cell::Black, Cell::White};
  for (const Cell a : cells) {
    for (const Cell b : cells) {
      EXPECT_EQ(reference::mergeCells(a, b), a == b ? a : Cell::Unknown);
    }
  }
  EXPECT_EQ(letters(reference::mergeLines(reference::parse("BWUB"), reference::parse("BBU"))),
            "BUU");

  EXPECT_EQ(reference::toString(reference::parse("UBW")), "[Unknown,Black,White]");
  EXPECT_EQ(reference::toString(Line{}), "[]");
}

}  // namespace
