// Reading puzzles from the formats authors use, and writing them back.
#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "checker/Puzzle.h"

namespace checker {

// A file that is not a puzzle the checker can read; the message says why and where.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The format of `text`, told by its content: XML for a first tag, a tournament set for a first
// non-empty line `$N`, .non for its keywords, a picture as looksLikePicture finds, .nin for a
// first line of two numbers followed by one line per row and column, else the console
// program's two lines. `fileName`'s extension (.non, .nonpack, .nin, .txt) settles the cases
// the content leaves open.
Format detectFormat(std::string_view text, std::string_view fileName);

// The puzzle in `text`, in the format detectFormat finds (the first of a set). Throws
// FormatError.
Puzzle readPuzzle(std::string_view text, std::string_view fileName);

// One puzzle of a file, or why it could not be read.
struct Entry {
  // Empty for a file that holds one puzzle; "#N" for the N-th puzzle of a set (a tournament
  // set's own number, else counted from 1), so that reports name it FILE#N.
  std::string label;
  std::optional<Puzzle> puzzle;  // empty when it could not be read
  std::string error;             // why not
};

// Every puzzle in `text`, read as `format` or, without one, as detectFormat finds: one entry
// for a file of one puzzle (or a file that cannot be read at all), one per puzzle for a set.
// A puzzle that cannot be read gets its entry with the error; the others are still read.
// Never throws FormatError (std::bad_alloc may pass).
std::vector<Entry> readPuzzles(std::string_view text, std::string_view fileName,
                               std::optional<Format> format = std::nullopt);

// The format named `name` ("console", "non", ...), or none.
std::optional<Format> formatNamed(std::string_view name);

// Each reader on its own, for one puzzle (the first of a .non bundle or an XML puzzle set).
// Throws FormatError.
Puzzle readConsole(std::string_view text);
Puzzle readNon(std::string_view text);
Puzzle readNin(std::string_view text);
Puzzle readXml(std::string_view text);

// The puzzle in a format; readers of the same format give it back. Metadata and the goal are
// written only where the format has a place for them. Colour puzzles are not written: throws
// std::invalid_argument.
std::string writePuzzle(const Puzzle& puzzle, Format format);

// The puzzles as one file of a set: a .non bundle, an XML puzzle set or a tournament set (its
// puzzles numbered from 1). The other formats take exactly one puzzle; a tournament puzzle is
// square. Throws std::invalid_argument otherwise.
std::string writePuzzles(std::span<const Puzzle> puzzles, Format format);

}  // namespace checker
