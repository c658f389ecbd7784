// A puzzle as the checker reads it from any of the formats it knows: clues plus what the file
// says about itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "solver/Colour.h"
#include "solver/Nonogram.h"

namespace checker {

// The file formats the checker reads.
enum class Format { Console, Non, Nin, Xml, Tournament, Picture };

// The name of a format as the user sees it: "console", "non", "nin", "xml", "tournament",
// "picture".
const char* formatName(Format format);

// One colour of a colour puzzle's table.
struct PuzzleColour {
  std::string name;       // as the file names it ("red", "a")
  char symbol = 'a';      // the character that draws it in grids: the file's own where it can
  std::uint32_t rgb = 0;  // 0xrrggbb
};

// The clues of a colour puzzle: entries of a length and a colour, colour c (1 to 63) being
// colours[c - 1]. The empty cell is not a colour of the table.
struct ColourClues {
  std::vector<PuzzleColour> colours;
  std::vector<nonogram::ColourDefinition> rows;  // top to bottom
  std::vector<nonogram::ColourDefinition> cols;  // left to right
  std::optional<nonogram::ColourGrid> goal;      // one colour a cell, when the file gives it
};

struct Puzzle {
  Format format = Format::Console;
  std::vector<nonogram::LineDefinition> rows;  // top to bottom
  std::vector<nonogram::LineDefinition> cols;  // left to right
  std::string title;                           // empty when the file names none
  std::string author;
  std::string copyright;  // .non copyright and licence lines, as written
  std::string license;
  std::optional<nonogram::Grid> goal;  // the picture the author meant, Black and White only
  // Set for a puzzle of more colours than black: its clues, whose lengths `rows` and `cols`
  // then repeat (one colour's runs may touch another's, so those are no black-and-white clues
  // to solve).
  std::optional<ColourClues> colour;
};

}  // namespace checker
