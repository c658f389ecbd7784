// A puzzle as the checker reads it from any of the formats it knows: clues plus what the file
// says about itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "solver/Nonogram.h"

namespace checker {

// The file formats the checker reads.
enum class Format { Console, Non, Nin, Xml, Tournament, Picture };

// The name of a format as the user sees it: "console", "non", "nin", "xml", "tournament",
// "picture".
const char* formatName(Format format);

struct Puzzle {
  Format format = Format::Console;
  std::vector<nonogram::LineDefinition> rows;  // top to bottom
  std::vector<nonogram::LineDefinition> cols;  // left to right
  std::string title;                           // empty when the file names none
  std::string author;
  std::string copyright;  // .non copyright and licence lines, as written
  std::string license;
  std::optional<nonogram::Grid> goal;  // the picture the author meant, Black and White only
};

}  // namespace checker
