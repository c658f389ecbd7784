// The .non format: keywords in any order, clue sections, a goal picture, bundles of puzzles
// between `====` lines. Colour puzzles, in either of the two ways files write them (letters
// declared with `color a #ff0000` and clues like `3a,1b`, or named colours declared with
// `color red FF0000 #` and clues like `red 2 black 1`), read into a colour table; a puzzle whose
// only colour is black is a black-and-white one.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "checker/Formats.h"
#include "checker/formats/ColourTable.h"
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
// (the word black, a letter declared 000000) and the clues' default are one colour. The names
// that counts use get numbers in the order of their first use, which the clues keep until the
// table is made.
class Colours {
 public:
  void declare(std::string_view name, std::string_view value, std::string_view symbol,
               std::size_t lineNumber) {
    std::string_view hex = value;
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    const bool black = name == "black" || hex == "000000";
    const bool white = name == "white" || hex == "ffffff" || hex == "FFFFFF";
    if (black) {
      blackNames_.emplace(name);
    } else if (!white) {
      colourful_ = true;
    }
    if (declared_.count(name) == 0 && declarations_.size() < kMostNames) {
      declared_.emplace(std::string(name), declarations_.size());
      declarations_.push_back(
          {std::string(name), std::string(value), std::string(symbol), lineNumber, black, white});
    }
  }

  // The number of the count's colour `name`, empty for the default, first used on line
  // `lineNumber`.
  std::uint8_t use(std::string_view name, std::size_t lineNumber) {
    const auto found = used_.find(name);
    if (found != used_.end()) return found->second;
    if (used_.size() >= kMostNames) throw tooManyColours(lineName(lineNumber) + ": ");
    const auto number = static_cast<std::uint8_t>(usedNames_.size());
    used_.emplace(std::string(name), number);
    usedNames_.emplace_back(std::string(name), lineNumber);
    return number;
  }

  bool isBlack(std::string_view name) const {
    return name.empty() || name == "black" || blackNames_.count(name) != 0;
  }

  bool colourful(std::string_view goal) const {
    if (colourful_) return true;
    std::set<std::string_view> kinds;
    for (const auto& [name, number] : used_) {
      kinds.insert(isBlack(name) ? std::string_view() : std::string_view(name));
    }
    if (kinds.size() > 1) return true;
    const std::size_t filled = goal.find_first_not_of('0');
    return filled != std::string_view::npos &&
           goal.find_first_not_of(std::string{'0', goal[filled]}) != std::string_view::npos;
  }

  // The colour table: the declared colours but white in their order, black once, then the
  // names the counts use without a declaration; and each used name's colour in it.
  void makeTable(std::vector<PuzzleColour>& table, std::vector<std::uint8_t>& ofUsed) {
    std::vector<std::string> wanted;
    std::map<std::string, std::uint8_t, std::less<>> index;  // name to colour, from 1
    const auto add = [&](const std::string& name, std::uint32_t rgb, std::string symbols,
                         std::size_t lineNumber) {
      if (table.size() >= static_cast<std::size_t>(nonogram::kMaxColour)) {
        throw tooManyColours(lineName(lineNumber) + ": ");
      }
      table.push_back({name, 'a', rgb});
      wanted.push_back(std::move(symbols));
      return static_cast<std::uint8_t>(table.size());
    };
    std::uint8_t black = 0;
    for (const Declaration& declaration : declarations_) {
      if (declaration.white && used_.count(declaration.name) == 0) continue;
      if (declaration.black && black != 0) {
        index.emplace(declaration.name, black);
        continue;
      }
      const std::optional<std::uint32_t> rgb =
          declaration.value.empty() ? std::optional<std::uint32_t>(0) : readRgb(declaration.value);
      if (!rgb) {
        throw FormatError(lineName(declaration.line) + ": colour " + quoted(declaration.name) +
                          ": " + quoted(declaration.value) + " is not a colour value (#rrggbb)");
      }
      std::string symbols = declaration.symbol.substr(0, 1);
      if (declaration.name.size() == 1) symbols += declaration.name;
      const std::uint8_t colour =
          add(declaration.name, declaration.black ? 0 : *rgb, symbols, declaration.line);
      index.emplace(declaration.name, colour);
      if (declaration.black) black = colour;
    }
    ofUsed.assign(usedNames_.size(), 0);
    for (std::size_t u = 0; u < usedNames_.size(); ++u) {
      const auto& [name, lineNumber] = usedNames_[u];
      const auto found = index.find(name);
      if (found != index.end()) {
        ofUsed[u] = found->second;
      } else if (isBlack(name)) {
        if (black == 0) black = add("black", 0, "X", lineNumber);
        ofUsed[u] = black;
      } else {
        ofUsed[u] = add(name, paletteRgb(table.size()), name.substr(0, 1), lineNumber);
        index.emplace(name, ofUsed[u]);
      }
    }
    assignSymbols(table, wanted);
    // What the goal's characters name: a declared symbol, a one-letter name, 1 for black.
    goalColours_.clear();
    for (const auto& [name, colour] : index) {
      if (name.size() == 1) goalColours_.emplace(name.front(), colour);
    }
    for (const Declaration& declaration : declarations_) {
      const auto found = index.find(declaration.name);
      if (!declaration.symbol.empty() && found != index.end()) {
        goalColours_.emplace(declaration.symbol.front(), found->second);
      }
    }
    if (black != 0) goalColours_.emplace('1', black);
    tableColours_ = &table;
    tableWanted_ = std::move(wanted);
  }

  // The colour of a goal character other than 0, a letter not named before getting a colour
  // of its own; 0 for a character that cannot be one.
  std::uint8_t goalColour(char c) {
    const auto found = goalColours_.find(c);
    if (found != goalColours_.end()) return found->second;
    if (!isLetter(c) || tableColours_->size() >= static_cast<std::size_t>(nonogram::kMaxColour)) {
      return 0;
    }
    tableColours_->push_back({std::string(1, c), c, paletteRgb(tableColours_->size())});
    tableWanted_.emplace_back(1, c);
    assignSymbols(*tableColours_, tableWanted_);
    const auto colour = static_cast<std::uint8_t>(tableColours_->size());
    goalColours_.emplace(c, colour);
    return colour;
  }

 private:
  // Past this many names the puzzle has too many colours whatever they are.
  static constexpr std::size_t kMostNames = 200;

  struct Declaration {
    std::string name;
    std::string value;
    std::string symbol;
    std::size_t line = 0;
    bool black = false;
    bool white = false;
  };

  bool colourful_ = false;
  std::set<std::string, std::less<>> blackNames_;
  std::map<std::string, std::uint8_t, std::less<>> used_;
  std::vector<std::pair<std::string, std::size_t>> usedNames_;  // name, line of first use
  std::map<std::string, std::size_t, std::less<>> declared_;
  std::vector<Declaration> declarations_;
  std::map<char, std::uint8_t> goalColours_;
  std::vector<PuzzleColour>* tableColours_ = nullptr;
  std::vector<std::string> tableWanted_;
};

// One line of clues: numbers between commas or blanks, each perhaps followed by a colour
// letter, perhaps after colour names that hold for the numbers after them. Other characters
// after a number are ignored. `named` gets the number of each run's colour name, or stays
// empty when they are all 0 (the first name used, in a black-and-white puzzle the only one), so
// that black-and-white clues cost no more than before.
LineDefinition readClue(std::string_view line, std::size_t lineNumber, Colours& colours,
                        std::vector<std::uint8_t>& named) {
  LineDefinition definition;
  named.clear();
  bool allFirst = true;
  std::string_view colour;
  bool pending = false;  // a colour name that no number has followed yet
  std::size_t pos = 0;
  while (pos < line.size()) {
    const std::size_t start = line.find_first_not_of(", \t", pos);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(line.find_first_of(", \t", start), line.size());
    const std::string_view token = line.substr(start, end - start);
    pos = end;
    if (isLetter(token.front())) {
      colour = token;
      pending = true;
      continue;
    }
    if (!isDigit(token.front())) {
      throw FormatError(lineName(lineNumber) + ": " + quoted(token) + " is not a run length");
    }
    const std::size_t digits = std::min(token.find_first_not_of("0123456789"), token.size());
    const std::int32_t value = readCount(token.substr(0, digits), lineName(lineNumber));
    pending = false;
    if (value == 0) continue;
    definition.push_back(value);
    const std::uint8_t number = colours.use(
        digits < token.size() && isLetter(token[digits]) ? token.substr(digits, 1) : colour,
        lineNumber);
    allFirst = allFirst && number == 0;
    named.push_back(number);
  }
  if (pending)
    throw FormatError(lineName(lineNumber) + ": " + quoted(colour) + " is not a run length");
  if (allFirst) named = {};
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

// The colour clues of `puzzle`, from its run lengths and their names' numbers as readClue
// keeps them, and its goal.
void readColours(Puzzle& puzzle, Colours& colours,
                 const std::vector<std::vector<std::uint8_t>>& namedRows,
                 const std::vector<std::vector<std::uint8_t>>& namedCols,
                 std::string_view goalText) {
  ColourClues clues;
  std::vector<std::uint8_t> ofUsed;
  colours.makeTable(clues.colours, ofUsed);
  for (const bool rows : {true, false}) {
    const auto& lengths = rows ? puzzle.rows : puzzle.cols;
    const auto& named = rows ? namedRows : namedCols;
    auto& definitions = rows ? clues.rows : clues.cols;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
      nonogram::ColourDefinition definition;
      definition.reserve(lengths[i].size());
      for (std::size_t j = 0; j < lengths[i].size(); ++j) {
        definition.push_back({lengths[i][j], ofUsed[named[i].empty() ? 0 : named[i][j]]});
      }
      definitions.push_back(std::move(definition));
    }
  }
  if (!goalText.empty()) {
    const std::size_t height = clues.rows.size();
    const std::size_t width = clues.cols.size();
    if (goalText.size() != height * width) {
      throw FormatError("goal: the goal has " + std::to_string(goalText.size()) +
                        " cells, the puzzle " + std::to_string(height * width));
    }
    nonogram::ColourGrid goal(height, width, nonogram::kEmptyColour);
    for (std::size_t i = 0; i < goalText.size(); ++i) {
      if (goalText[i] == '0') continue;
      const std::uint8_t colour = colours.goalColour(goalText[i]);
      if (colour == 0) {
        throw FormatError("goal: the goal holds " + quoted(goalText.substr(i, 1)));
      }
      goal.cells[i] = nonogram::colourBit(colour);
    }
    clues.goal = std::move(goal);
  }
  puzzle.colour = std::move(clues);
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
  // Each run's colour name as Colours::use numbers it, as readClue keeps them.
  std::vector<std::vector<std::uint8_t>> namedRows;
  std::vector<std::vector<std::uint8_t>> namedCols;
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
      const std::string_view after = trim(rest.substr(name.size()));
      const std::string_view value = firstWord(after);
      colours.declare(name, value, firstWord(trim(after.substr(value.size()))), lines.number());
    } else if (word == "rows" || word == "columns") {
      const bool rows = word == "rows";
      const std::size_t count = rows ? height : width;
      if (count == 0) {
        throw FormatError(where + ": " + std::string(word) + " before " +
                          (rows ? "height" : "width"));
      }
      checkNotTooLarge(height, width, where + ": ");
      auto& definitions = rows ? puzzle.rows : puzzle.cols;
      auto& namedDefinitions = rows ? namedRows : namedCols;
      definitions.clear();
      namedDefinitions.clear();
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
        namedDefinitions.emplace_back();
        definitions.push_back(readClue(clue, lines.number(), colours, namedDefinitions.back()));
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
  if (!haveRows || !haveColumns) {
    throw FormatError(haveRows ? "no columns section" : "no rows section");
  }
  checkSize(puzzle);
  if (colours.colourful(goalText)) {
    readColours(puzzle, colours, namedRows, namedCols, goalText);
    return puzzle;
  }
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
