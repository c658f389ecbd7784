// The readers of sets and of what real files hold: .non keywords, strings, colours and bundles,
// XML puzzle sets, tournament sets, the limits on hostile sizes, round trips of random puzzles
// and sets through the writers, and every file of the shared collections.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "checker/Formats.h"
#include "checker/tests/RandomPuzzle.h"

namespace {

using checker::Entry;
using checker::Format;
using checker::Puzzle;
using nonogram::Cell;
using nonogram::Grid;
using nonogram::LineDefinition;

using Clues = std::vector<LineDefinition>;

// "#N" or "$N".
std::string numbered(char mark, std::size_t number) {
  // Parentheses pick the constructor of count and character; braces would make an initializer list
  // of two characters. numbered('$', 17) gives "$17".
  std::string text(1, mark);
  text += std::to_string(number);
  return text;
}

// An entry as the tables write it: its label, then its error or its clues and metadata.
std::string describe(const Entry& entry) {
  // Everything goes into one line of text, so a table states a whole puzzle as a single string. A
  // puzzle one row high and two columns wide, with all its cells black, comes out as "[] 2 / 1,1
  // /".
  std::ostringstream out;
  out << '[' << entry.label << "] ";
  // An entry without a puzzle is shown by its error alone, and the early return keeps the
  // dereference below from touching an empty optional.
  if (!entry.puzzle) {
    out << "error: " << entry.error;
    return out.str();
  }
  const Puzzle& puzzle = *entry.puzzle;
  // Rows come first, then columns, whatever order the file had. Commas part the lines, blanks part
  // the runs of a line, and " / " closes each side.
  for (const Clues* clues : {&puzzle.rows, &puzzle.cols}) {
    for (std::size_t i = 0; i < clues->size(); ++i) {
      out << (i == 0 ? "" : ",");
      // A line without runs prints a dash, so that "1,-" differs from "1,". The clue 0 is expected
      // to arrive here as such an empty line.
      if ((*clues)[i].empty()) out << '-';
      for (std::size_t j = 0; j < (*clues)[i].size(); ++j)
        out << (j == 0 ? "" : " ") << (*clues)[i][j];
    }
    out << " / ";
  }
  // Empty fields print nothing, so an expected string without "title=" also checks that no title
  // was read.
  if (!puzzle.title.empty()) out << "title=" << puzzle.title << ' ';
  if (!puzzle.author.empty()) out << "author=" << puzzle.author << ' ';
  if (!puzzle.copyright.empty()) out << "copyright=" << puzzle.copyright << ' ';
  if (!puzzle.license.empty()) out << "license=" << puzzle.license << ' ';
  // The cells print as one string, row after row without breaks: the rows 10, 01 and 11 become
  // "X..XXX".
  if (puzzle.goal) {
    out << "goal=";
    for (const Cell cell : puzzle.goal->cells) out << (cell == Cell::Black ? 'X' : '.');
  }
  // A colour puzzle prints its plain rows and columns above as well, where the runs have lengths
  // but no colour: "1 1 / 1,1 /" comes before the table, and "1b 1X / 1b,1X /" after it.
  if (puzzle.colour) {
    // The table as symbol=name#rrggbb, then the runs as length and symbol, then the goal.
    const auto& colours = puzzle.colour->colours;
    out << "colours=";
    for (const checker::PuzzleColour& colour : colours) {
      // A hash, up to eight hexadecimal digits of a 32-bit value and the closing null need ten
      // bytes. The padding to six digits keeps leading zeros, as in #0000ff.
      char rgb[16];
      std::snprintf(rgb, sizeof rgb, "#%06x", static_cast<unsigned>(colour.rgb));
      out << colour.symbol << '=' << colour.name << rgb << ' ';
    }
    for (const auto* clues : {&puzzle.colour->rows, &puzzle.colour->cols}) {
      for (std::size_t i = 0; i < clues->size(); ++i) {
        out << (i == 0 ? "" : ",");
        if ((*clues)[i].empty()) out << '-';
        for (std::size_t j = 0; j < (*clues)[i].size(); ++j) {
          // Colour numbers in clues start at 1, so the table index is one less. Thanks to at(), a
          // number outside the table throws and fails the test instead of reading past the end.
          const nonogram::ColourEntry entry = (*clues)[i][j];
          out << (j == 0 ? "" : " ") << entry.length << colours.at(entry.colour - 1).symbol;
        }
      }
      out << " / ";
    }
    if (puzzle.colour->goal) {
      out << "goal=";
      for (const nonogram::Colours cell : puzzle.colour->goal->cells) {
        // A goal cell is a set of bits, and the lowest one set gives the colour: bit 0 is blank,
        // bit n is entry n - 1 of the table. A cell of value 4 has bit 2 set, so it prints the
        // symbol of colours[1].
        const int colour = std::countr_zero(cell);
        out << (colour == 0 ? '.' : colours.at(static_cast<std::size_t>(colour) - 1).symbol);
      }
    }
  }
  // The pieces above end in a blank wherever another may follow. Cutting the last ones off lets
  // expected strings end in "/" or in the last value.
  std::string text = out.str();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Order and number of the entries are kept, so comparing the two vectors also catches an entry
// that is lost, added or moved.
std::vector<std::string> describeAll(const std::vector<Entry>& entries) {
  std::vector<std::string> described;
  described.reserve(entries.size());
  for (const Entry& entry : entries) described.push_back(describe(entry));
  return described;
}

// The text is an owned string because some cases build theirs at run time. An empty fileName
// leaves detection with the text alone.
struct Case {
  const char* name;
  const char* fileName;
  std::string text;
  Format format;                     // what detection finds
  std::vector<std::string> entries;  // as describe writes them
};

// Each case is read twice, once with detection and once with the format given, and both readings
// must match the same entries. The checks are EXPECT, so one failing case does not hide the next.
void runTable(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // The trace is added to each failure in this scope. Without it a failure would not tell which
    // row of the table it came from.
    SCOPED_TRACE(std::string(c.name) + "\n" + c.text);
    EXPECT_EQ(checker::detectFormat(c.text, c.fileName), c.format);
    EXPECT_EQ(describeAll(checker::readPuzzles(c.text, c.fileName)), c.entries);
    // Forcing the format that detection finds reads the same.
    EXPECT_EQ(describeAll(checker::readPuzzles(c.text, "", c.format)), c.entries);
  }
}

TEST(CheckerReaders, NonKeywordsStringsAndClues) {
  // The escapes are the subtle part. &#233; and &#xE9; both become é, while the unknown name
  // &bogus; and &#xD800;, a surrogate and so no character, stay as written. In the clues a 0
  // beside a real run is dropped: "1a,0" reads as the single run 1. One letter used throughout
  // gives no colour table, so "2a" is a plain 2.
  runTable({
      {"lines the checker does not use are skipped",
       "a.non",
       "catalogue \"webpbn.com #1\"\ncollection \"Nonny\"\nfrobnicate 12\nsource x\nid 4\n"
       "width 2\nheight 1\nrows\n2\ncolumns\n1\n1\n",
       Format::Non,
       {"[] 2 / 1,1 /"}},
      {"quoted strings with escapes and references",
       "a.non",
       "title \"A \\\"b\\\" \\\\ c, &amp; Caf&eacute; &#233;&#xE9; &bogus; &#xD800; &copy;\"\n"
       "by \"Ann &lt;ann@x&gt;\"\ncopyright \"&copy; 2004 &quot;J&quot;\"\nlicense CC-BY-3.0\n"
       "width 1\nheight 1\nrows\n1\ncolumns\n1\n",
       Format::Non,
       {"[] 1 / 1 / title=A \"b\" \\ c, & Café éé &bogus; &#xD800; © author=Ann <ann@x> "
        "copyright=© 2004 \"J\" license=CC-BY-3.0"}},
      {"a licence as a quoted description",
       "",
       "license \"Public domain, &amp; free\"\nwidth 1\nheight 1\nrows\n0\ncolumns\n0\n",
       Format::Non,
       {"[] - / - / license=Public domain, & free"}},
      {"clues between commas, blanks or both",
       "",
       "width 3\nheight 3\nrows\n1,2\n1 2\n1, 2\ncolumns\n1 ,  1\n\t2\t\n0\n",
       Format::Non,
       {"[] 1 2,1 2,1 2 / 1 1,2,- /"}},
      {"one colour letter throughout, or black by name, is black and white",
       "",
       "color a #000000\nwidth 2\nheight 2\nrows\n2a\n1a,0\ncolumns\n2a\n1a? \n",
       Format::Non,
       {"[] 2,1 / 2,1 /"}},
      {"nonny's black with its declaration",
       "",
       "color black 000000 X\ncolor white FFFFFF .\nwidth 2\nheight 1\nrows\nblack 1 1\n"
       "columns\nblack 1\n1\n",
       Format::Non,
       {"[] 1 1 / 1,1 /"}},
      {"the goal over several lines, quoted and not",
       "",
       "width 2\nheight 3\nrows\n1\n1\n2\ncolumns\n2\n2\ngoal \"10\n01\n11\"\n",
       Format::Non,
       {"[] 1,1,2 / 2,2 / goal=X..XXX"}},
      {"the goal with colour letters of one colour",
       "",
       "width 2\nheight 1\nrows\n1\ncolumns\n1\n0\ngoal \"a0\"\n",
       Format::Non,
       {"[] 1 / 1,- / goal=X."}},
      {"a .nonpack bundle told by its extension alone",
       "p.nonpack",
       "====\n",
       Format::Non,
       {"[] error: no rows section"}},
  });
}

TEST(CheckerReaders, ColourPuzzlesInBothDialectsAndXml) {
  // Undeclared colours take their rgb from the palette by their place in the table, not by name.
  // The letter b in first place gets #e6194b, and so does a colour named green. In the goal "ab"
  // over black clues, X holds place 1, so a and b get the second and third values. A run without a
  // colour is black: it takes a declared letter of rgb 000000 if there is one, as k in the clue
  // "1a 1k 1", and otherwise adds X.
  runTable({
      {"a declared letter the clues do not use, and the default black",
       "",
       "color a #ff0000\nwidth 1\nheight 1\nrows\n1\ncolumns\n1\n",
       Format::Non,
       {"[] 1 / 1 / colours=a=a#ff0000 X=black#000000 1X / 1X /"}},
      {"two letters undeclared, coloured from the palette",
       "",
       "width 2\nheight 1\nrows\n1b,1d\ncolumns\n1b\n1d\n",
       Format::Non,
       {"[] 1 1 / 1,1 / colours=b=b#e6194b d=d#3cb44b 1b 1d / 1b,1d /"}},
      {"a letter and the default",
       "",
       "width 2\nheight 1\nrows\n1b,1\ncolumns\n1b\n1\n",
       Format::Non,
       {"[] 1 1 / 1,1 / colours=b=b#e6194b X=black#000000 1b 1X / 1b,1X /"}},
      {"nonny's named colours, their characters, blanks for the default black",
       "",
       "color black 000000 X\ncolor red FF0000 #\nwidth 2\nheight 2\nrows\nblack 1 red 1\n"
       "red 1 black 1\ncolumns\nblack 1 red 1\nred 1 1\n",
       Format::Non,
       {"[] 1 1,1 1 / 1 1,1 1 / colours=X=black#000000 #=red#ff0000 1X 1#,1# 1X / 1X 1#,1# 1# /"}},
      {"a named colour and black, undeclared; white declared and unused",
       "",
       "color white ffffff .\nwidth 2\nheight 1\nrows\ngreen 1 black 1\ncolumns\ngreen 1\n"
       "black 1\n",
       Format::Non,
       {"[] 1 1 / 1,1 / colours=g=green#e6194b X=black#000000 1g 1X / 1g,1X /"}},
      {"letters declared, a letter 000000 is black, short rgb",
       "",
       "color a #f00\ncolor k #000000\nwidth 3\nheight 1\nrows\n1a 1k 1\ncolumns\n1a\n1k\n1\n"
       "goal \"ak1\"\n",
       Format::Non,
       {"[] 1 1 1 / 1,1,1 / colours=a=a#ff0000 k=k#000000 1a 1k 1k / 1a,1k,1k / goal=akk"}},
      {"a goal of two letters over clues of black",
       "",
       "width 2\nheight 1\nrows\n2\ncolumns\n1\n1\ngoal \"ab\"\n",
       Format::Non,
       {"[] 2 / 1,1 / colours=X=black#000000 a=a#3cb44b b=b#4363d8 2X / 1X,1X / goal=ab"}},
      {"named characters that grids cannot show get spare ones",
       "",
       "color red ff0000 .\ncolor blue 0000ff ?\nwidth 2\nheight 1\nrows\nred 1 blue 1\n"
       "columns\nred 1\nblue 1\n",
       Format::Non,
       {"[] 1 1 / 1,1 / colours=a=red#ff0000 b=blue#0000ff 1a 1b / 1a,1b /"}},
      {"an XML colour puzzle with its goal in the file's characters",
       "",
       "<puzzle><color name=\"white\" char=\"-\">fff</color><color name=\"black\" char=\"X\">"
       "000</color><color name=\"red\" char=\"r\">ff0000</color><clues type=\"rows\"><line>"
       "<count color=\"red\">1</count><count>1</count></line></clues><clues type=\"columns\">"
       "<line><count color=\"red\">1</count></line><line><count>1</count></line></clues>"
       "<solution><image>|rX|</image></solution></puzzle>",
       Format::Xml,
       {"[] 1 1 / 1,1 / colours=X=black#000000 r=red#ff0000 1r 1X / 1r,1X / goal=rX"}},
      {"XML: a default colour of its own",
       "",
       "<puzzle defaultcolor=\"blue\"><color name=\"blue\" char=\"b\">#00f</color>"
       "<color name=\"red\" char=\"r\">f00</color><clues type=\"rows\"><line><count>1</count>"
       "<count color=\"red\">1</count></line></clues><clues type=\"columns\"><line><count>1"
       "</count></line><line><count color=\"red\">1</count></line></clues></puzzle>",
       Format::Xml,
       {"[] 1 1 / 1,1 / colours=b=blue#0000ff r=red#ff0000 1b 1r / 1b,1r /"}},
      {"XML: black undeclared, used by default",
       "",
       "<puzzle><color name=\"red\" char=\"r\">f00</color><clues type=\"rows\"><line>"
       "<count color=\"red\">1</count><count>1</count></line></clues><clues type=\"columns\">"
       "<line><count color=\"red\">1</count></line><line><count>1</count></line></clues>"
       "</puzzle>",
       Format::Xml,
       {"[] 1 1 / 1,1 / colours=r=red#ff0000 X=black#000000 1r 1X / 1r,1X /"}},
  });
}

TEST(CheckerReaders, MalformedColourPuzzles) {
  std::string tooManyNon = "width 64\nheight 1\nrows\n";
  std::string tooManyColumns = "columns\n";
  std::string tooManyXml = "<puzzle>";
  std::string tooManyXmlRow = "<clues type=\"rows\"><line>";
  std::string tooManyXmlColumns = "<clues type=\"columns\">";
  // The names run from c0 to c63, one more than the 63 colours a puzzle may have.
  for (int c = 0; c < 64; ++c) {
    std::string name = "c";
    name.append(std::to_string(c));
    tooManyNon.append(name).append(" 1 ");
    tooManyColumns.append(name).append(" 1\n");
    // The declarations share one rgb, so this case also shows that colours are counted by name and
    // not by value.
    tooManyXml.append("<color name=\"").append(name).append("\">123456</color>");
    tooManyXmlRow.append("<count color=\"").append(name).append("\">1</count>");
    tooManyXmlColumns.append("<line><count color=\"").append(name).append("\">1</count></line>");
  }
  // The loop leaves the row open. This line break ends it, since otherwise the word "columns"
  // would become part of the clues.
  tooManyNon.append("\n").append(tooManyColumns);
  // So many names on one line that the reader stops keeping them before the table is made.
  std::string manyNames = "width 1\nheight 1\nrows\n";
  for (int c = 0; c < 300; ++c) manyNames.append("n").append(std::to_string(c)).append(" 1 ");
  manyNames.append("\ncolumns\n1\n");
  // The fragments were filled side by side and are joined in the order of the document:
  // declarations, the one row, then the columns.
  tooManyXml.append(tooManyXmlRow).append("</line></clues>").append(tooManyXmlColumns);
  tooManyXml.append("</clues></puzzle>");
  // Each fault must come back as an entry with an error, not as an exception or a missing entry. A
  // goal is measured against the size of the puzzle: "a" is 1 cell, but width 2 and height 1 need
  // 2.
  runTable({
      {"an rgb that is not hexadecimal",
       "",
       "width 1\nheight 1\ncolor a #ff00zz\nrows\n1a\ncolumns\n1a\n",
       Format::Non,
       {"[] error: line 3: colour \"a\": \"#ff00zz\" is not a colour value (#rrggbb)"}},
      {"an rgb of four digits",
       "",
       "color red ff00 #\nwidth 1\nheight 1\nrows\nred 1\ncolumns\nred 1\n",
       Format::Non,
       {"[] error: line 1: colour \"red\": \"ff00\" is not a colour value (#rrggbb)"}},
      {"64 colours, named on one line",
       "",
       tooManyNon.c_str(),
       Format::Non,
       {"[] error: line 4: more than 63 colours"}},
      {"300 colours on one line",
       "",
       manyNames.c_str(),
       Format::Non,
       {"[] error: line 4: more than 63 colours"}},
      {"a goal character that is no colour",
       "",
       "width 2\nheight 1\nrows\n1a 1b\ncolumns\n1a\n1b\ngoal \"a*\"\n",
       Format::Non,
       {"[] error: goal: the goal holds \"*\""}},
      {"a goal of the wrong size",
       "",
       "width 2\nheight 1\nrows\n1a 1b\ncolumns\n1a\n1b\ngoal \"a\"\n",
       Format::Non,
       {"[] error: goal: the goal has 1 cells, the puzzle 2"}},
      {"XML: a count of a colour not declared",
       "",
       "<puzzle><color name=\"red\" char=\"r\">f00</color><clues type=\"rows\"><line>"
       "<count color=\"green\">1</count></line></clues><clues type=\"columns\"><line><count "
       "color=\"red\">1</count></line></clues></puzzle>",
       Format::Xml,
       {"[] error: XML <count>: the colour \"green\" is not declared"}},
      {"XML: a bad rgb",
       "",
       "<puzzle><color name=\"red\" char=\"r\">red</color><clues type=\"rows\"><line>"
       "<count color=\"red\">1</count></line></clues><clues type=\"columns\"><line><count "
       "color=\"red\">1</count></line></clues></puzzle>",
       Format::Xml,
       {"[] error: XML <color name=\"red\">: \"red\" is not a colour value (#rrggbb)"}},
      {"XML: a goal character of no colour",
       "",
       "<puzzle><color name=\"red\" char=\"r\">f00</color><clues type=\"rows\"><line>"
       "<count color=\"red\">1</count></line></clues><clues type=\"columns\"><line><count "
       "color=\"red\">1</count></line></clues><solution><image>|X|</image></solution>"
       "</puzzle>",
       Format::Xml,
       {"[] error: XML goal: the goal holds \"X\""}},
      {"XML: 64 colours",
       "",
       tooManyXml.c_str(),
       Format::Xml,
       {"[] error: XML: more than 63 colours"}},
  });
}

TEST(CheckerReaders, BundlesXmlSetsAndTournamentSets) {
  // The percent sign marks the place of the title. It must stay in this text, because the
  // replacement below does not handle a failed search.
  const std::string puzzleXml =
      "<puzzle><title>%</title><clues type=\"rows\"><line><count>1</count></line></clues>"
      "<clues type=\"columns\"><line><count>1</count></line></clues></puzzle>";
  auto xmlPuzzle = [&](const std::string& title) {
    std::string text = puzzleXml;
    // Just the first percent sign is replaced. The title goes in unescaped, so callers can pass
    // references for the reader to decode.
    text.replace(text.find('%'), 1, title);
    return text;
  };
  runTable({
      {"a bundle with a bad puzzle and blank parts",
       "",
       "====\ntitle \"one\"\nwidth 1\nheight 1\nrows\n1\ncolumns\n1\n====\nwidth 1\nheight 1\n"
       "rows\n1\n====\n\n====\ncolor a #f00000\nwidth 1\nheight 1\nrows\n1\ncolumns\n1\n"
       "====\nwidth 2\nheight 1\nrows\n2\ncolumns\n1\n====\n",
       Format::Non,
       {
           "[#1] 1 / 1 / title=one",
           "[#2] error: no columns section",
           "[#3] 1 / 1 / colours=a=a#f00000 X=black#000000 1X / 1X /",
           "[#4] error: line 31: the columns section ends after 1 of 2 lines",
       }},
      {"a bundle whose error names the line of the file",
       "",
       "width 1\nheight 1\nrows\n1\ncolumns\n1\n====\nwidth 1\nheight 1\nrows\nx\ncolumns\n1\n",
       Format::Non,
       {"[#1] 1 / 1 /", "[#2] error: line 11: \"x\" is not a run length"}},
      {"an XML puzzle set with a colour puzzle",
       "",
       "<?xml version=\"1.0\"?>\n<puzzleset>" + xmlPuzzle("Caf&eacute; &amp;eacute; &#x41;") +
           "<puzzle><color name=\"red\" char=\"r\"/></puzzle>" + xmlPuzzle("three") +
           "</puzzleset>",
       Format::Xml,
       {"[#1] 1 / 1 / title=Café &eacute; A", "[#2] error: XML: no row clues",
        "[#3] 1 / 1 / title=three"}},
      {"an XML puzzle set of one puzzle",
       "",
       "<puzzleset>" + xmlPuzzle("&lt;&gt;") + "</puzzleset>",
       Format::Xml,
       {"[] 1 / 1 / title=<>"}},
      {"a tournament set: columns, then rows, its own numbers",
       "",
       "\n$3\n1\t1\n\n2\n1\n$17\r\n1\r\n1\r\n",
       Format::Tournament,
       {"[#3] 2,1 / 1 1,- /", "[#17] 1 / 1 /"}},
      {"a tournament block with a blank line after it, one odd, one not numbered",
       "",
       "$1\n1\n1\n\n$2\n1\n1\n1\n$x\n1\n1\n$4\n",
       Format::Tournament,
       {"[#1] 1 / 1 /",
        "[#2] error: line 5: puzzle $2 has 3 clue lines, not as many rows as columns of a square "
        "puzzle",
        "[#?] error: line 9: \"$x\" is not a puzzle number",
        "[#4] error: line 12: puzzle $4 has no clue lines"}},
      {"a tournament set of one block keeps its label",
       "",
       "$5\n1\n1\n",
       Format::Tournament,
       {"[#5] 1 / 1 /"}},
  });
}

TEST(CheckerReaders, SizesAreCheckedBeforeCluesAreKept) {
  // Three million empty lines stand for as many empty clues, at one byte of input each. A reader
  // that kept them before checking the size would need far more memory than the file.
  const std::string manyLines(3'000'000, '\n');
  std::string xmlLines = "<puzzle><clues type=\"rows\">";
  for (int i = 0; i < 70000; ++i) xmlLines += "<line/>";
  xmlLines += "</clues><clues type=\"columns\"><line/></clues></puzzle>";
  std::string tinyBlocks;
  // One block more than the 10000 puzzles accepted from one file, each of them valid in itself, so
  // that only their number is at fault.
  for (int i = 1; i <= 10001; ++i)
    tinyBlocks += numbered('$', static_cast<std::size_t>(i)) + "\n1\n1\n";
  const struct {
    const char* name;
    std::string text;
    std::optional<Format> format;
    std::string error;  // of the last entry
  } cases[] = {
      {"console", std::string(70000, ',') + "\n1\n", Format::Console,
       "the puzzle is too large: 70001 x 1 cells"},
      {".non of millions of empty lines", "width 1\nheight 3000000\nrows\n" + manyLines,
       Format::Non, "line 3: the puzzle is too large: 3000000 x 1 cells"},
      {".non too many cells", "width 5000\nheight 5000\ncolumns\n" + manyLines, Format::Non,
       "line 3: the puzzle is too large: 5000 x 5000 cells"},
      {".nin", "1 3000000\n" + manyLines, Format::Nin,
       "line 1: the puzzle is too large: 3000000 x 1 cells"},
      {"XML", xmlLines, Format::Xml, "XML: the puzzle is too large: 70000 x 1 cells"},
      {"tournament block", "$1\n" + manyLines, Format::Tournament,
       "line 1: the puzzle is too large: 1500000 x 1500000 cells"},
      {"tournament puzzles", tinyBlocks, Format::Tournament,
       "more than 10000 puzzles in one file; the rest are not read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The format is given, so these cases test the limits of each reader and do not depend on what
    // detection makes of such texts.
    const std::vector<Entry> entries = checker::readPuzzles(c.text, "", c.format);
    // This must be an ASSERT, as calling back() on an empty vector is undefined.
    ASSERT_FALSE(entries.empty());
    // The last entry is the one to look at because, in the case of too many puzzles, the entries
    // before it are puzzles that were read.
    EXPECT_EQ(entries.back().error, c.error);
  }
}

// Random text with what the writers must protect: commas, quotes, references, markup,
// backslashes, non-ASCII.
std::string randomText(std::mt19937& random) {
  // Neighbouring pieces can join into something new: "&", "#", "0" and ";" in a row look like a
  // numeric reference. The piece "&amp;" must come back as those five characters, and "====" and
  // the line break must not end a field or split a bundle.
  static const char* const kPieces[] = {"a", "Z",        " ",    ",",  "\"",   "&",    "&amp;",
                                        "<", ">",        "'",    "\\", "é",    "日本", "#",
                                        ";", "&eacute;", "====", "0",  "\\\"", "\r\n"};
  std::string text;
  // A length of 0 gives an empty text, so fields that are absent are covered too.
  const int length = std::uniform_int_distribution<int>(0, 8)(random);
  for (int i = 0; i < length; ++i) {
    // Both bounds of the distribution are included, hence the size less one.
    text += kPieces[std::uniform_int_distribution<std::size_t>(0, std::size(kPieces) - 1)(random)];
  }
  return text;
}

Puzzle randomPuzzle(std::mt19937& random, bool square) {
  // The order of the draws is part of the test data: a draw added or moved here changes every
  // puzzle that follows from the same seed.
  Puzzle puzzle = checker::testing::randomPuzzle(random, 8, square);
  puzzle.title = randomText(random);
  puzzle.author = randomText(random);
  puzzle.copyright = randomText(random);
  // Half of the licences are a plain identifier without blanks or quotes, the others arbitrary
  // text, as the .non reader accepts the keyword with a bare word and with a quoted string.
  puzzle.license = std::bernoulli_distribution(0.5)(random) ? "CC-BY-SA-4.0" : randomText(random);
  return puzzle;
}

// What a format keeps of a puzzle.
Puzzle keptBy(Puzzle puzzle, Format format) {
  // The puzzle was passed by value, so the caller's copy stays whole and can be reduced again for
  // the next format. The format is set because the reader records it and expectSame compares it.
  puzzle.format = format;
  // The licence survives in .non alone. XML keeps the other texts and the goal, and the remaining
  // formats keep just the clues.
  if (format != Format::Non) puzzle.license.clear();
  if (format != Format::Non && format != Format::Xml) {
    puzzle.title.clear();
    puzzle.author.clear();
    puzzle.copyright.clear();
    puzzle.goal.reset();
  }
  return puzzle;
}

// Comparing field by field names the one that differs, and EXPECT lets the rest be compared after
// a mismatch.
void expectSame(const Puzzle& read, const Puzzle& expected) {
  EXPECT_EQ(read.format, expected.format);
  EXPECT_EQ(read.rows, expected.rows);
  EXPECT_EQ(read.cols, expected.cols);
  EXPECT_EQ(read.title, expected.title);
  EXPECT_EQ(read.author, expected.author);
  EXPECT_EQ(read.copyright, expected.copyright);
  EXPECT_EQ(read.license, expected.license);
  EXPECT_EQ(read.goal, expected.goal);
}

TEST(CheckerReaders, RandomPuzzlesAndSetsReadBackAsWritten) {
  // A fixed seed makes a failure repeatable with the same standard library. The distributions are
  // not specified to the number, so another library may draw other puzzles.
  std::mt19937 random(2024);
  for (int round = 0; round < 300; ++round) {
    // A tournament block is divided into equal halves of columns and rows, so it can hold square
    // puzzles only. Rounds 0, 3, 6 and so on are square and also go through that format.
    const bool square = round % 3 == 0;
    const Puzzle puzzle = randomPuzzle(random, square);
    std::vector<Format> formats = {Format::Console, Format::Non, Format::Nin, Format::Xml};
    if (square) formats.push_back(Format::Tournament);
    for (const Format format : formats) {
      const Puzzle expected = keptBy(puzzle, format);
      const std::string text = checker::writePuzzle(expected, format);
      SCOPED_TRACE(text);
      // Neither a file name nor a format is given, so the written text must also be recognised by
      // its content.
      const std::vector<Entry> entries = checker::readPuzzles(text, "");
      ASSERT_EQ(entries.size(), 1u);
      ASSERT_TRUE(entries[0].puzzle) << entries[0].error;
      // A lone puzzle has no label except in a tournament set, where its written number shows.
      EXPECT_EQ(entries[0].label, format == Format::Tournament ? "#1" : "");
      expectSame(*entries[0].puzzle, expected);
    }
    // Sets of several puzzles.
    const auto size = std::uniform_int_distribution<std::size_t>(1, 5)(random);
    for (const Format format : {Format::Non, Format::Xml, Format::Tournament}) {
      std::vector<Puzzle> puzzles;
      for (std::size_t i = 0; i < size; ++i) {
        // The expected puzzle is stored already reduced, so that the list written below is the
        // same list the entries are compared with.
        puzzles.push_back(keptBy(randomPuzzle(random, format == Format::Tournament), format));
      }
      const std::string text = checker::writePuzzles(puzzles, format);
      SCOPED_TRACE(text);
      const std::vector<Entry> entries = checker::readPuzzles(text, "");
      // The loop below uses one index for both vectors, so unequal sizes must end the test here.
      ASSERT_EQ(entries.size(), puzzles.size());
      for (std::size_t i = 0; i < entries.size(); ++i) {
        ASSERT_TRUE(entries[i].puzzle) << entries[i].error;
        EXPECT_EQ(entries[i].label,
                  size == 1 && format != Format::Tournament ? "" : numbered('#', i + 1));
        expectSame(*entries[i].puzzle, puzzles[i]);
      }
    }
  }
}

std::string readFile(const std::filesystem::path& path) {
  // Binary mode keeps the bytes as they are; text mode would turn \r\n into \n on Windows and hide
  // how the readers treat it. A file that cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  // These iterators read raw characters, blanks and line breaks included, which formatted input
  // would skip.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CheckerReaders, EverySharedFileReads) {
  // The macro must expand to a string literal, because it is joined with the folder name at
  // compile time.
  const std::filesystem::path folder = CHECKER_SHARED_DIR "/formats";
  // Without the shared collection the test is skipped, not failed.
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no " << folder.string();
  std::size_t files = 0;
  std::size_t colour = 0;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
    const std::filesystem::path& path = item.path();
    if (path.extension() != ".non" && path.extension() != ".nin") continue;
    SCOPED_TRACE(path.string());
    ++files;
    const std::string text = readFile(path);
    const std::vector<Entry> entries = checker::readPuzzles(text, path.filename().string());
    // A failing ASSERT leaves the whole test, so files after the first bad one are not visited.
    // The trace above tells which file it was.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].label, "");
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // name begins with "color-".
    const bool isColour = path.filename().string().rfind("color-", 0) == 0;
    ASSERT_TRUE(entries[0].puzzle) << entries[0].error;
    // This checks both ways: a file named as colour must have a colour table, and any other must
    // not have one.
    EXPECT_EQ(entries[0].puzzle->colour.has_value(), isColour);
    if (isColour) {
      ++colour;
      continue;
    }
    const Puzzle& puzzle = *entries[0].puzzle;
    EXPECT_EQ(puzzle.format, path.extension() == ".non" ? Format::Non : Format::Nin);
    if (puzzle.format == Format::Non) {
      EXPECT_FALSE(puzzle.title.empty());
    }
    // A goal agrees with the clues.
    if (puzzle.goal) {
      for (std::size_t r = 0; r < puzzle.rows.size(); ++r) {
        // The runs of the goal's row are rebuilt from its cells and must equal the clue. For X.XX
        // the blank stores 1 and resets the count, and the end of the row stores 2. A row without
        // black cells gives an empty list, as an empty clue does.
        LineDefinition runs;
        std::int32_t run = 0;
        for (const Cell cell : puzzle.goal->row(static_cast<nonogram::Index>(r))) {
          if (cell == Cell::Black) {
            ++run;
          } else if (run != 0) {
            // Storing only when a run is open keeps several blanks in a row from adding runs of
            // length 0.
            runs.push_back(run);
            run = 0;
          }
        }
        // A run that touches the right edge has no blank after it to store it.
        if (run != 0) runs.push_back(run);
        EXPECT_EQ(runs, puzzle.rows[r]) << "row " << r;
      }
    }
  }
  // The loop would pass without checking anything if the folder were empty, so a minimum is
  // required.
  EXPECT_GT(files, 200u);
  // This number is exact: adding or removing a puzzle whose name starts with "color-" means
  // changing it.
  EXPECT_EQ(colour, 3u);
}

TEST(CheckerReaders, EveryTournamentSetReads) {
  const std::filesystem::path folder = CHECKER_SHARED_DIR "/tournament";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no " << folder.string();
  std::size_t sets = 0;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    const std::string name = item.path().filename().string();
    // Files of solutions lie beside the sets under the same extension and are told apart by their
    // name.
    if (item.path().extension() != ".txt" || name.find("solution") != std::string::npos) continue;
    SCOPED_TRACE(name);
    ++sets;
    const std::string text = readFile(item.path());
    EXPECT_EQ(checker::detectFormat(text, name), Format::Tournament);
    const std::vector<Entry> entries = checker::readPuzzles(text, name);
    // Each set holds 1000 puzzles. An entry added for an error would change the count too, and end
    // the test here.
    ASSERT_EQ(entries.size(), 1000u);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      ASSERT_TRUE(entries[i].puzzle) << entries[i].label << ": " << entries[i].error;
      // Labels come from the numbers in the file, so this shows that they run from 1 to 1000
      // without gaps or repeats.
      EXPECT_EQ(entries[i].label, numbered('#', i + 1));
      EXPECT_EQ(entries[i].puzzle->rows.size(), 25u);
      EXPECT_EQ(entries[i].puzzle->cols.size(), 25u);
    }
  }
  // A folder that exists but holds no set must fail, as the loop would then have tested nothing.
  EXPECT_GT(sets, 0u);
}

}  // namespace
