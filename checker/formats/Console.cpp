// The console program's format: a line of row clues and a line of column clues.
#include "checker/Formats.h"
#include "checker/formats/Text.h"
#include "frontend/Parse.h"

namespace checker {

using namespace formats;
using nonogram::Cell;
using nonogram::Grid;
using nonogram::LineDefinition;

Puzzle readConsole(std::string_view text) {
  const std::vector<std::string_view> lines = splitLines(text);
  if (lines.size() < 2)
    throw FormatError("the puzzle needs a line of row clues and one of column clues");
  Puzzle puzzle;
  puzzle.format = Format::Console;
  for (int which = 0; which < 2; ++which) {
    auto& definitions = which == 0 ? puzzle.rows : puzzle.cols;
    const std::string where = which == 0 ? "line 1" : "line 2";
    std::size_t count = 1;
    for (const char c : lines[which]) count += c == ',' ? 1 : 0;
    if (count > kMaxCells) throw FormatError(where + ": too many clues");
    definitions.reserve(count);
    for (const std::string_view piece :
         frontend::split([](char32_t c) { return c == ','; }, lines[which])) {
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
