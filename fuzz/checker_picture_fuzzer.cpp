// The checker's picture reader on arbitrary bytes (text grids, PBM, PNG, GIF): it gives a
// puzzle whose clues are the runs of its goal, within the checker's size limits, or a
// FormatError with a message; sniffing agrees with the format detection; and the goal written
// in the console program's characters reads back as the same picture.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "checker/Formats.h"
#include "checker/formats/Picture.h"
#include "fuzz/FuzzData.h"
#include "reference/Enumeration.h"
#include "solver/Nonogram.h"

namespace {

using fuzzing::check;
using nonogram::Cell;
using nonogram::Grid;

void checkPuzzle(const checker::Puzzle& puzzle) {
  check(puzzle.format == checker::Format::Picture, "the format is not picture");
  check(puzzle.goal.has_value(), "a picture without its goal");
  const Grid& goal = *puzzle.goal;
  check(goal.rows == puzzle.rows.size() && goal.cols == puzzle.cols.size(),
        "the goal's size is not the clues'");
  check(goal.rows > 0 && goal.cols > 0 && goal.rows <= 65536 && goal.cols <= 65536 &&
            goal.rows * goal.cols <= (std::size_t{1} << 24),
        "a picture past the size limits");
  for (const Cell cell : goal.cells) {
    check(cell == Cell::Black || cell == Cell::White, "an undecided cell in the goal");
  }
  for (std::size_t r = 0; r < goal.rows; ++r) {
    check(reference::blackRuns(goal.row(r)) == puzzle.rows[r], "a row clue is not its runs");
  }
  std::vector<Cell> column(goal.rows);
  for (std::size_t c = 0; c < goal.cols; ++c) {
    for (std::size_t r = 0; r < goal.rows; ++r) column[r] = goal.at(r, c);
    check(reference::blackRuns(column) == puzzle.cols[c], "a column clue is not its runs");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool picture = checker::looksLikePicture(bytes);
  // detectFormat reads past a byte order mark, which no signature starts with.
  if (bytes.substr(0, 3) != "\xEF\xBB\xBF") {
    check(picture == (checker::detectFormat(bytes, "") == checker::Format::Picture),
          "sniffing and detection disagree");
  }
  try {
    const checker::Puzzle puzzle = checker::readPicture(bytes);
    checkPuzzle(puzzle);
    // A few bytes of GIF or PNG can draw millions of cells; the round trip keeps to small ones.
    if (puzzle.goal->cells.size() > (std::size_t{1} << 16)) return 0;
    const std::string written = checker::writePuzzle(puzzle, checker::Format::Picture);
    const checker::Puzzle again = checker::readPicture(written);
    check(again.goal == puzzle.goal, "the goal written as text reads back otherwise", written);
  } catch (const checker::FormatError& error) {
    check(std::string_view(error.what()).size() > 0, "a FormatError without a message");
  }
  return 0;
}
