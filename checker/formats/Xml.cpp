// webpbn's XML format: a <puzzleset> of <puzzle> elements, or one <puzzle>. Text may hold HTML
// character references (&eacute;) that XML itself does not define, so the parser leaves every
// reference alone and decodeEntities reads them all. A puzzle of colours other than black,
// white (the empty cell) and its default is a colour puzzle.
#include <map>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "checker/Formats.h"
#include "checker/formats/ColourTable.h"
#include "checker/formats/Readers.h"
#include "checker/formats/Text.h"

namespace checker {

using namespace formats;
using nonogram::LineDefinition;

namespace {

// A title of blanks alone is kept as written, and so is a carriage return (which the writer
// leaves as it is) instead of becoming a line feed.
constexpr unsigned kParseOptions =
    (pugi::parse_default & ~(pugi::parse_escapes | pugi::parse_eol)) | pugi::parse_ws_pcdata_single;

// A missing child reads as an empty string, as child_value gives "" for a null node, so a puzzle
// without a title or author is no error.
std::string textOf(const pugi::xml_node& node, const char* child) {
  return decodeEntities(node.child_value(child));
}

// `otherwise` stands in only for an absent attribute and is returned undecoded; an attribute that
// is present but empty gives an empty string.
std::string attributeOf(const pugi::xml_node& node, const char* name, const char* otherwise) {
  const pugi::xml_attribute attribute = node.attribute(name);
  return attribute ? decodeEntities(attribute.value()) : std::string(otherwise);
}

std::size_t countLines(const pugi::xml_node& clues) {
  std::size_t count = 0;
  for (const pugi::xml_node line : clues.children("line")) {
    (void)line;
    ++count;
  }
  return count;
}

// The characters of the first goal solution's image, rows joined; none without one.
std::optional<std::string> goalCells(const pugi::xml_node& node) {
  for (const pugi::xml_node solution : node.children("solution")) {
    // A solution without a type counts as a goal; one of another type is passed over.
    if (attributeOf(solution, "type", "goal") != "goal") continue;
    std::string cells;
    const std::string image = decodeEntities(solution.child_value("image"));
    Lines lines(image);
    std::string_view line;
    while (lines.next(line)) {
      const std::string_view row = trim(line);
      if (row.empty()) continue;
      // The cells lie between the first and the last bar: "|X.X|" has them at 0 and 4 and gives
      // "X.X". A row with no bar, or with a single one (close == open), is refused below.
      const std::size_t open = row.find('|');
      const std::size_t close = row.rfind('|');
      if (open == std::string_view::npos || close == open) {
        throw FormatError("XML: goal row " + quoted(row) + " is not between | and |");
      }
      // Row widths are lost in the joining, so callers can compare the total only: two rows of
      // three and three rows of two both give 6 cells.
      cells += row.substr(open + 1, close - open - 1);
    }
    // Returning inside the loop ignores later goals. A goal solution without an image gives an
    // empty string here, not nullopt, so callers still treat it as a goal.
    return cells;
  }
  return std::nullopt;
}

// The colour clues and goal of a puzzle whose lengths `puzzle` already holds: the <color>
// elements but white in their order, black added when counts use it undeclared.
void readColours(const pugi::xml_node& node, const std::string& defaultColor, char white,
                 const pugi::xml_node& rowClues, const pugi::xml_node& columnClues,
                 Puzzle& puzzle) {
  ColourClues clues;
  std::map<std::string, std::uint8_t, std::less<>> index;  // name to colour, from 1
  // Runs parallel to clues.colours: colour n has its entry in both at n - 1, and only `add`
  // appends to them.
  std::vector<std::string> wanted;
  // Checks the limit before it appends, so a refused colour leaves nothing behind. The new size is
  // the colour's number, and the 'a' is a placeholder symbol until assignSymbols runs.
  const auto add = [&](const std::string& name, std::uint32_t rgb, std::string symbol) {
    if (clues.colours.size() >= static_cast<std::size_t>(nonogram::kMaxColour)) {
      throw tooManyColours("XML: ");
    }
    clues.colours.push_back({name, 'a', rgb});
    wanted.push_back(std::move(symbol));
    const auto colour = static_cast<std::uint8_t>(clues.colours.size());
    index.emplace(name, colour);
    return colour;
  };
  for (const pugi::xml_node color : node.children("color")) {
    const std::string name = attributeOf(color, "name", "");
    // White is the empty cell and gets no number; when a name is declared twice, the first
    // declaration holds.
    if (name == "white" || index.count(name) != 0) continue;
    const std::string value{trim(decodeEntities(color.child_value()))};
    std::optional<std::uint32_t> rgb = readRgb(value);
    // An element without a value gets a colour by position: black is 0, and another one declared
    // after two colours takes paletteRgb(2).
    if (value.empty()) rgb = name == "black" ? 0 : paletteRgb(clues.colours.size());
    if (!rgb) {
      throw FormatError("XML <color name=" + quoted(name) + ">: " + quoted(value) +
                        " is not a colour value (#rrggbb)");
    }
    add(name, *rgb, attributeOf(color, "char", ""));
  }
  for (const pugi::xml_node clueSet : {rowClues, columnClues}) {
    auto& definitions = clueSet == rowClues ? clues.rows : clues.cols;
    for (const pugi::xml_node line : clueSet.children("line")) {
      nonogram::ColourDefinition definition;
      for (const pugi::xml_node count : line.children("count")) {
        const std::int32_t value =
            readCount(trim(decodeEntities(count.child_value())), "XML <count>");
        // Skipped before its colour is looked up, so a 0 may name an undeclared colour without an
        // error.
        if (value == 0) continue;
        const std::string name = attributeOf(count, "color", defaultColor.c_str());
        const auto found = index.find(name);
        std::uint8_t colour = 0;
        if (found != index.end()) {
          colour = found->second;
        } else if (name == "black") {
          // Added once, at the first count that needs it; later black counts find it in `index`.
          colour = add(name, 0, "X");
        } else {
          // A count coloured white ends up here too, since white is never put in `index`.
          throw FormatError("XML <count>: the colour " + quoted(name) + " is not declared");
        }
        definition.push_back({value, colour});
      }
      definitions.push_back(std::move(definition));
    }
  }
  // Has to follow the clue loop, which may still append black to both lists.
  assignSymbols(clues.colours, wanted);
  if (const std::optional<std::string> cells = goalCells(node)) {
    const std::size_t rows = clues.rows.size();
    const std::size_t cols = clues.cols.size();
    // The loop below writes goal.cells[i] for each character, so the sizes must agree first.
    if (cells->size() != rows * cols) {
      throw FormatError("XML goal: the goal has " + std::to_string(cells->size()) +
                        " cells, the puzzle " + std::to_string(rows * cols));
    }
    // The file's own characters, which assignSymbols may have had to replace.
    std::map<char, std::uint8_t> ofChar;
    for (std::size_t c = 0; c < clues.colours.size(); ++c) {
      // Only one-character symbols can be matched against the goal; when two colours share one,
      // emplace keeps the earlier colour.
      if (wanted[c].size() == 1)
        ofChar.emplace(wanted[c].front(), static_cast<std::uint8_t>(c + 1));
    }
    nonogram::ColourGrid goal(rows, cols, nonogram::kEmptyColour);
    for (std::size_t i = 0; i < cells->size(); ++i) {
      // White is tested first, so its character means an empty cell even if a colour declares the
      // same one.
      if ((*cells)[i] == white) continue;
      const auto found = ofChar.find((*cells)[i]);
      if (found == ofChar.end()) {
        throw FormatError("XML goal: the goal holds " + quoted(cells->substr(i, 1)));
      }
      goal.cells[i] = nonogram::colourBit(found->second);
    }
    clues.goal = std::move(goal);
  }
  puzzle.colour = std::move(clues);
}

// Works in two passes: the first settles the symbols, whether the puzzle is colourful and its
// size; the second stores the run lengths, for colour puzzles as well. A FormatError thrown here
// becomes this puzzle's entry in readXmlSet.
Puzzle readPuzzleNode(const pugi::xml_node& node) {
  const std::string type = attributeOf(node, "type", "grid");
  if (type != "grid") throw FormatError("XML: a puzzle of type " + quoted(type) + " is not a grid");
  const std::string defaultColor = attributeOf(node, "defaultcolor", "black");

  char black = 'X';
  char white = '.';
  bool colourful = false;
  for (const pugi::xml_node color : node.children("color")) {
    const std::string name = attributeOf(color, "name", "");
    const std::string symbol = attributeOf(color, "char", "");
    if (name == "black" || name == defaultColor) {
      if (symbol.size() == 1) black = symbol[0];
    } else if (name == "white") {
      if (symbol.size() == 1) white = symbol[0];
    } else {
      // Declaring another colour is enough, even if no count uses it.
      colourful = true;
    }
  }

  // The clues that count (the last of each kind), and their sizes before anything is kept.
  pugi::xml_node rowClues;
  pugi::xml_node columnClues;
  for (const pugi::xml_node clues : node.children("clues")) {
    const std::string kind = attributeOf(clues, "type", "");
    if (kind != "rows" && kind != "columns") {
      throw FormatError("XML: clues of type " + quoted(kind));
    }
    (kind == "rows" ? rowClues : columnClues) = clues;
    for (const pugi::xml_node line : clues.children("line")) {
      for (const pugi::xml_node count : line.children("count")) {
        const pugi::xml_attribute color = count.attribute("color");
        // A count without the attribute has the default colour and decides nothing. One with an
        // undeclared colour, say "red", makes the puzzle colourful, and readColours then reports
        // it.
        if (color && decodeEntities(color.value()) != defaultColor &&
            decodeEntities(color.value()) != "black") {
          colourful = true;
        }
      }
    }
  }
  if (!rowClues || !columnClues) {
    throw FormatError(rowClues ? "XML: no column clues" : "XML: no row clues");
  }
  checkNotTooLarge(countLines(rowClues), countLines(columnClues), "XML: ");

  Puzzle puzzle;
  puzzle.format = Format::Xml;
  puzzle.title = textOf(node, "title");
  puzzle.author = textOf(node, "author");
  puzzle.copyright = textOf(node, "copyright");
  for (const pugi::xml_node clues : {rowClues, columnClues}) {
    auto& definitions = clues == rowClues ? puzzle.rows : puzzle.cols;
    for (const pugi::xml_node line : clues.children("line")) {
      LineDefinition definition;
      for (const pugi::xml_node count : line.children("count")) {
        const std::int32_t value =
            readCount(trim(decodeEntities(count.child_value())), "XML <count>");
        // A line holding only a 0 keeps its place as an empty definition, so the number of lines
        // still matches the clues.
        if (value != 0) definition.push_back(value);
      }
      definitions.push_back(std::move(definition));
    }
  }
  checkSize(puzzle);
  if (colourful) {
    // The colour path reads the goal itself, so the black-and-white goal below must not run for
    // it.
    readColours(node, defaultColor, white, rowClues, columnClues, puzzle);
    return puzzle;
  }

  const std::optional<std::string> cells = goalCells(node);
  if (cells) {
    puzzle.goal =
        readGoal(*cells, puzzle.rows.size(), puzzle.cols.size(), black, white, "XML goal");
  }
  return puzzle;
}
// The parsed document, or the reason there is none.
void parse(pugi::xml_document& document, std::string_view text) {
  // load_buffer works on its own copy, so `text` is not altered and needs no terminating null.
  const pugi::xml_parse_result parsed =
      document.load_buffer(text.data(), text.size(), kParseOptions);
  if (!parsed) {
    throw FormatError("XML at byte " + std::to_string(parsed.offset) + ": " + parsed.description());
  }
}

}  // namespace

// Goes through the set reader and keeps the first entry only: a fault in a later puzzle does not
// matter, while one in the first, or in the whole document, is thrown again as a FormatError.
Puzzle readXml(std::string_view text) {
  std::vector<Entry> entries = readXmlSet(text);
  if (!entries.front().puzzle) throw FormatError(entries.front().error);
  return std::move(*entries.front().puzzle);
}

namespace formats {

std::vector<Entry> readXmlSet(std::string_view text) {
  SetEntries entries;
  try {
    pugi::xml_document document;
    parse(document, text);
    pugi::xml_node parent = document.child("puzzleset");
    // Without a <puzzleset> the handle is null and has no children, so the search moves to a
    // <puzzle> at the top level.
    if (!parent.child("puzzle")) parent = document;
    if (!parent.child("puzzle")) throw FormatError("XML: no <puzzle> element");
    std::size_t count = 0;
    for (const pugi::xml_node node : parent.children("puzzle")) {
      const std::string label = labelOf(++count);
      if (!entries.roomFor(label)) break;
      try {
        entries.add(label, readPuzzleNode(node));
      } catch (const FormatError& failure) {
        // Caught per puzzle, so one bad puzzle leaves its message under its own label and the rest
        // are still read.
        entries.addError(label, failure.what());
      }
    }
  } catch (const FormatError& failure) {
    // The failure belongs to the document rather than to one puzzle, hence the empty label.
    entries.addError("", failure.what());
  }
  return entries.take(false);
}

}  // namespace formats

}  // namespace checker
