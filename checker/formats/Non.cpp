// The .non format: keywords in any order, clue sections, a goal picture, bundles of puzzles
// between `====` lines. Colour puzzles, in either of the two ways files write them (letters
// declared with `color a #ff0000` and clues like `3a,1b`, or named colours declared with
// `color red FF0000 #` and clues like `red 2 black 1`), are told apart and refused.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "checker/Formats.h"
#include "checker/formats/Readers.h"
#include "checker/formats/Text.h"

namespace checker {

using namespace formats;
using nonogram::Cell;
using nonogram::Grid;
using nonogram::LineDefinition;

namespace formats {

bool isNonKeyword(std::string_view word) {
  static constexpr std::string_view kKeywords[] = {
      "width",     "height",  "rows",  "columns",    "goal",   "title", "by",       "author",
      "catalogue", "license", "color", "collection", "source", "id",    "copyright"};
  return std::find(std::begin(kKeywords), std::end(kKeywords), word) != std::end(kKeywords);
}

}  // namespace formats

namespace {

constexpr std::string_view kDivider = "====";

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A quoted string with the escapes \" and \\, or a bare word (an SPDX licence code), with its
// HTML references decoded.
std::string readString(std::string_view text) {
  text = trim(text);
  if (text.empty() || text.front() != '"') return decodeEntities(text);
  std::string value;
  for (std::size_t i = 1; i < text.size() && text[i] != '"'; ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
      ++i;
    }
    value += text[i];
  }
  return decodeEntities(value);
}

// What a puzzle's declarations, clues and goal say about its colours. Black under any name
// (the word black, a letter declared 000000) and the clues' default are one colour.
class Colours {
 public:
  void declare(std::string_view name, std::string_view value) {
    if (!value.empty() && value.front() == '#') value.remove_prefix(1);
    const bool black = name == "black" || value == "000000";
    const bool white = name == "white" || value == "ffffff" || value == "FFFFFF";
    if (black) {
      blackNames_.emplace(name);
    } else if (!white) {
      colourful_ = true;
    }
  }

  // A count in colour `name`, empty for the default.
  void use(std::string_view name) {
    // Past a few names the puzzle has colours for sure; the rest need not be kept.
    constexpr std::size_t kEnough = 64;
    if (used_.size() < kEnough && used_.find(name) == used_.end()) used_.emplace(name);
  }

  bool colourful(std::string_view goal) const {
    if (colourful_) return true;
    std::set<std::string_view> kinds;
    for (const std::string& name : used_) {
      const bool black = name.empty() || name == "black" || blackNames_.count(name) != 0;
      kinds.insert(black ? std::string_view() : std::string_view(name));
    }
    if (kinds.size() > 1) return true;
    const std::size_t filled = goal.find_first_not_of('0');
    return filled != std::string_view::npos &&
           goal.find_first_not_of(std::string{'0', goal[filled]}) != std::string_view::npos;
  }

 private:
  bool colourful_ = false;
  std::set<std::string, std::less<>> blackNames_;
  std::set<std::string, std::less<>> used_;
};

// One line of clues: numbers between commas or blanks, each perhaps followed by a colour
// letter, perhaps after colour names that hold for the numbers after them. Other characters
// after a number are ignored.
LineDefinition readClue(std::string_view line, std::size_t lineNumber, Colours& colours) {
  LineDefinition definition;
  std::string_view colour;
  bool named = false;  // a colour name that no number has followed yet
  std::size_t pos = 0;
  while (pos < line.size()) {
    const std::size_t start = line.find_first_not_of(", \t", pos);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(line.find_first_of(", \t", start), line.size());
    const std::string_view token = line.substr(start, end - start);
    pos = end;
    if (isLetter(token.front())) {
      colour = token;
      named = true;
      continue;
    }
    if (!isDigit(token.front())) {
      throw FormatError(lineName(lineNumber) + ": " + quoted(token) + " is not a run length");
    }
    const std::size_t digits = std::min(token.find_first_not_of("0123456789"), token.size());
    const std::int32_t value = readCount(token.substr(0, digits), lineName(lineNumber));
    named = false;
    if (value == 0) continue;
    definition.push_back(value);
    colours.use(digits < token.size() && isLetter(token[digits]) ? token.substr(digits, 1)
                                                                 : colour);
  }
  if (named)
    throw FormatError(lineName(lineNumber) + ": " + quoted(colour) + " is not a run length");
  return definition;
}

// The goal's characters on one line: what is between quotes, blanks left out.
void appendGoal(std::string& goal, std::string_view text) {
  for (const char c : text) {
    if (c != '"' && c != ' ' && c != '\t' && c != '\r') goal += c;
  }
}

Grid readNonGoal(std::string_view cells, std::size_t rows, std::size_t cols) {
  if (cells.size() != rows * cols) {
    throw FormatError("goal: the goal has " + std::to_string(cells.size()) + " cells, the puzzle " +
                      std::to_string(rows * cols));
  }
  Grid goal(rows, cols);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    goal.cells[i] = cells[i] == '0' ? Cell::White : Cell::Black;
  }
  return goal;
}

// How reading a part of a bundle went.
struct Part {
  bool blank = true;   // nothing but blank lines and comments
  bool ended = false;  // the divider after it, or the end of the text, was reached
};

// One puzzle from `lines`, up to and with the next `====` line or the end.
Puzzle readPart(Lines& lines, Part& part) {
  Puzzle puzzle;
  puzzle.format = Format::Non;
  std::size_t width = 0;
  std::size_t height = 0;
  std::string goalText;
  bool haveRows = false;
  bool haveColumns = false;
  Colours colours;
  std::string_view raw;
  while (lines.next(raw)) {
    const std::string_view line = trim(raw);
    if (line == kDivider) break;
    if (line.empty() || line.front() == '#') continue;
    part.blank = false;
    const std::string where = lineName(lines.number());
    const std::string_view word = firstWord(line);
    const std::string_view rest = trim(line.substr(word.size()));
    if (word == "width") {
      width = readDimension(rest, where + ": width");
    } else if (word == "height") {
      height = readDimension(rest, where + ": height");
    } else if (word == "title") {
      puzzle.title = readString(rest);
    } else if (word == "by" || word == "author") {
      puzzle.author = readString(rest);
    } else if (word == "copyright") {
      puzzle.copyright = readString(rest);
    } else if (word == "license") {
      puzzle.license = readString(rest);
    } else if (word == "color") {
      const std::string_view name = firstWord(rest);
      colours.declare(name, firstWord(rest.substr(name.size())));
    } else if (word == "rows" || word == "columns") {
      const bool rows = word == "rows";
      const std::size_t count = rows ? height : width;
      if (count == 0) {
        throw FormatError(where + ": " + std::string(word) + " before " +
                          (rows ? "height" : "width"));
      }
      checkNotTooLarge(height, width, where + ": ");
      auto& definitions = rows ? puzzle.rows : puzzle.cols;
      definitions.clear();
      for (std::size_t n = 0; n < count; ++n) {
        std::string_view clue;
        const std::string ends = "the " + std::string(word) + " section ends after " +
                                 std::to_string(n) + " of " + std::to_string(count) + " lines";
        if (!lines.peek(clue)) throw FormatError(ends);
        clue = trim(clue);
        if (clue == kDivider || (!clue.empty() && isNonKeyword(firstWord(clue)))) {
          throw FormatError(lineName(lines.number() + 1) + ": " + ends);
        }
        lines.next(raw);
        definitions.push_back(readClue(clue, lines.number(), colours));
      }
      (rows ? haveRows : haveColumns) = true;
    } else if (word == "goal") {
      goalText.clear();
      appendGoal(goalText, rest);
      // The picture may also follow on lines of its own.
      const std::uint64_t cells = std::uint64_t{width} * height;
      std::string_view next;
      while (goalText.size() < cells && lines.peek(next) && !trim(next).empty() &&
             trim(next) != kDivider && !isNonKeyword(firstWord(next))) {
        lines.next(next);
        appendGoal(goalText, next);
      }
      if (goalText.empty()) throw FormatError(where + ": the goal is empty");
    }
    // Any other line is no concern of the checker's: a catalogue, a collection, a comment.
  }
  part.ended = true;
  if (part.blank) return puzzle;
  if (colours.colourful(goalText)) throw FormatError(kColourPuzzle);
  if (!haveRows || !haveColumns) {
    throw FormatError(haveRows ? "no columns section" : "no rows section");
  }
  checkSize(puzzle);
  // The sections' sizes, which a later width or height line does not change.
  if (!goalText.empty())
    puzzle.goal = readNonGoal(goalText, puzzle.rows.size(), puzzle.cols.size());
  return puzzle;
}

}  // namespace

Puzzle readNon(std::string_view text) {
  Lines lines(text);
  Part part;
  Puzzle puzzle = readPart(lines, part);
  if (part.blank) throw FormatError("no rows section");
  return puzzle;
}

namespace formats {

std::vector<Entry> readNonSet(std::string_view text) {
  Lines lines(text);
  SetEntries entries;
  std::size_t count = 0;
  while (!lines.atEnd()) {
    const std::string label = labelOf(count + 1);
    if (!entries.roomFor(label)) break;
    Part part;
    try {
      Puzzle puzzle = readPart(lines, part);
      if (part.blank) continue;
      ++count;
      entries.add(label, std::move(puzzle));
    } catch (const FormatError& failure) {
      ++count;
      entries.addError(label, failure.what());
      std::string_view line;
      while (!part.ended && lines.next(line) && trim(line) != kDivider) {
      }
    }
  }
  if (count == 0) entries.addError("", "no rows section");
  return entries.take(false);
}

}  // namespace formats

}  // namespace checker
