// The console program's format: a line of row clues and a line of column clues, the clues of
// the lines between commas; anything after the second line is not read.
#include <algorithm>
#include <array>

#include "checker/Formats.h"
#include "checker/formats/Text.h"
#include "frontend/Parse.h"

namespace checker {

using namespace formats;
using nonogram::LineDefinition;

Puzzle readConsole(std::string_view text) {
  Lines lines(text);
  std::array<std::string_view, 2> clueLines;
  for (std::string_view& line : clueLines) {
    if (!lines.next(line)) {
      throw FormatError("the puzzle needs a line of row clues and one of column clues");
    }
  }
  // The sizes first, from the commas, so that a line of a million commas costs nothing.
  std::array<std::size_t, 2> counts{};
  for (std::size_t which = 0; which < 2; ++which) {
    counts[which] = 1 + static_cast<std::size_t>(
                            std::count(clueLines[which].begin(), clueLines[which].end(), ','));
  }
  checkNotTooLarge(counts[0], counts[1], "");
  Puzzle puzzle;
  puzzle.format = Format::Console;
  for (std::size_t which = 0; which < 2; ++which) {
    auto& definitions = which == 0 ? puzzle.rows : puzzle.cols;
    const std::string where = lineName(which + 1);
    definitions.reserve(counts[which]);
    for (const std::string_view piece :
         frontend::split([](char32_t c) { return c == ','; }, clueLines[which])) {
      LineDefinition definition;
      for (const std::string_view token : frontend::split(frontend::isWhiteSpace, piece)) {
        if (token.empty()) continue;
        try {
          const std::int32_t value = frontend::readInt(token);
          if (value != 0) definition.push_back(value);
        } catch (const frontend::NoParse&) {
          throw FormatError(where + ": " + quoted(token) + " is not a number");
        }
      }
      definitions.push_back(std::move(definition));
    }
  }
  checkSize(puzzle);
  return puzzle;
}

}  // namespace checker
