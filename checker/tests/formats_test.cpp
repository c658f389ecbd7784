// The readers on hand-written files, round trips through the writers, and malformed files.
#include "checker/Formats.h"

#include <gtest/gtest.h>

#include <random>

#include "checker/tests/RandomPuzzle.h"

namespace {

using checker::Format;
using checker::FormatError;
using nonogram::Cell;
using nonogram::Grid;
using nonogram::LineDefinition;

using Clues = std::vector<LineDefinition>;

// One input text with everything the reader must make of it. The fixtures are built by position,
// so a field added or moved here has to be matched in each of them.
struct Fixture {
  const char* name;
  // Only a name to decide the format by; no file is opened. When it is empty, the format has to be
  // told from the text alone.
  const char* fileName;
  std::string text;
  Format format;
  // One inner list for each line, from the top for rows and from the left for columns. A line
  // without runs is an empty list, not a list holding 0.
  Clues rows;
  Clues cols;
  std::string title;
  std::string author;
  std::string goal;  // row-major, 'X' Black and '.' White; empty for none
};

// Flattens a goal so that it compares with Fixture::goal. No grid gives the empty text, which is
// how a fixture says that no goal is expected. Row breaks are lost: the 2 x 3 goal of the "non"
// fixture becomes "XXX.X.", and its shape is checked only through the numbers of row and column
// clues.
std::string pictureOf(const std::optional<Grid>& grid) {
  std::string text;
  if (grid) {
    for (const Cell cell : grid->cells) text += cell == Cell::Black ? 'X' : '.';
  }
  return text;
}

// The fixtures also pin down what the readers tolerate. In "0,2 0" the zeros vanish, giving an
// empty row and {2}; in ",1 0x1" the empty piece before the comma is an empty column and 0x1 reads
// as 1; a third console line is ignored. Console numbers may be negative, so -1 stays in the clue,
// while the .non and XML readers refuse it as a run length.
TEST(CheckerFormats, ReadsEachFormat) {
  const Fixture fixtures[] = {
      {"console",
       "a.txt",
       "3,1,3\n1 1,3,1 1\n",
       Format::Console,
       {{3}, {1}, {3}},
       {{1, 1}, {3}, {1, 1}},
       "",
       "",
       ""},
      {"console with empty pieces, zeros and CR LF",
       "",
       "0,2 0\r\n,1 0x1\r\nignored\n",
       Format::Console,
       {{}, {2}},
       {{}, {1, 1}},
       "",
       "",
       ""},
      {"console with other number forms",
       "",
       "(2),1e0\n-1,1\n",
       Format::Console,
       {{2}, {1}},
       {{-1}, {1}},
       "",
       "",
       ""},
      {"non",
       "a.non",
       "catalogue \"x\"\ntitle \"Tee\"\nby \"Ann Author\"\nwidth 3\nheight 2\n\nrows\n3\n1\n\n"
       "columns\n1\n2\n1\n\ngoal \"111010\"\n",
       Format::Non,
       {{3}, {1}},
       {{1}, {2}, {1}},
       "Tee",
       "Ann Author",
       "XXX.X."},
      {"non with 0, spaces after commas and the goal on its own lines",
       "x",
       "width 2\nheight 2\nrows\n0\n1, 1\ncolumns\n1\n1\ngoal\n00\n11\n",
       Format::Non,
       {{}, {1, 1}},
       {{1}, {1}},
       "",
       "",
       "..XX"},
      {"non with lines it does not know and a goal of any filled character",
       "a.non",
       "width 1\nheight 1\nfrobnicate 3\ncollection \"c\"\nrows\n1\ncolumns\n1\ngoal \"2\"\n",
       Format::Non,
       {{1}},
       {{1}},
       "",
       "",
       "X"},
      {"nin",
       "a.nin",
       "3 2\n3\n1\n1\n2\n1\n",
       Format::Nin,
       {{3}, {1}},
       {{1}, {2}, {1}},
       "",
       "",
       ""},
      {"nin told by its lines",
       "",
       "2 2\n0\n1 1\n1\n1\n",
       Format::Nin,
       {{}, {1, 1}},
       {{1}, {1}},
       "",
       "",
       ""},
      {"two numbers on the first line of a two-line file: console",
       "",
       "2 2\n1\n",
       Format::Console,
       {{2, 2}},
       {{1}},
       "",
       "",
       ""},
      {"xml",
       "a.xml",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE pbn SYSTEM \"pbn-0.3.dtd\">\n<puzzleset>\n"
       "<puzzle type=\"grid\" defaultcolor=\"black\">\n<title>Tee</title>\n"
       "<author>Ann</author>\n<color name=\"white\" char=\".\">fff</color>\n"
       "<color name=\"black\" char=\"X\">000</color>\n<clues type=\"columns\">\n"
       "<line><count>1</count></line><line><count>2</count></line>"
       "<line><count>1</count></line>\n</clues>\n<clues type=\"rows\">\n"
       "<line><count>3</count></line>\n<line><count>1</count></line>\n</clues>\n"
       "<solution type=\"goal\"><image>\n|XXX|\n|.X.|\n</image></solution>\n"
       "</puzzle>\n</puzzleset>\n",
       Format::Xml,
       {{3}, {1}},
       {{1}, {2}, {1}},
       "Tee",
       "Ann",
       "XXX.X."},
      {"xml with its own characters and an empty line",
       "",
       "<puzzle><color name=\"black\" char=\"#\"/><color name=\"white\" char=\"-\"/>"
       "<clues type=\"rows\"><line/><line><count>1</count></line></clues>"
       "<clues type=\"columns\"><line><count>1</count></line></clues>"
       "<solution><image>|-|\n|#|</image></solution></puzzle>",
       Format::Xml,
       {{}, {1}},
       {{1}},
       "",
       "",
       ".X"},
  };
  for (const Fixture& fixture : fixtures) {
    // The expectations below do not stop the loop, so a failure needs the fixture's name to be
    // told from the others.
    SCOPED_TRACE(fixture.name);
    // Detection is tested by itself first, then again through readPuzzle with the same text and
    // name. If only the second format check fails, the fault lies in reading and not in detection.
    EXPECT_EQ(checker::detectFormat(fixture.text, fixture.fileName), fixture.format);
    const checker::Puzzle puzzle = checker::readPuzzle(fixture.text, fixture.fileName);
    EXPECT_EQ(puzzle.format, fixture.format);
    EXPECT_EQ(puzzle.rows, fixture.rows);
    EXPECT_EQ(puzzle.cols, fixture.cols);
    EXPECT_EQ(puzzle.title, fixture.title);
    EXPECT_EQ(puzzle.author, fixture.author);
    EXPECT_EQ(pictureOf(puzzle.goal), fixture.goal);
  }
}

// The text is valid both ways: as .nin it is width 1, height 1, a row clue and a column clue; as
// console text its first line is one row with two runs, its second one column, and the third is
// ignored.
TEST(CheckerFormats, TheExtensionSettlesWhatTheContentLeavesOpen) {
  const std::string text = "1 1\n1\n1\n";  // a 1 x 1 .nin puzzle, or a console puzzle
  EXPECT_EQ(checker::detectFormat(text, "p.nin"), Format::Nin);
  EXPECT_EQ(checker::detectFormat(text, "p.NIN"), Format::Nin);
  EXPECT_EQ(checker::detectFormat(text, "p.txt"), Format::Console);
  EXPECT_EQ(checker::detectFormat(text, ""), Format::Nin);
  // Shows which reader ran, not just which format was named: the .nin reader would give the single
  // row {1}.
  EXPECT_EQ(checker::readPuzzle(text, "p.txt").rows, (Clues{{1, 1}}));
}

TEST(CheckerFormats, WritersRoundTrip) {
  // A fixed seed, so that a failing round comes back on the next run.
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    checker::Puzzle puzzle = checker::testing::randomPuzzle(random, 9);
    // Copied before the reset below, and dereferenced unchecked: randomPuzzle has to supply a
    // goal.
    const Grid goal = *puzzle.goal;
    // Console and .nin texts carry no goal, so their originals must have none for the comparison
    // at the end to hold. The other two formats get the copy back.
    puzzle.goal.reset();
    for (const Format format : {Format::Console, Format::Non, Format::Nin, Format::Xml}) {
      // A fresh copy for each format, so that the title, author and goal set for one do not leak
      // into the next.
      checker::Puzzle original = puzzle;
      original.format = format;
      if (format == Format::Non || format == Format::Xml) {
        original.title = "Puzzle \"" + std::to_string(round) + "\" & more";
        original.author = "Someone <" + std::to_string(round) + ">";
        // The characters & < > are markup in XML, so this title, like the author above, survives
        // only if the writer escapes them and the reader restores them.
        if (format == Format::Xml) original.title = "Puzzle & <" + std::to_string(round) + ">";
        // A .non title stands between double quotes, so this one contains none: round 5 gives
        // Puzzle 5.
        if (format == Format::Non) original.title = "Puzzle " + std::to_string(round);
        if (format == Format::Non) original.author = "Someone";
        original.goal = goal;
      }
      const std::string text = checker::writePuzzle(original, format);
      SCOPED_TRACE(text);
      // With no file name, each written text must also be recognisable by its content.
      const checker::Puzzle read = checker::readPuzzle(text, "");
      EXPECT_EQ(read.format, format);
      EXPECT_EQ(read.rows, original.rows);
      EXPECT_EQ(read.cols, original.cols);
      EXPECT_EQ(read.title, original.title);
      EXPECT_EQ(read.author, original.author);
      EXPECT_EQ(read.goal, original.goal);
    }
  }
}

// Messages are compared whole, line numbers included. A rows section cut short by "columns" names
// that line, 5, while a columns section cut short by the end of the text names none. In the case
// that repeats width and height after the rows, the goal's 4 cells are held against the 1 row and
// 2 columns actually read, hence "the puzzle 2".
TEST(CheckerFormats, MalformedFilesGetAClearMessage) {
  const struct {
    const char* fileName;
    std::string text;
    const char* message;
  } cases[] = {
      {"", "", "the puzzle needs a line of row clues and one of column clues"},
      {"", "1,1\n", "the puzzle needs a line of row clues and one of column clues"},
      {"", "1,+3\n1\n", "line 1: \"+3\" is not a number"},
      {"", "1\n1 x\n", "line 2: \"x\" is not a number"},
      {"a.non", "width 2\nheight 1\nrows\n2\ncolumns\n1\n",
       "the columns section ends after 1 of 2 lines"},
      {"a.non", "width 2\nheight 2\nrows\n2\ncolumns\n1\n1\n",
       "line 5: the rows section ends after 1 of 2 lines"},
      {"a.non", "rows\n1\n", "line 1: rows before height"},
      {"a.non", "width 0\n", "line 1: width must be at least 1"},
      {"a.non", "width 1\nheight 1\nrows\n+1\ncolumns\n1\n", "line 4: \"+1\" is not a run length"},
      {"a.non", "width 1\nheight 1\nrows\n1\n", "no columns section"},
      {"a.non", "width 1\nheight 1\nrows\n1\ncolumns\n1\ngoal \"10\"\n",
       "goal: the goal has 2 cells, the puzzle 1"},
      {"a.non", "width 1\nheight 1\nfrobnicate\n", "no rows section"},
      {"a.non", "width 3\nheight 1\nrows\n1\nwidth 2\nheight 2\ncolumns\n1\n1\ngoal \"1011\"\n",
       "goal: the goal has 4 cells, the puzzle 2"},
      {"a.nin", "2 2\n1\n1\n1\n", "expected 2 row and 2 column lines, found 3"},
      {"a.nin", "2\n1\n1\n", "line 1: expected the width and the height"},
      {"a.xml", "<puzzle><clues type=\"rows\">", "XML at byte 26: Start-end tags mismatch"},
      {"a.xml", "<nothing/>", "XML: no <puzzle> element"},
      {"a.xml",
       "<puzzle><color name=\"red\" char=\"r\"/><clues type=\"rows\"/>"
       "<clues type=\"columns\"/></puzzle>",
       "the puzzle has no rows or no columns"},
      {"a.xml",
       "<puzzle><clues type=\"rows\"><line><count color=\"red\">1</count></line></clues>"
       "<clues type=\"columns\"><line><count>1</count></line></clues></puzzle>",
       "XML <count>: the colour \"red\" is not declared"},
      {"a.xml", "<puzzle><clues type=\"rows\"><line/></clues></puzzle>", "XML: no column clues"},
      {"a.xml",
       "<puzzle><clues type=\"rows\"><line><count>-1</count></line></clues>"
       "<clues type=\"columns\"><line/></clues></puzzle>",
       "XML <count>: \"-1\" is not a run length"},
      {"a.xml", "<puzzle><clues type=\"rows\"/><clues type=\"columns\"><line/></clues></puzzle>",
       "the puzzle has no rows or no columns"},
      {"a.xml",
       "<puzzle><clues type=\"rows\"><line/></clues><clues type=\"columns\"><line/></clues>"
       "<solution><image>X</image></solution></puzzle>",
       "XML: goal row \"X\" is not between | and |"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      (void)checker::readPuzzle(c.text, c.fileName);
      // Reached only when reading returned normally. It records the failure without leaving the
      // loop, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const FormatError& failure) {
      // Both sides are C strings, so the text has to be compared and not the pointers.
      EXPECT_STREQ(failure.what(), c.message);
    }
  }
}

TEST(CheckerFormats, PuzzlesTooLargeToCheckAreRefused) {
  // 5000 commas separate 5001 empty pieces, and each piece counts as a line. A text of about 10 kB
  // thus asks for 5001 x 5001, some 25 million cells, without holding a single run.
  const std::string row(5000, ',');
  try {
    (void)checker::readConsole(row + "\n" + row + "\n");
    ADD_FAILURE() << "no error";
  } catch (const FormatError& failure) {
    EXPECT_STREQ(failure.what(), "the puzzle is too large: 5001 x 5001 cells");
  }
}

}  // namespace
