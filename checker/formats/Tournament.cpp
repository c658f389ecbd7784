// The computer-nonogram tournaments' sets: blocks that each start with a line `$N` and hold
// the clues of a square puzzle, one line per column (leftmost first) and then one per row (top
// first), numbers between tabs or blanks, an empty line for an empty line of the grid.
//
// A block is the lines after its `$N` line up to the next line starting with `$` or the end of
// the text. An even number 2k of lines is k columns then k rows; an odd number whose last line
// is empty loses that line first (a blank line between blocks), and is refused otherwise.
#include <string>
#include <utility>
#include <vector>

#include "checker/Formats.h"
#include "checker/formats/Readers.h"
#include "checker/formats/Text.h"

namespace checker {

using namespace formats;

namespace {

// The puzzle of a block whose header is line `headerLine` and whose `count` clue lines follow
// in `lines`.
Puzzle readBlock(Lines& lines, std::size_t headerLine, std::size_t count, std::string_view name) {
  if (count == 0) {
    throw FormatError(lineName(headerLine) + ": puzzle $" + std::string(name) +
                      " has no clue lines");
  }
  if (count % 2 != 0) {
    throw FormatError(lineName(headerLine) + ": puzzle $" + std::string(name) + " has " +
                      std::to_string(count) +
                      " clue lines, not as many rows as columns of a square puzzle");
  }
  const std::size_t side = count / 2;
  checkNotTooLarge(side, side, lineName(headerLine) + ": ");
  Puzzle puzzle;
  puzzle.format = Format::Tournament;
  puzzle.cols.reserve(side);
  puzzle.rows.reserve(side);
  std::string_view line;
  for (std::size_t i = 0; i < count && lines.next(line); ++i) {
    (i < side ? puzzle.cols : puzzle.rows).push_back(readCounts(line, " \t", lines.number()));
  }
  return puzzle;
}

bool isHeader(std::string_view line) { return !line.empty() && line.front() == '$'; }

}  // namespace

namespace formats {

bool looksLikeTournament(std::string_view text) {
  Lines lines(text);
  std::string_view line;
  while (lines.next(line)) {
    line = trim(line);
    if (line.empty()) continue;
    return line.size() > 1 && line.front() == '$' &&
           line.find_first_not_of("0123456789", 1) == std::string_view::npos;
  }
  return false;
}

std::vector<Entry> readTournamentSet(std::string_view text) {
  SetEntries entries;
  Lines lines(text);
  std::string_view line;
  // Blank lines before the first block.
  while (lines.peek(line) && !isHeader(line)) {
    if (!trim(line).empty()) {
      entries.addError("", lineName(lines.number() + 1) + ": expected a line $N");
      return entries.take(false);
    }
    lines.next(line);
  }
  while (lines.next(line)) {
    const std::size_t headerLine = lines.number();
    const std::string_view number = trim(line).substr(1);
    const bool numbered = !number.empty() && number.size() <= 9 &&
                          number.find_first_not_of("0123456789") == std::string_view::npos;
    const std::string label = labelOf(numbered ? number : std::string_view("?"));
    if (!entries.roomFor(label)) break;
    // The block's size first, from a look ahead that keeps nothing.
    Lines ahead = lines;
    std::size_t count = 0;
    bool lastEmpty = false;
    std::string_view next;
    while (ahead.peek(next) && !isHeader(next)) {
      ahead.next(next);
      ++count;
      lastEmpty = trim(next).empty();
    }
    try {
      if (!numbered) {
        throw FormatError(lineName(headerLine) + ": " + quoted(trim(line)) +
                          " is not a puzzle number");
      }
      const std::size_t clueLines = count % 2 != 0 && lastEmpty ? count - 1 : count;
      entries.add(label, readBlock(lines, headerLine, clueLines, number));
    } catch (const FormatError& failure) {
      entries.addError(label, failure.what());
    }
    lines = ahead;
  }
  if (entries.empty()) entries.addError("", "no puzzle: a tournament set starts with a line $N");
  return entries.take(true);
}

}  // namespace formats

}  // namespace checker
