// What the readers share: lines one at a time, trimming, run lengths, size limits, goal
// pictures, HTML entities, and the collection of a set's entries within a file's limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "checker/Formats.h"
#include "solver/Nonogram.h"

namespace checker::formats {

// A grid of this many cells or more is refused: the search keeps a few copies of it and the
// report lists its lines.
inline constexpr std::size_t kMaxCells = std::size_t{1} << 24;
// Nor more rows or columns than this, whatever the other side.
inline constexpr std::size_t kMaxSide = 65536;
// A file's sets stop at this many puzzles, or once their puzzles hold this many clue lines
// (24 bytes each even when empty), so that a hostile file costs a few MB beyond its text.
inline constexpr std::size_t kMaxPuzzles = 10000;
inline constexpr std::size_t kMaxFileLines = std::size_t{1} << 18;

// The message of a colour puzzle, whatever its format.
inline constexpr const char* kColourPuzzle = "colour puzzles are not supported";

std::string_view trim(std::string_view text);
std::string_view stripByteOrderMark(std::string_view text);

// "line N".
std::string lineName(std::size_t number);

// "#N", the label of the N-th puzzle of a set.
std::string labelOf(std::string_view number);
std::string labelOf(std::size_t number);

// The lines of a text one at a time, without their line ends (LF or CR LF), numbered from
// `firstNumber`. A last line without a line end counts; the empty text after the last line end
// does not.
class Lines {
 public:
  explicit Lines(std::string_view text, std::size_t firstNumber = 1)
      : text_(text), number_(firstNumber - 1) {}

  bool next(std::string_view& line);
  bool peek(std::string_view& line) const;
  bool atEnd() const { return pos_ >= text_.size(); }
  // The number of the line `next` gave last.
  std::size_t number() const { return number_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t number_;
};

// `text` between double quotes as messages show it, cut after 40 bytes.
std::string quoted(std::string_view text);

// A run length as authors write it in .non, .nin and XML files: decimal digits.
std::int32_t readCount(std::string_view token, std::string_view where);

// The run lengths of line `lineNumber` written as numbers between separators, zeros dropped.
nonogram::LineDefinition readCounts(std::string_view line, std::string_view separators,
                                    std::size_t lineNumber);

// Throws, with `prefix` before the message, when a puzzle of this many rows and columns is
// too large to check. Readers call it before they keep a clue per line.
void checkNotTooLarge(std::size_t rows, std::size_t cols, std::string_view prefix);

// Throws unless the puzzle has rows and columns and is not too large.
void checkSize(const Puzzle& puzzle);

// A width or a height: at least 1.
std::size_t readDimension(std::string_view token, std::string_view what);

// A goal picture from characters of which `black` and `white` are the two cells; other
// characters between the cells are not allowed.
nonogram::Grid readGoal(std::string_view cells, std::size_t rows, std::size_t cols, char black,
                        char white, std::string_view where);

std::string_view firstWord(std::string_view line);
bool hasExtension(std::string_view fileName, std::string_view extension);

// `text` with its HTML character references replaced by their UTF-8: the named ones of XML and
// Latin-1 and a few common others, and numeric ones (&#233; &#xE9;). References it does not
// know stay as written.
std::string decodeEntities(std::string_view text);

// The entries of a file that holds a set of puzzles, within kMaxPuzzles and kMaxFileLines.
class SetEntries {
 public:
  // Whether another puzzle may be read; once not, the last entry (labelled `label`) says why.
  bool roomFor(const std::string& label);
  void add(std::string label, Puzzle puzzle);
  void addError(std::string label, std::string error);
  bool empty() const { return entries_.empty(); }
  // The entries; a single one loses its label when `labelOne` is false.
  std::vector<Entry> take(bool labelOne);

 private:
  std::vector<Entry> entries_;
  std::size_t lines_ = 0;
  bool full_ = false;
};

}  // namespace checker::formats
