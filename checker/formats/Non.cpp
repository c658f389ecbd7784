// The .non format: keywords, clue sections and an optional goal picture.
#include "checker/Formats.h"
#include "checker/formats/Text.h"

namespace checker {

using namespace formats;
using nonogram::Cell;
using nonogram::Grid;
using nonogram::LineDefinition;

Puzzle readNon(std::string_view text) {
  const std::vector<std::string_view> lines = splitLines(text);
  Puzzle puzzle;
  puzzle.format = Format::Non;
  std::size_t width = 0;
  std::size_t height = 0;
  std::string goalText;
  bool haveRows = false;
  bool haveColumns = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string where = "line " + std::to_string(i + 1);
    const std::string_view line = trim(lines[i]);
    if (line.empty() || line.front() == '#') continue;
    const std::string_view word = firstWord(line);
    const std::string_view rest = trim(line.substr(word.size()));
    if (word == "width") {
      width = readDimension(rest, where + ": width");
    } else if (word == "height") {
      height = readDimension(rest, where + ": height");
    } else if (word == "title") {
      puzzle.title = unquote(rest);
    } else if (word == "by" || word == "author") {
      puzzle.author = unquote(rest);
    } else if (word == "rows" || word == "columns") {
      const bool rows = word == "rows";
      const std::size_t count = rows ? height : width;
      if (count == 0) {
        throw FormatError(where + ": " + std::string(word) + " before " +
                          (rows ? "height" : "width"));
      }
      auto& definitions = rows ? puzzle.rows : puzzle.cols;
      definitions.clear();
      for (std::size_t n = 0; n < count; ++n) {
        if (++i >= lines.size()) {
          throw FormatError("the " + std::string(word) + " section ends after " +
                            std::to_string(n) + " of " + std::to_string(count) + " lines");
        }
        const std::string_view clue = trim(lines[i]);
        if (!clue.empty() && isKeyword(firstWord(clue))) {
          throw FormatError("line " + std::to_string(i + 1) + ": the " + std::string(word) +
                            " section ends after " + std::to_string(n) + " of " +
                            std::to_string(count) + " lines");
        }
        definitions.push_back(readCounts(clue, ", \t", "line " + std::to_string(i + 1)));
      }
      (rows ? haveRows : haveColumns) = true;
    } else if (word == "goal") {
      goalText = unquote(rest);
      // The picture may also follow on lines of its own.
      while (goalText.size() < width * height && i + 1 < lines.size() &&
             !trim(lines[i + 1]).empty() && !isKeyword(firstWord(lines[i + 1]))) {
        goalText += unquote(lines[++i]);
      }
      if (goalText.empty()) throw FormatError(where + ": the goal is empty");
    } else if (!isKeyword(word)) {
      throw FormatError(where + ": unknown keyword " + quoted(word));
    }
  }
  if (!haveRows || !haveColumns) {
    throw FormatError(haveRows ? "no columns section" : "no rows section");
  }
  checkSize(puzzle);
  if (!goalText.empty()) puzzle.goal = readGoal(goalText, height, width, '1', '0', "goal");
  return puzzle;
}
}  // namespace checker
