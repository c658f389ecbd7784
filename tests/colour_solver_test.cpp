// The colour line and grid solvers against enumeration, brute force and, on one-colour puzzles,
// the black-and-white solver.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "reference/ColourSolvers.h"
#include "reference/Letters.h"
#include "solver/Colour.h"
#include "solver/Nonogram.h"
#include "solver/colour/ColourGrid.h"
#include "solver/colour/ColourLine.h"

namespace {

using nonogram::Cell;
using nonogram::colourBit;
using nonogram::ColourDefinition;
using nonogram::ColourEntry;
using nonogram::ColourGrid;
using nonogram::ColourLine;
using nonogram::Colours;
using nonogram::kEmptyColour;
using reference::colourLetters;
using reference::Painted;

// The cells of a line from letters: "-" empty, "a".. a colour, "*" empty or any of colours 1 to
// 4, "(..)" a set.
ColourLine lineOf(const std::string& text) {
  // Cells are bit sets: bit 0 stands for empty and bit c for colour c, so "a" becomes colour 1 and
  // sets 0x02. One character makes one cell, except that a whole parenthesised set makes one cell
  // too.
  ColourLine line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '*') {
      line.push_back(0x1F);
    } else if (ch == '-') {
      line.push_back(kEmptyColour);
    } else if (ch == '(') {
      Colours set = 0;
      // The first ++i steps over the opening parenthesis, and the outer loop's own ++i steps over
      // the closing one. "(-ab)" collects 0x01, 0x02 and 0x04 into the single cell 0x07. The
      // closing parenthesis is the only end this loop has, so each set in a test case must be
      // closed.
      for (++i; text[i] != ')'; ++i)
        set |= text[i] == '-' ? kEmptyColour : colourBit(text[i] - 'a' + 1);
      line.push_back(set);
    } else {
      line.push_back(colourBit(ch - 'a' + 1));
    }
  }
  return line;
}

// A definition from text such as "2a 1a 1b".
ColourDefinition definitionOf(const std::string& text) {
  ColourDefinition definition;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    // A token is an optional minus sign, decimal digits and one colour letter: "12b" gives length
    // 12 and colour 2, "-1a" gives length -1 and colour 1. Negative lengths can be written so that
    // cases can check how the solvers answer them.
    std::int32_t length = 0;
    bool negative = text[i] == '-';
    if (negative) ++i;
    while (text[i] >= '0' && text[i] <= '9') length = 10 * length + (text[i++] - '0');
    definition.push_back(
        {negative ? -length : length, static_cast<std::uint8_t>(text[i++] - 'a' + 1)});
  }
  return definition;
}

// Builds the text shown when a check fails, such as "[2a 1b] on " followed by the letters of the
// line. Lengths are printed as they are, so a zero or negative run stays visible.
std::string describe(const ColourDefinition& definition, std::span<const Colours> line) {
  std::string text = "[";
  for (std::size_t i = 0; i < definition.size(); ++i) {
    if (i > 0) text += ' ';
    text += std::to_string(definition[i].length);
    text += colourLetters(colourBit(definition[i].colour));
  }
  return text + "] on " + colourLetters(line);
}

// Turns both outcomes of the solver into one string, so that a test compares a single value with
// slowAnswer. Only NoSolution becomes "fail"; another exception escapes and fails the test. The
// output is made as long as the line because solveColourLine refuses one of another length. The
// caller keeps the scratch between calls, so a line is also solved with whatever an earlier one
// left in it.
std::string fastAnswer(const ColourDefinition& definition, const ColourLine& line,
                       nonogram::ColourScratch& scratch) {
  ColourLine out(line.size());
  try {
    nonogram::solveColourLine(definition, line, out, scratch);
  } catch (const nonogram::NoSolution&) {
    return "fail";
  }
  return colourLetters(out);
}

// Gives the reference's result in the same form as fastAnswer: an empty optional reads "fail",
// while a solved line of no cells reads as the empty string.
std::string slowAnswer(const ColourDefinition& definition, const ColourLine& line) {
  const std::optional<ColourLine> solved = reference::solveColourLine(definition, line);
  return solved ? colourLetters(*solved) : "fail";
}

// A random painted line: each cell a colour of 1..colours with probability `density`, else empty.
Painted paint(std::size_t n, int colours, double density, std::mt19937_64& rng) {
  // Empty is stored as 0 and colours from 1, so a painted value can go straight into colourBit.
  std::bernoulli_distribution filled(density);
  std::uniform_int_distribution<int> colour(1, colours);
  Painted line(n);
  for (int& cell : line) cell = filled(rng) ? colour(rng) : 0;
  return line;
}

// The cells of `painted` as a solver receives them: each given, or narrowed to a random set that
// still holds its colour, or left open (empty or any colour of the palette); now and then one
// cell narrowed to a set without its colour, which mostly makes a contradiction.
ColourLine given(const Painted& painted, int colours, std::mt19937_64& rng) {
  // With 3 colours this is (2 << 3) - 1 = 15, which is bit 0 for empty and bits 1 to 3 for the
  // colours.
  const Colours palette = (Colours{2} << colours) - 1;
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_int_distribution<Colours> subset(0, palette);
  ColourLine line;
  for (const int colour : painted) {
    // One value in ten gives the cell outright, two narrow it and the other seven leave it open.
    const int pick = kind(rng);
    if (pick == 0) {
      line.push_back(colourBit(colour));
    } else if (pick <= 2) {
      // The random subset may lack the painted colour or even be 0. Putting the bit back keeps the
      // painting itself a valid completion of the line.
      line.push_back((subset(rng) | colourBit(colour)) & palette);
    } else {
      line.push_back(palette);
    }
  }
  // Testing for an empty line first keeps the remainder below from dividing by zero.
  if (!line.empty() && kind(rng) == 0) {
    const std::size_t i = rng() % line.size();
    // The set can come out as 0, a cell that admits neither empty nor a colour, so the solvers
    // meet that input too.
    const Colours wrong = subset(rng) & ~colourBit(painted[i]);
    line[i] = wrong;
  }
  return line;
}

// A random definition: the runs of a random painting, or now and then runs of any length
// (zero and negative ones among them) and colour.
ColourDefinition randomDefinition(std::size_t n, int colours, std::mt19937_64& rng,
                                  const Painted& painted) {
  // Four definitions in five come from the painting, so they fit the line unless its cells were
  // spoiled. The fifth is free and need not fit at all.
  if (rng() % 5 != 0) return reference::colourRuns(painted);
  ColourDefinition definition;
  const std::size_t k = rng() % 5;
  for (std::size_t j = 0; j < k; ++j) {
    // For n = 12 the first part lies between 0 and 7, and one time in sixteen 1 is taken off. The
    // lowest length is therefore -1 and the highest may be longer than half the line.
    const auto length = static_cast<std::int32_t>(rng() % (n / 2 + 2)) - (rng() % 16 == 0 ? 1 : 0);
    definition.push_back({length, static_cast<std::uint8_t>(1 + rng() % colours)});
  }
  return definition;
}

// Checks hand-written answers against both the solver and the reference, so a mistake shared by
// the two would still show here.
TEST(ColourLine, WorkedCases) {
  struct Case {
    std::string definition;
    std::string line;
    std::string expected;
  };
  // In the first case the runs need 2 + 1 (gap) + 1 + 1 = 5 cells, as a and b may touch. With b
  // fixed at cell 4, counted from 0, they fill cells 0 to 4 exactly. For "3b" on five open cells
  // the run can start at 0, 1 or 2, and only the middle cell is covered each time. For "1a 1a" on
  // three cells (ab) the gap would have to be empty, which no cell allows, hence "fail".
  const std::vector<Case> cases = {
      // The example above the algorithm: the b at cell 4 pins every run.
      {"2a 1a 1b", "****b*", "aa-ab-"},
      {"2a 1a 1b", "******", "(-a)a(-a)(-a)(-ab)(-b)"},
      // Different colours may touch, one colour needs a gap.
      {"2a 2b", "****", "aabb"},
      {"2a 2a", "*****", "aa-aa"},
      {"2a 2a", "****", "fail"},
      {"1a 1b", "***", "(-a)(-ab)(-b)"},
      {"", "**", "--"},
      {"", "*a", "fail"},
      {"1a", "", "fail"},
      {"", "", ""},
      {"3b", "**-**", "fail"},
      {"3b", "*****", "(-b)(-b)b(-b)(-b)"},
      {"1a 1a", "(-a)(-a)(-a)", "a-a"},
      {"1a 1a", "(ab)(ab)(ab)", "fail"},
      {"1c", "(ab)**", "fail"},
      {"1c", "(-a)*(-b)", "-c-"},
      {"0a", "***", "fail"},
      {"-1a", "***", "fail"},
      {"2a", "(-a)(-b)(-a)", "fail"},
      {"1a 1b 1a", "***", "aba"},
      {"1a 1b 1a", "****", "(-a)(-ab)(-ab)(-a)"},
  };
  // One scratch serves every case, so failing, empty and longer lines follow each other on the
  // same buffers.
  nonogram::ColourScratch scratch;
  for (const Case& c : cases) {
    const ColourDefinition definition = definitionOf(c.definition);
    const ColourLine line = lineOf(c.line);
    const std::string shown = describe(definition, line);
    EXPECT_EQ(fastAnswer(definition, line, scratch), c.expected) << shown;
    EXPECT_EQ(slowAnswer(definition, line), c.expected) << "reference, " << shown;
  }
}

// The placing reference against the plain one: every completion of the cells whose runs are
// the definition.
TEST(ColourReference, PlacingAgreesWithEveryCompletion) {
  std::mt19937_64 rng(11);
  for (int round = 0; round < 3000; ++round) {
    const int colours = 2 + static_cast<int>(rng() % 3);
    // At most 6 cells, because the completions are listed one by one: with 4 colours an open line
    // already has 5^6 = 15625 of them.
    const std::size_t n = rng() % 7;
    const Painted painted = paint(n, colours, 0.6, rng);
    const ColourDefinition definition = randomDefinition(n, colours, rng, painted);
    const ColourLine line = given(painted, colours, rng);
    // Stays unset until a completion matches. That keeps "no completion" apart from a line of no
    // cells, whose answer is the empty string.
    std::optional<ColourLine> expected;
    for (const Painted& completion : reference::expandColourLine(line)) {
      if (reference::colourRuns(completion) != definition) continue;
      // Cells start at 0 and gather the colour that each matching completion has there. For "1a"
      // on two open cells the completions a- and -a add up to (-a)(-a).
      if (!expected) expected = ColourLine(n, 0);
      for (std::size_t i = 0; i < n; ++i) (*expected)[i] |= colourBit(completion[i]);
    }
    EXPECT_EQ(slowAnswer(definition, line), expected ? colourLetters(*expected) : "fail")
        << describe(definition, line);
  }
}

// Compares the solver with the reference on random lines of 0 to 12 cells, first with a separate
// output and then in place. ASSERT stops at the first difference, so one fault does not print
// thousands of lines.
TEST(ColourLine, AgreesWithEnumeration) {
  std::mt19937_64 rng(7);
  nonogram::ColourScratch scratch;
  for (int round = 0; round < 20000; ++round) {
    const int colours = 2 + static_cast<int>(rng() % 3);
    const std::size_t n = rng() % 13;
    // Ranges from 0.3 to 0.9 in steps of 0.1, from loose lines with many placements to nearly full
    // ones.
    const double density = 0.3 + 0.1 * static_cast<double>(rng() % 7);
    const Painted painted = paint(n, colours, density, rng);
    const ColourDefinition definition = randomDefinition(n, colours, rng, painted);
    const ColourLine line = given(painted, colours, rng);
    // Taken once from the untouched line and used for both checks below.
    const std::string expected = slowAnswer(definition, line);
    ASSERT_EQ(fastAnswer(definition, line, scratch), expected) << describe(definition, line);
    // In place, into the line it reads.
    ColourLine inPlace = line;
    std::string answer;
    try {
      // Input and output are the same cells here, so a solver that wrote a cell before it had
      // finished reading the line would give another answer. After NoSolution only the failure is
      // compared, not what the line then holds.
      nonogram::solveColourLine(definition, inPlace, inPlace, scratch);
      answer = colourLetters(inPlace);
    } catch (const nonogram::NoSolution&) {
      answer = "fail";
    }
    ASSERT_EQ(answer, expected) << "in place, " << describe(definition, line);
  }
}

// Lines that go in blocks of runs (forced by a tiny bound) against the same lines kept whole.
TEST(ColourLine, BlocksOfRunsAgreeWithWholeRows) {
  std::mt19937_64 rng(5);
  nonogram::ColourScratch scratch;
  for (int round = 0; round < 3000; ++round) {
    const int colours = 1 + static_cast<int>(rng() % 4);
    const std::size_t n = 1 + rng() % 80;
    const Painted painted = paint(n, colours, 0.6, rng);
    // The definition always matches the painting, so a contradiction can come only from the cell
    // that given() sometimes spoils.
    const ColourDefinition definition = reference::colourRuns(painted);
    const ColourLine line = given(painted, colours, rng);
    ColourLine whole(n);
    ColourLine blocks(n);
    // The last argument is the bound. A very large one here keeps the row whole, while the second
    // call draws one from 0 to 39.
    const auto wholeStatus = nonogram::solveColourLineKeeping(definition, line, whole, scratch, {},
                                                              std::size_t{1} << 22);
    const auto blockStatus =
        nonogram::solveColourLineKeeping(definition, line, blocks, scratch, {}, rng() % 40);
    ASSERT_EQ(blockStatus, wholeStatus) << describe(definition, line);
    // The output cells are compared only for a solved line; otherwise equal statuses are all that
    // is asked.
    if (wholeStatus == nonogram::ColourStatus::Solved) {
      ASSERT_EQ(colourLetters(blocks), colourLetters(whole)) << describe(definition, line);
    }
  }
}

// One colour: black is colour 1, white is empty, unknown either.
Colours fromCell(Cell cell) {
  return cell == Cell::Black   ? colourBit(1)
         : cell == Cell::White ? kEmptyColour
                               : kEmptyColour | colourBit(1);
}

// Reverses fromCell. Only the two single-bit sets count as decided; any other set reads as
// unknown.
Cell toCell(Colours cell) {
  return cell == colourBit(1) ? Cell::Black : cell == kEmptyColour ? Cell::White : Cell::Unknown;
}

// Gives each run colour 1, the colour that fromCell uses for black, so {3, 1} becomes 3a 1a.
ColourDefinition blackEntries(const nonogram::LineDefinition& definition) {
  ColourDefinition entries;
  for (const std::int32_t length : definition) entries.push_back({length, 1});
  return entries;
}

// Gives the same clue and cells to the black-and-white solver and to two colour entry points, and
// asks for the same failure or the same cells from each.
TEST(ColourLine, OneColourGivesTheBlackAndWhiteAnswer) {
  std::mt19937_64 rng(3);
  nonogram::LineScratch scratch;
  nonogram::ColourScratch colourScratch;
  for (int round = 0; round < 20000; ++round) {
    // Every tenth round takes a line of up to 299 cells, the others stay below 40.
    const std::size_t n = round % 10 == 0 ? rng() % 300 : rng() % 40;
    const Painted painted = paint(n, 1, 0.3 + 0.1 * static_cast<double>(rng() % 5), rng);
    nonogram::LineDefinition definition;
    for (const ColourEntry& entry : reference::colourRuns(painted))
      definition.push_back(entry.length);
    // One definition in eight gets a run longer by one, so it no longer matches the painting and
    // may not fit the cells.
    if (rng() % 8 == 0 && !definition.empty()) definition[rng() % definition.size()] += 1;
    nonogram::Line line(n);
    for (std::size_t i = 0; i < n; ++i) {
      // One cell in eight shows its true value, one gets a random value that may contradict the
      // clue, and the other six stay unknown.
      const auto pick = rng() % 8;
      line[i] = pick == 0   ? (painted[i] != 0 ? Cell::Black : Cell::White)
                : pick == 1 ? (rng() % 2 == 0 ? Cell::Black : Cell::White)
                            : Cell::Unknown;
    }
    nonogram::Line expected(n);
    bool expectedFails = false;
    try {
      nonogram::solveLine(definition, line, expected, scratch);
    } catch (const nonogram::NoSolution&) {
      expectedFails = true;
    }
    // Made from the given line, not from the solved one, so the colour solvers start with the same
    // knowledge.
    ColourLine cells;
    for (const Cell cell : line) cells.push_back(fromCell(cell));
    // The public solve hands one colour to the black-and-white solver; the reachability solve
    // alone must agree with it.
    const std::string shown = describe(blackEntries(definition), cells);
    for (const bool reachability : {false, true}) {
      ColourLine out(n);
      // These two calls report a contradiction by status, whereas solveLine throws. The check
      // below puts both on one footing.
      const auto status =
          reachability
              ? nonogram::solveColourLineKeeping(blackEntries(definition), cells, out,
                                                 colourScratch, {}, nonogram::kColourKeptCounts)
              : nonogram::solveColourLineCells(blackEntries(definition), cells, out, colourScratch);
      ASSERT_EQ(status == nonogram::ColourStatus::NoCompletion, expectedFails)
          << shown << (reachability ? " by reachability" : "");
      // There are no cells to compare after a failure, but the loop goes on so that the other
      // entry point's status is checked as well.
      if (expectedFails) continue;
      nonogram::Line answer;
      for (const Colours cell : out) answer.push_back(toCell(cell));
      ASSERT_EQ(reference::letters(answer), reference::letters(expected))
          << shown << (reachability ? " by reachability" : "");
    }
  }
}

TEST(ColourLine, RefusesWhatItCannotRead) {
  nonogram::ColourScratch scratch;
  const ColourLine line(3, 0x1F);
  ColourLine shorter(2);
  struct Case {
    ColourDefinition definition;
    // A span does not own its cells, so both output lines are declared before the cases and
    // outlive them.
    std::span<Colours> out;
    std::string message;
  };
  ColourLine out(3);
  // Entries are counted from 1 in the messages, so the bad colour in second place is "entry 2".
  // Colours 0 and 64 lie just outside the range on either side.
  const std::vector<Case> cases = {
      {{{1, 1}}, shorter, "solveColourLine: the output line has 2 cells, the line 3"},
      {{{1, 1}, {1, 0}}, out, "solveColourLine: entry 2 has colour 0; colours are 1 to 63"},
      {{{1, 64}}, out, "solveColourLine: entry 1 has colour 64; colours are 1 to 63"},
  };
  for (const Case& c : cases) {
    try {
      nonogram::solveColourLine(c.definition, line, c.out, scratch);
      // Without this line a call that returns normally would pass unnoticed.
      ADD_FAILURE() << "no exception: " << c.message;
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

// --- Grids ---

struct ColourPuzzle {
  std::vector<ColourDefinition> rows;
  std::vector<ColourDefinition> cols;
  // The painting that the clues were read from, row by row. It need not be the only solution, and
  // once a clue is spoiled it may not be a solution at all.
  std::vector<Painted> picture;
};

// Paints the rows first and reads all clues from that picture, so the puzzle has a solution unless
// a clue is spoiled at the end. A height or width of 0 is allowed.
ColourPuzzle randomPuzzle(std::size_t height, std::size_t width, int colours,
                          std::mt19937_64& rng) {
  ColourPuzzle puzzle;
  const double density = 0.3 + 0.1 * static_cast<double>(rng() % 6);
  for (std::size_t r = 0; r < height; ++r)
    puzzle.picture.push_back(paint(width, colours, density, rng));
  for (std::size_t r = 0; r < height; ++r)
    puzzle.rows.push_back(reference::colourRuns(puzzle.picture[r]));
  for (std::size_t c = 0; c < width; ++c) {
    // The picture is stored by rows, so each column is gathered cell by cell before its runs are
    // read.
    Painted column;
    for (std::size_t r = 0; r < height; ++r) column.push_back(puzzle.picture[r][c]);
    puzzle.cols.push_back(reference::colourRuns(column));
  }
  // Now and then a clue spoiled: the puzzle mostly has no solution then.
  if (rng() % 6 == 0 && height > 0 && !puzzle.rows[0].empty()) puzzle.rows[0][0].length += 1;
  // The new colour may equal the old one, and then the clue is unchanged.
  if (rng() % 6 == 0 && width > 0 && !puzzle.cols[0].empty()) {
    puzzle.cols[0][0].colour = static_cast<std::uint8_t>(1 + rng() % colours);
  }
  return puzzle;
}

// Lists the clues only. The line handed to the other describe is empty, as the callers print the
// starting grid themselves where there is one.
std::string describe(const ColourPuzzle& puzzle) {
  std::string text = "rows";
  for (const ColourDefinition& definition : puzzle.rows) {
    text += ' ';
    text += describe(definition, {});
  }
  text += "; columns";
  for (const ColourDefinition& definition : puzzle.cols) {
    text += ' ';
    text += describe(definition, {});
  }
  return text;
}

// The grid solve, or with `byLines` the colour passes even on a one-colour grid.
std::string fastGrid(const ColourPuzzle& puzzle, const ColourGrid& start, bool byLines = false) {
  try {
    return colourLetters(byLines ? nonogram::solveColourGridByLines(puzzle.rows, puzzle.cols, start)
                                 : nonogram::solveColourGrid(puzzle.rows, puzzle.cols, start));
  } catch (const nonogram::NoSolution&) {
    return "fail";
  }
}

TEST(ColourGrid, AgreesWithPlainPasses) {
  std::mt19937_64 rng(17);
  for (int round = 0; round < 4000; ++round) {
    const int colours = 2 + static_cast<int>(rng() % 3);
    // Sides run from 0 to 5, so grids without rows, columns or cells are drawn as well.
    const std::size_t height = rng() % 6;
    const std::size_t width = rng() % 6;
    const ColourPuzzle puzzle = randomPuzzle(height, width, colours, rng);
    ColourGrid start(height, width, nonogram::cluesColours(puzzle.rows, puzzle.cols));
    // Some cells given, from the picture's row or at random.
    for (std::size_t r = 0; r < height && rng() % 2 == 0; ++r) {
      // The loop ends at the first row that loses the coin toss, so narrowed rows come from the
      // top without gaps. Empty is added to every given set, which means a given can rule out
      // colours but never empty. A contradiction can still arise when a painted cell loses its
      // colour.
      const ColourLine row = given(puzzle.picture[r], colours, rng);
      for (std::size_t c = 0; c < width; ++c)
        start.cells[start.index(r, c)] &= row[c] | kEmptyColour;
    }
    // Both ways of solving start from this same grid and must reach the reference's result,
    // undecided cells included.
    const std::optional<ColourGrid> expected =
        reference::colourPasses(puzzle.rows, puzzle.cols, start);
    for (const bool byLines : {false, true}) {
      ASSERT_EQ(fastGrid(puzzle, start, byLines), expected ? colourLetters(*expected) : "fail")
          << describe(puzzle) << " from " << colourLetters(start) << (byLines ? " by lines" : "");
    }
  }
}

// Line logic keeps every solution and fails only without one; a grid it decides whole is the
// only solution.
TEST(ColourGrid, KeepsEverySolutionOfBruteForce) {
  std::mt19937_64 rng(23);
  for (int round = 0; round < 1500; ++round) {
    const int colours = 2 + static_cast<int>(rng() % 3);
    const std::size_t height = 1 + rng() % 5;
    const std::size_t width = 1 + rng() % 5;
    const ColourPuzzle puzzle = randomPuzzle(height, width, colours, rng);
    const std::vector<ColourGrid> solutions =
        reference::allColourSolutions(puzzle.rows, puzzle.cols);
    // Stays unset when the solver throws NoSolution, which the empty handler below relies on.
    std::optional<ColourGrid> solved;
    try {
      solved = nonogram::solveColourPuzzle(puzzle.rows, puzzle.cols);
    } catch (const nonogram::NoSolution&) {
    }
    const std::string shown = describe(puzzle);
    // A failure is right only if brute force found nothing. The reverse is not asked: line logic
    // may leave cells open in a puzzle that has no solution.
    if (!solved) {
      EXPECT_TRUE(solutions.empty()) << shown;
      continue;
    }
    for (const ColourGrid& solution : solutions) {
      for (std::size_t i = 0; i < solution.cells.size(); ++i) {
        // A solution has one bit per cell, and that bit must survive. A solution's b is 0x04 and a
        // solved (-b) is 0x05, so the result is 0x04; a solved (-a) is 0x03 and would give 0.
        ASSERT_NE(solution.cells[i] & solved->cells[i], 0U)
            << shown << ": " << colourLetters(solution);
      }
    }
    const bool whole = std::all_of(solved->cells.begin(), solved->cells.end(),
                                   [](Colours cell) { return std::popcount(cell) == 1; });
    if (whole) {
      ASSERT_EQ(solutions.size(), 1U) << shown;
      EXPECT_EQ(solutions[0], *solved) << shown;
    }
  }
}

TEST(ColourGrid, OneColourGivesTheBlackAndWhiteAnswer) {
  std::mt19937_64 rng(29);
  for (int round = 0; round < 3000; ++round) {
    const std::size_t height = rng() % 13;
    const std::size_t width = rng() % 13;
    // With one colour the redrawn column colour is always 1, so only the lengthened row run can
    // spoil a clue here.
    const ColourPuzzle puzzle = randomPuzzle(height, width, 1, rng);
    std::vector<nonogram::LineDefinition> rows;
    std::vector<nonogram::LineDefinition> cols;
    for (const ColourDefinition& definition : puzzle.rows) {
      // The entry is added before its runs are read, so a row without runs still counts as a row.
      rows.emplace_back();
      for (const ColourEntry& entry : definition) rows.back().push_back(entry.length);
    }
    for (const ColourDefinition& definition : puzzle.cols) {
      cols.emplace_back();
      for (const ColourEntry& entry : definition) cols.back().push_back(entry.length);
    }
    nonogram::Grid start(height, width);
    for (Cell& cell : start.cells) {
      // Two cells in twelve are fixed without looking at the picture, so many starts contradict
      // the clues and the failing path is well used.
      const auto pick = rng() % 12;
      cell = pick == 0 ? Cell::Black : pick == 1 ? Cell::White : Cell::Unknown;
    }
    // Rows are joined with "/", so grids can be compared as one string and a failure takes the
    // same variable.
    std::string expected;
    try {
      const nonogram::Grid solved = nonogram::solveGrid(rows, cols, start);
      for (nonogram::Index r = 0; r < solved.rows; ++r) {
        if (r > 0) expected += '/';
        expected += reference::letters(solved.row(r));
      }
    } catch (const nonogram::NoSolution&) {
      expected = "fail";
    }
    ColourGrid colourStart(height, width, 0);
    for (std::size_t i = 0; i < start.cells.size(); ++i)
      colourStart.cells[i] = fromCell(start.cells[i]);
    // The public solve hands a one-colour grid to the black-and-white grid solver; the colour
    // passes must agree with it.
    for (const bool byLines : {false, true}) {
      std::string answer;
      try {
        const ColourGrid solved =
            byLines ? nonogram::solveColourGridByLines(puzzle.rows, puzzle.cols, colourStart)
                    : nonogram::solveColourGrid(puzzle.rows, puzzle.cols, colourStart);
        for (std::size_t r = 0; r < solved.rows; ++r) {
          nonogram::Line row;
          for (const Colours cell : solved.row(r)) row.push_back(toCell(cell));
          if (r > 0) answer += '/';
          answer += reference::letters(row);
        }
      } catch (const nonogram::NoSolution&) {
        answer = "fail";
      }
      ASSERT_EQ(answer, expected) << describe(puzzle) << " from " << colourLetters(colourStart)
                                  << (byLines ? " by lines" : "");
    }
  }
}

TEST(ColourGrid, RefusesAGridOfAnotherShape) {
  // Two rows and three columns need 6 cells, and a grid of 3 by 2 has 6 as well. The count alone
  // would not reveal the swapped sides, so the shape itself has to be checked.
  const std::vector<ColourDefinition> rows = {{{1, 1}}, {{1, 2}}};
  const std::vector<ColourDefinition> cols = {{{1, 1}}, {{1, 2}}, {}};
  try {
    nonogram::solveColourGrid(rows, cols, ColourGrid(3, 2, 7));
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& error) {
    EXPECT_EQ(std::string(error.what()),
              "solveColourGrid: the grid has 3 rows of 2 cells and 6 cells in all; the "
              "definitions ask for 2 rows of 3 cells");
  }
}

TEST(ColourGrid, ReportsProgressAndStopsAtTheCheckpoint) {
  std::mt19937_64 rng(31);
  // NoSolution is not caught in this test, so the puzzle drawn from this seed must be solvable.
  // Another seed or a change in randomPuzzle could break that.
  const ColourPuzzle puzzle = randomPuzzle(20, 20, 3, rng);
  nonogram::Progress progress;
  int calls = 0;
  const ColourGrid solved =
      nonogram::solveColourPuzzle(puzzle.rows, puzzle.cols, {[&] { ++calls; }, &progress});
  EXPECT_EQ(progress.cells, 400U);
  EXPECT_EQ(progress.cellsDecided, static_cast<nonogram::Index>(std::count_if(
                                       solved.cells.begin(), solved.cells.end(),
                                       [](Colours c) { return std::popcount(c) == 1; })));
  // There are 20 rows and 20 columns, and each must be solved at least once. The callback must run
  // at least as often as lines are solved.
  EXPECT_GE(progress.linesSolved, 40U);
  EXPECT_GE(calls, static_cast<int>(progress.linesSolved));

  // A type of its own shows that an exception from the callback reaches the caller unchanged. It
  // is thrown on the fifth call, which this puzzle reaches because the first solve already had to
  // make at least 40.
  struct Stop {};
  int left = 5;
  EXPECT_THROW(nonogram::solveColourPuzzle(puzzle.rows, puzzle.cols, {[&] {
                                             if (--left == 0) throw Stop{};
                                           }}),
               Stop);
}

}  // namespace
