// The checker's readers on arbitrary bytes. The first byte picks the format to force, or none
// for detection; the rest is the file. Whatever the bytes, reading gives at least one entry,
// each either a puzzle within the size limits or an error; and each puzzle, written in its
// format and read back in it, gives the same clues and, where the format keeps them, the same
// metadata and goal. A colour puzzle, which the writers do not take, has clues whose lengths
// are its black-and-white ones and whose colours are in its table.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/Formats.h"
#include "fuzz/FuzzData.h"

namespace {

using checker::Entry;
using checker::Format;
using checker::Puzzle;
using fuzzing::check;

constexpr Format kFormats[] = {Format::Console, Format::Non,        Format::Nin,
                               Format::Xml,     Format::Tournament, Format::Picture};

void checkColours(const Puzzle& puzzle) {
  const checker::ColourClues& clues = *puzzle.colour;
  check(clues.rows.size() == puzzle.rows.size() && clues.cols.size() == puzzle.cols.size(),
        "colour clues of another size");
  check(!clues.colours.empty() && clues.colours.size() <= 63, "a colour table of a bad size");
  for (const auto* lines : {&clues.rows, &clues.cols}) {
    const auto& lengths = lines == &clues.rows ? puzzle.rows : puzzle.cols;
    for (std::size_t i = 0; i < lines->size(); ++i) {
      check((*lines)[i].size() == lengths[i].size(), "colour clues of other lengths");
      for (std::size_t j = 0; j < (*lines)[i].size(); ++j) {
        const nonogram::ColourEntry entry = (*lines)[i][j];
        check(entry.length == lengths[i][j] && entry.length > 0, "colour clues of other lengths");
        check(entry.colour >= 1 && entry.colour <= clues.colours.size(),
              "a colour not in the table");
      }
    }
  }
}

void checkReadBack(const Puzzle& puzzle) {
  if (puzzle.colour) {
    checkColours(puzzle);
    return;
  }
  if (puzzle.format == Format::Picture) return;
  const std::string text = checker::writePuzzle(puzzle, puzzle.format);
  const std::vector<Entry> again = checker::readPuzzles(text, "", puzzle.format);
  check(again.size() == 1, "a written puzzle reads back as several", text);
  check(again[0].puzzle.has_value(), "a written puzzle does not read back", again[0].error);
  const Puzzle& read = *again[0].puzzle;
  check(read.rows == puzzle.rows && read.cols == puzzle.cols, "the clues differ after writing",
        text);
  if (puzzle.format == Format::Non || puzzle.format == Format::Xml) {
    check(read.title == puzzle.title && read.author == puzzle.author &&
              read.copyright == puzzle.copyright,
          "the metadata differ after writing", text);
    check(read.goal == puzzle.goal, "the goal differs after writing", text);
  }
  if (puzzle.format == Format::Non) {
    check(read.license == puzzle.license, "the licence differs after writing", text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::FuzzData fuzz(data, size);
  const unsigned pick = fuzz.below(8);
  const std::optional<Format> format =
      pick < std::size(kFormats) ? std::optional<Format>(kFormats[pick]) : std::nullopt;
  const std::string_view text = fuzz.rest();
  const std::vector<Entry> entries = checker::readPuzzles(text, pick == 7 ? "f.nin" : "", format);
  check(!entries.empty(), "no entry");
  for (const Entry& entry : entries) {
    check(entry.puzzle.has_value() != !entry.error.empty(), "an entry is not a puzzle or an error",
          entry.error);
    if (!entry.puzzle) continue;
    const Puzzle& puzzle = *entry.puzzle;
    check(!puzzle.rows.empty() && !puzzle.cols.empty(), "a puzzle without rows or columns");
    check(puzzle.rows.size() <= 65536 && puzzle.cols.size() <= 65536 &&
              puzzle.rows.size() * puzzle.cols.size() <= (std::size_t{1} << 24),
          "a puzzle too large");
    if (format) check(puzzle.format == *format, "a puzzle of another format than forced");
    checkReadBack(puzzle);
  }
  return 0;
}
