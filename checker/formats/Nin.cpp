// The .nin format: the width and the height, then one clue a line, rows first.
#include <algorithm>
#include <string>

#include "checker/Formats.h"
#include "checker/formats/Readers.h"
#include "checker/formats/Text.h"

namespace checker {

using namespace formats;

// The header gives the width first, but the row clues come first below it: after "5 3" come 3 row
// lines, then 5 column lines. Lines after those are not read.
Puzzle readNin(std::string_view text) {
  Lines lines(text);
  std::string_view line;
  if (!lines.next(line)) throw FormatError("the file is empty");
  const nonogram::LineDefinition header = readCounts(line, " \t", 1);
  if (header.size() != 2) throw FormatError("line 1: expected the width and the height");
  const auto width = static_cast<std::size_t>(header[0]);
  const auto height = static_cast<std::size_t>(header[1]);
  // Checked before the loop, so an oversized header is refused before any clue is read. Rows go
  // first here, the reverse of the header's order.
  checkNotTooLarge(height, width, "line 1: ");
  Puzzle puzzle;
  puzzle.format = Format::Nin;
  for (std::size_t i = 0; i < height + width; ++i) {
    // `i` is the number of clue lines already read, which is what the message reports as found.
    if (!lines.next(line)) {
      throw FormatError("expected " + std::to_string(height) + " row and " + std::to_string(width) +
                        " column lines, found " + std::to_string(i));
    }
    auto& definitions = i < height ? puzzle.rows : puzzle.cols;
    definitions.push_back(readCounts(line, " \t", lines.number()));
  }
  checkSize(puzzle);
  return puzzle;
}

namespace formats {

// True when the first line is exactly two positive whole numbers and at least their sum of lines
// follows. The clue lines are counted, not parsed.
bool looksLikeNin(std::string_view text) {
  Lines lines(text);
  std::string_view line;
  if (!lines.next(line)) return false;
  std::size_t numbers[2] = {};
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t\f\v", pos);
    if (start == std::string_view::npos) break;
    // The last token has no separator after it, so npos is cut down to the line's end.
    const std::size_t end = std::min(line.find_first_of(" \t\f\v", start), line.size());
    const std::string_view token = line.substr(start, end - start);
    pos = end;
    // Testing `count` first keeps a third token from being written past `numbers`. Digits only,
    // nine at most, means stoul can't throw and the sum below can't overflow.
    if (count == 2 || token.find_first_not_of("0123456789") != std::string_view::npos ||
        token.size() > 9) {
      return false;
    }
    numbers[count++] = static_cast<std::size_t>(std::stoul(std::string(token)));
  }
  if (count != 2 || numbers[0] == 0 || numbers[1] == 0) return false;
  std::size_t remaining = 0;
  while (remaining < numbers[0] + numbers[1] && lines.next(line)) ++remaining;
  // The count stops at the sum, so extra lines don't matter: "5 3" needs 8 more lines, and 7 fail.
  return remaining == numbers[0] + numbers[1];
}

}  // namespace formats

}  // namespace checker
