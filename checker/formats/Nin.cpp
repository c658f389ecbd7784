// The .nin format: the width and the height, then one clue a line, rows first.
#include "checker/Formats.h"
#include "checker/formats/Text.h"

namespace checker {

using namespace formats;
using nonogram::Cell;
using nonogram::Grid;
using nonogram::LineDefinition;

Puzzle readNin(std::string_view text) {
  const std::vector<std::string_view> lines = splitLines(text);
  if (lines.empty()) throw FormatError("the file is empty");
  Puzzle puzzle;
  puzzle.format = Format::Nin;
  const LineDefinition header = readCounts(lines[0], " \t", "line 1");
  if (header.size() != 2) throw FormatError("line 1: expected the width and the height");
  const auto width = static_cast<std::size_t>(header[0]);
  const auto height = static_cast<std::size_t>(header[1]);
  if (lines.size() < 1 + height + width) {
    throw FormatError("expected " + std::to_string(height) + " row and " + std::to_string(width) +
                      " column lines, found " + std::to_string(lines.size() - 1));
  }
  for (std::size_t i = 1; i <= height + width; ++i) {
    auto& definitions = i <= height ? puzzle.rows : puzzle.cols;
    definitions.push_back(readCounts(lines[i], " \t", "line " + std::to_string(i + 1)));
  }
  checkSize(puzzle);
  return puzzle;
}
}  // namespace checker
