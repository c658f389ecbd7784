// webpbn's XML format.
#include <pugixml.hpp>

#include "checker/Formats.h"
#include "checker/formats/Text.h"

namespace checker {

using namespace formats;
using nonogram::Cell;
using nonogram::Grid;
using nonogram::LineDefinition;

Puzzle readXml(std::string_view text) {
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
  if (!parsed) {
    throw FormatError("XML at byte " + std::to_string(parsed.offset) + ": " + parsed.description());
  }
  pugi::xml_node node = document.child("puzzleset").child("puzzle");
  if (!node) node = document.child("puzzle");
  if (!node) throw FormatError("XML: no <puzzle> element");
  const std::string type = node.attribute("type").as_string("grid");
  if (type != "grid") throw FormatError("XML: a puzzle of type " + quoted(type) + " is not a grid");
  const std::string defaultColor = node.attribute("defaultcolor").as_string("black");

  char black = 'X';
  char white = '.';
  for (const pugi::xml_node color : node.children("color")) {
    const std::string name = color.attribute("name").as_string();
    const std::string symbol = color.attribute("char").as_string();
    if (name == "black" || name == defaultColor) {
      if (symbol.size() == 1) black = symbol[0];
    } else if (name == "white") {
      if (symbol.size() == 1) white = symbol[0];
    } else {
      throw FormatError("XML: a colour puzzle (colour " + quoted(name) +
                        "); only black-and-white puzzles can be checked");
    }
  }

  Puzzle puzzle;
  puzzle.format = Format::Xml;
  puzzle.title = node.child_value("title");
  puzzle.author = node.child_value("author");
  bool haveRows = false;
  bool haveColumns = false;
  for (const pugi::xml_node clues : node.children("clues")) {
    const std::string kind = clues.attribute("type").as_string();
    if (kind != "rows" && kind != "columns") {
      throw FormatError("XML: clues of type " + quoted(kind));
    }
    auto& definitions = kind == "rows" ? puzzle.rows : puzzle.cols;
    (kind == "rows" ? haveRows : haveColumns) = true;
    definitions.clear();
    for (const pugi::xml_node line : clues.children("line")) {
      LineDefinition definition;
      for (const pugi::xml_node count : line.children("count")) {
        const std::string color = count.attribute("color").as_string(defaultColor.c_str());
        if (color != defaultColor && color != "black") {
          throw FormatError("XML: a colour puzzle (colour " + quoted(color) +
                            "); only black-and-white puzzles can be checked");
        }
        const std::int32_t value = readCount(trim(count.child_value()), "XML <count>");
        if (value != 0) definition.push_back(value);
      }
      definitions.push_back(std::move(definition));
    }
  }
  if (!haveRows || !haveColumns) {
    throw FormatError(haveRows ? "XML: no column clues" : "XML: no row clues");
  }
  checkSize(puzzle);

  for (const pugi::xml_node solution : node.children("solution")) {
    if (std::string(solution.attribute("type").as_string("goal")) != "goal") continue;
    std::string cells;
    const std::string_view image = solution.child_value("image");
    for (const std::string_view line : splitLines(image)) {
      const std::string_view row = trim(line);
      if (row.empty()) continue;
      const std::size_t open = row.find('|');
      const std::size_t close = row.rfind('|');
      if (open == std::string_view::npos || close == open) {
        throw FormatError("XML: goal row " + quoted(row) + " is not between | and |");
      }
      cells += row.substr(open + 1, close - open - 1);
    }
    puzzle.goal = readGoal(cells, puzzle.rows.size(), puzzle.cols.size(), black, white, "XML goal");
    break;
  }
  return puzzle;
}
}  // namespace checker
