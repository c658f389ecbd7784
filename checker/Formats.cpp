// Readers and writers of the console, .non, .nin and webpbn XML formats.
#include "checker/Formats.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>

#include "checker/formats/Picture.h"
#include "frontend/Parse.h"

namespace checker {

using nonogram::Cell;
using nonogram::Grid;
using nonogram::LineDefinition;

// The one table of format names: formatNamed searches it backwards, so a spelling changed here
// changes what it accepts as well.
const char* formatName(Format format) {
  switch (format) {
    case Format::Console:
      return "console";
    case Format::Non:
      return "non";
    case Format::Nin:
      return "nin";
    case Format::Xml:
      return "xml";
    case Format::Tournament:
      return "tournament";
    case Format::Picture:
      return "picture";
  }
  // Reached only by a value that none of the cases names; the switch has no default label, so a
  // compiler can warn when a new format lacks its case.
  return "console";
}

// Tries each format and compares its formatName, so the match is exact and case-sensitive: "non"
// gives Format::Non, "NON" gives nullopt. A new format has to be added to this list too, or its
// name is never recognised.
std::optional<Format> formatNamed(std::string_view name) {
  for (const Format format : {Format::Console, Format::Non, Format::Nin, Format::Xml,
                              Format::Tournament, Format::Picture}) {
    if (name == formatName(format)) return format;
  }
  return std::nullopt;
}

namespace {

// A grid of this many cells or more is refused: the search keeps a few copies of it and the
// report lists its lines.
constexpr std::size_t kMaxCells = std::size_t{1} << 24;

// Returns a view into the caller's text, not a copy, so it lives only as long as that text. The
// set of space characters is spelled out here and does not depend on the locale.
std::string_view trim(std::string_view text) {
  const auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
  };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// The lines of `text`, without their line ends (LF or CR LF).
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  // The loop ends once the text is used up, so a final line end adds no empty line: "a\n" is one
  // line and "a\n\nb" is three, the middle one empty. The minimum line counts in readConsole,
  // readNin and looksLikeNin rest on this.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Caps at 40 bytes what an error message repeats of the input, so that a huge token or line cannot
// fill the report; a longer text is cut and ends in "...".
std::string quoted(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string shown(text.substr(0, kShown));
  if (text.size() > kShown) shown += "...";
  return "\"" + shown + "\"";
}

// A run length as authors write it in .non, .nin and XML files: decimal digits.
std::int32_t readCount(std::string_view token, std::string_view where) {
  std::int32_t value = 0;
  // from_chars takes no leading space or plus sign and reports a value beyond 32 bits as an error.
  // It stops quietly at the first character that is no digit, so the end has to be compared too:
  // "12a" parses as 12 but is refused because the "a" is left over. It does accept a minus sign,
  // hence the test for a negative value.
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (token.empty() || error != std::errc{} || end != token.data() + token.size() || value < 0) {
    throw FormatError(std::string(where) + ": " + quoted(token) + " is not a run length");
  }
  return value;
}

// The run lengths of one line written as numbers between separators, zeros dropped.
LineDefinition readCounts(std::string_view line, std::string_view separators,
                          std::string_view where) {
  // Runs of separators count as one, so with comma, space and tab as separators "3,,2 0 1" gives
  // 3, 2, 1. A blank line and a lone "0" both give an empty definition, which is how a line
  // without black cells is held.
  LineDefinition definition;
  std::size_t pos = 0;
  while (pos < line.size()) {
    const std::size_t start = line.find_first_not_of(separators, pos);
    if (start == std::string_view::npos) break;
    // find_first_of gives npos for the last token of a line; min turns that into the line's
    // length, so that the token's length and the next position stay right.
    const std::size_t end = std::min(line.find_first_of(separators, start), line.size());
    const std::int32_t value = readCount(line.substr(start, end - start), where);
    if (value != 0) definition.push_back(value);
    pos = end;
  }
  return definition;
}

// Every reader of clues in this file ends its clue reading with this check, before a goal grid is
// allocated from the dimensions. The test for emptiness has to come first, since the next one
// divides by the number of columns.
void checkSize(const Puzzle& puzzle) {
  if (puzzle.rows.empty() || puzzle.cols.empty()) {
    throw FormatError("the puzzle has no rows or no columns");
  }
  // Dividing instead of multiplying keeps the test free of overflow. 4096 x 4096 is exactly 2^24
  // cells and passes; 4096 x 4097 is refused, because 2^24 / 4097 rounds down to 4095.
  if (puzzle.rows.size() > kMaxCells / puzzle.cols.size()) {
    throw FormatError("the puzzle is too large: " + std::to_string(puzzle.rows.size()) + " x " +
                      std::to_string(puzzle.cols.size()) + " cells");
  }
}

// Zero is a valid run length for readCount but not a valid size, so it is refused here; readNon
// relies on that when it uses 0 to mean that no width or height has been read yet.
std::size_t readDimension(std::string_view token, std::string_view what) {
  const std::int32_t value = readCount(token, what);
  if (value <= 0) throw FormatError(std::string(what) + " must be at least 1");
  return static_cast<std::size_t>(value);
}

// A goal picture from characters of which `black` and `white` are the two cells; other
// characters between the cells are not allowed.
Grid readPicture(std::string_view cells, std::size_t rows, std::size_t cols, char black, char white,
                 std::string_view where) {
  // The cells come in row by row without separators, so the total must match before the grid is
  // made and filled by a single index.
  if (cells.size() != rows * cols) {
    throw FormatError(std::string(where) + ": the goal has " + std::to_string(cells.size()) +
                      " cells, the puzzle " + std::to_string(rows * cols));
  }
  Grid goal(rows, cols);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i] == black) {
      goal.cells[i] = Cell::Black;
    } else if (cells[i] == white) {
      goal.cells[i] = Cell::White;
    } else {
      throw FormatError(std::string(where) + ": the goal holds " + quoted(cells.substr(i, 1)));
    }
  }
  return goal;
}

bool isKeyword(std::string_view word) {
  static constexpr std::string_view kKeywords[] = {
      "width",     "height",    "rows",    "columns", "goal",   "title",  "by",
      "catalogue", "copyright", "license", "color",   "author", "source", "id"};
  return std::find(std::begin(kKeywords), std::end(kKeywords), word) != std::end(kKeywords);
}

// The word is a view into the trimmed line. A caller that cuts the word off by its length, as
// readNon does, must therefore trim the line itself first, or the offset would be wrong.
std::string_view firstWord(std::string_view line) {
  line = trim(line);
  const std::size_t end = line.find_first_of(" \t");
  return line.substr(0, end);
}

// Takes off one outer pair of quotes only; quotes inside the text stay. The length test keeps a
// single quote character from being taken for both ends of a pair.
std::string unquote(std::string_view text) {
  text = trim(text);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    text = text.substr(1, text.size() - 2);
  }
  return std::string(text);
}

// Only the file name's letters are folded to lower case, so `extension` has to be given in lower
// case: ".nin" matches "A.NIN".
bool hasExtension(std::string_view fileName, std::string_view extension) {
  if (fileName.size() < extension.size()) return false;
  const std::string_view tail = fileName.substr(fileName.size() - extension.size());
  return std::equal(tail.begin(), tail.end(), extension.begin(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

// Whether the text reads as a .nin puzzle: a first line of two numbers, then at least as many
// lines as those numbers add up to.
bool looksLikeNin(const std::vector<std::string_view>& lines) {
  if (lines.empty()) return false;
  std::istringstream header{std::string(lines.front())};
  long long width = 0;
  long long height = 0;
  std::string rest;
  // Reading a third item must fail: a header of "5 5 1" is not a .nin header but may well be a
  // console clue.
  if (!(header >> width >> height) || (header >> rest) || width <= 0 || height <= 0) {
    return false;
  }
  // The comparison is strict because the header is a line as well: "2 1" needs three clue lines
  // after it, four lines in all.
  return static_cast<long long>(lines.size()) > width + height;
}

}  // namespace

Format detectFormat(std::string_view text, std::string_view fileName) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (looksLikePicture(text)) return Format::Picture;
  const std::string_view start = trim(text);
  if (!start.empty() && start.front() == '<') return Format::Xml;
  const std::vector<std::string_view> lines = splitLines(text);
  // Every line is looked at, not just the first, because a .non file may begin with comments, a
  // title or other entries before its dimensions.
  for (const std::string_view line : lines) {
    const std::string_view word = firstWord(line);
    if (word == "width" || word == "height" || word == "rows" || word == "columns") {
      return Format::Non;
    }
  }
  if (hasExtension(fileName, ".nin")) return Format::Nin;
  if (hasExtension(fileName, ".txt")) return Format::Console;
  // A .nin header line is also a one-row console puzzle; the line count tells them apart.
  return looksLikeNin(lines) && text.find(',') == std::string_view::npos ? Format::Nin
                                                                         : Format::Console;
}

Puzzle readPuzzle(std::string_view text, std::string_view fileName) {
  // detectFormat removes the byte order mark from its own copy of the view only, so it has to be
  // removed here again; otherwise it would reach the reader as part of the first token.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  switch (detectFormat(text, fileName)) {
    case Format::Xml:
      return readXml(text);
    case Format::Non:
      return readNon(text);
    case Format::Nin:
      return readNin(text);
    case Format::Picture:
      return readPicture(text);
    case Format::Console:
    case Format::Tournament:
      break;
  }
  return readConsole(text);
}

std::vector<Entry> readPuzzles(std::string_view text, std::string_view fileName,
                               std::optional<Format> format) {
  // There is one entry whatever happens. Its puzzle is set only when a reader returns normally, so
  // after a failure it holds the error and no puzzle, which is what checkEntry tests for.
  std::vector<Entry> entries(1);
  try {
    if (!format) {
      // Without a given format the choice, and the removal of the byte order mark, are left to
      // readPuzzle; the other branch skips detection altogether and so does both itself.
      entries[0].puzzle = readPuzzle(text, fileName);
    } else {
      if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
      switch (*format) {
        case Format::Xml:
          entries[0].puzzle = readXml(text);
          break;
        case Format::Non:
          entries[0].puzzle = readNon(text);
          break;
        case Format::Nin:
          entries[0].puzzle = readNin(text);
          break;
        case Format::Picture:
          entries[0].puzzle = readPicture(text);
          break;
        case Format::Console:
        case Format::Tournament:
          entries[0].puzzle = readConsole(text);
          break;
      }
    }
  } catch (const FormatError& failure) {
    // Only a FormatError becomes an entry's error. Running out of memory passes through, and
    // Batch::step turns it into an entry of its own.
    entries[0].error = failure.what();
  }
  return entries;
}

Puzzle readConsole(std::string_view text) {
  const std::vector<std::string_view> lines = splitLines(text);
  // Only the first two lines are read; whatever follows them is ignored.
  if (lines.size() < 2)
    throw FormatError("the puzzle needs a line of row clues and one of column clues");
  Puzzle puzzle;
  puzzle.format = Format::Console;
  for (int which = 0; which < 2; ++which) {
    auto& definitions = which == 0 ? puzzle.rows : puzzle.cols;
    const std::string where = which == 0 ? "line 1" : "line 2";
    // One clue more than there are commas: "1,2,,3" holds four, the third empty. Counting first
    // lets a line with far too many clues be refused before room for them is reserved.
    std::size_t count = 1;
    for (const char c : lines[which]) count += c == ',' ? 1 : 0;
    if (count > kMaxCells) throw FormatError(where + ": too many clues");
    definitions.reserve(count);
    for (const std::string_view piece :
         frontend::split([](char32_t c) { return c == ','; }, lines[which])) {
      LineDefinition definition;
      for (const std::string_view token : frontend::split(frontend::isWhiteSpace, piece)) {
        // Neighbouring spaces leave empty tokens between them, which are no numbers and must not
        // be reported as bad ones.
        if (token.empty()) continue;
        try {
          // Numbers are read by the front end's own parser, not by readCount, so what counts as a
          // number here is up to frontend::readInt. Zeros are dropped as in the other readers, so
          // "0" and an empty piece give the same empty clue.
          const std::int32_t value = frontend::readInt(token);
          if (value != 0) definition.push_back(value);
        } catch (const frontend::NoParse&) {
          throw FormatError(where + ": " + quoted(token) + " is not a number");
        }
      }
      definitions.push_back(std::move(definition));
    }
  }
  checkSize(puzzle);
  return puzzle;
}

Puzzle readNon(std::string_view text) {
  const std::vector<std::string_view> lines = splitLines(text);
  Puzzle puzzle;
  puzzle.format = Format::Non;
  std::size_t width = 0;
  std::size_t height = 0;
  std::string goalText;
  bool haveRows = false;
  bool haveColumns = false;
  // The index is shared with the loops for sections and goals below, which move it past the lines
  // they use; each leaves it on its last line, and the increment here steps to the next.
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
      // The number of clue lines comes from the dimension, so height has to stand before rows and
      // width before columns; 0 means it has not been read.
      if (count == 0) {
        throw FormatError(where + ": " + std::string(word) + " before " +
                          (rows ? "height" : "width"));
      }
      auto& definitions = rows ? puzzle.rows : puzzle.cols;
      // A section that appears twice replaces the earlier one instead of adding to it.
      definitions.clear();
      for (std::size_t n = 0; n < count; ++n) {
        if (++i >= lines.size()) {
          throw FormatError("the " + std::string(word) + " section ends after " +
                            std::to_string(n) + " of " + std::to_string(count) + " lines");
        }
        // Inside a section a blank line is an empty clue and counts towards the total; it is not
        // skipped as it is between sections. A line starting with "#" is no comment here either
        // and fails as a run length.
        const std::string_view clue = trim(lines[i]);
        // Catches a section that is too short before its successor is read as clues: with height 3
        // and "columns" after two clues, the message says that the rows end after 2 of 3 lines.
        if (!clue.empty() && isKeyword(firstWord(clue))) {
          throw FormatError("line " + std::to_string(i + 1) + ": the " + std::string(word) +
                            " section ends after " + std::to_string(n) + " of " +
                            std::to_string(count) + " lines");
        }
        definitions.push_back(readCounts(clue, ", \t", "line " + std::to_string(i + 1)));
      }
      (rows ? haveRows : haveColumns) = true;
    } else if (word == "goal") {
      // Kept as text until the whole file is read, since the goal may stand before the sections.
      // Lines that follow are joined on until the picture has width times height cells, or a blank
      // line or a keyword comes; for 5 x 2, "goal 01010" takes in a next line "11111". If the
      // dimensions are not known yet, that product is 0 and only the goal's own line is used.
      goalText = unquote(rest);
      // The picture may also follow on lines of its own.
      while (goalText.size() < width * height && i + 1 < lines.size() &&
             !trim(lines[i + 1]).empty() && !isKeyword(firstWord(lines[i + 1]))) {
        goalText += unquote(lines[++i]);
      }
      // An empty goalText means below that there is no goal, so a goal keyword without cells has
      // to be refused here or it would pass unnoticed.
      if (goalText.empty()) throw FormatError(where + ": the goal is empty");
    } else if (!isKeyword(word)) {
      throw FormatError(where + ": unknown keyword " + quoted(word));
    }
  }
  if (!haveRows || !haveColumns) {
    throw FormatError(haveRows ? "no columns section" : "no rows section");
  }
  checkSize(puzzle);
  if (!goalText.empty()) puzzle.goal = readPicture(goalText, height, width, '1', '0', "goal");
  return puzzle;
}

Puzzle readNin(std::string_view text) {
  const std::vector<std::string_view> lines = splitLines(text);
  if (lines.empty()) throw FormatError("the file is empty");
  Puzzle puzzle;
  puzzle.format = Format::Nin;
  // readCounts drops zeros, so a width or height of 0 leaves fewer than two numbers and fails the
  // next test; both are at least 1 from here on.
  const LineDefinition header = readCounts(lines[0], " \t", "line 1");
  if (header.size() != 2) throw FormatError("line 1: expected the width and the height");
  const auto width = static_cast<std::size_t>(header[0]);
  const auto height = static_cast<std::size_t>(header[1]);
  // Checked before the loop, which indexes the lines directly. Lines beyond those needed are
  // ignored.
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

Puzzle readXml(std::string_view text) {
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
  if (!parsed) {
    throw FormatError("XML at byte " + std::to_string(parsed.offset) + ": " + parsed.description());
  }
  // A lookup that finds nothing gives a null node, on which further lookups are harmless, so a
  // file without <puzzleset> simply falls through to the next line. Of a set, only the first
  // puzzle is read.
  pugi::xml_node node = document.child("puzzleset").child("puzzle");
  if (!node) node = document.child("puzzle");
  if (!node) throw FormatError("XML: no <puzzle> element");
  const std::string type = node.attribute("type").as_string("grid");
  if (type != "grid") throw FormatError("XML: a puzzle of type " + quoted(type) + " is not a grid");
  const std::string defaultColor = node.attribute("defaultcolor").as_string("black");

  // These are the goal's characters unless the <color> elements below name others; a symbol that
  // is not exactly one byte long leaves them as they are.
  char black = 'X';
  char white = '.';
  for (const pugi::xml_node color : node.children("color")) {
    const std::string name = color.attribute("name").as_string();
    const std::string symbol = color.attribute("char").as_string();
    // The default colour plays the part of black whatever its name: with defaultcolor "blue", the
    // blue cells are the ones the clues count. Any colour beyond that, "black" and "white" makes
    // it a puzzle of several colours, which this reader refuses.
    if (name == "black" || name == defaultColor) {
      if (symbol.size() == 1) black = symbol[0];
    } else if (name == "white") {
      if (symbol.size() == 1) white = symbol[0];
    } else {
      throw FormatError("XML: a colour puzzle (colour " + quoted(name) +
                        "); only black-and-white puzzles can be checked");
    }
  }

  Puzzle puzzle;
  puzzle.format = Format::Xml;
  puzzle.title = node.child_value("title");
  puzzle.author = node.child_value("author");
  bool haveRows = false;
  bool haveColumns = false;
  for (const pugi::xml_node clues : node.children("clues")) {
    const std::string kind = clues.attribute("type").as_string();
    if (kind != "rows" && kind != "columns") {
      throw FormatError("XML: clues of type " + quoted(kind));
    }
    auto& definitions = kind == "rows" ? puzzle.rows : puzzle.cols;
    (kind == "rows" ? haveRows : haveColumns) = true;
    // As in readNon, a second set of clues of the same kind replaces the first.
    definitions.clear();
    for (const pugi::xml_node line : clues.children("line")) {
      LineDefinition definition;
      for (const pugi::xml_node count : line.children("count")) {
        // A count without a colour attribute has the default colour, so plain black-and-white
        // files need none.
        const std::string color = count.attribute("color").as_string(defaultColor.c_str());
        if (color != defaultColor && color != "black") {
          throw FormatError("XML: a colour puzzle (colour " + quoted(color) +
                            "); only black-and-white puzzles can be checked");
        }
        const std::int32_t value = readCount(trim(count.child_value()), "XML <count>");
        if (value != 0) definition.push_back(value);
      }
      // Added even when empty: a <line> without counts, or with only zeros, is still a row or
      // column of the puzzle.
      definitions.push_back(std::move(definition));
    }
  }
  if (!haveRows || !haveColumns) {
    throw FormatError(haveRows ? "XML: no column clues" : "XML: no row clues");
  }
  checkSize(puzzle);

  for (const pugi::xml_node solution : node.children("solution")) {
    // A solution without a type counts as the goal. Other types are passed over, and the break at
    // the end of the loop means that only the first goal is used.
    if (std::string(solution.attribute("type").as_string("goal")) != "goal") continue;
    std::string cells;
    // A view into the text held by `document`, which lives to the end of the function. If there is
    // no image, no cells are gathered and readPicture refuses the goal for its size.
    const std::string_view image = solution.child_value("image");
    for (const std::string_view line : splitLines(image)) {
      const std::string_view row = trim(line);
      if (row.empty()) continue;
      const std::size_t open = row.find('|');
      const std::size_t close = row.rfind('|');
      // Without any bar both searches give npos, and with a single bar both give the same
      // position; either way there is no pair to read between.
      if (open == std::string_view::npos || close == open) {
        throw FormatError("XML: goal row " + quoted(row) + " is not between | and |");
      }
      // Keeps what lies between the first and the last bar: for "|X.X|" these are at 0 and 4, so
      // three characters are taken from position 1.
      cells += row.substr(open + 1, close - open - 1);
    }
    puzzle.goal =
        readPicture(cells, puzzle.rows.size(), puzzle.cols.size(), black, white, "XML goal");
    break;
  }
  return puzzle;
}

namespace {

void writeCounts(std::ostream& out, const LineDefinition& definition, const char* separator,
                 bool zeroWhenEmpty) {
  // The .non and .nin writers ask for the "0", so that an empty clue is visible on its line; the
  // readers drop it again. The console and tournament writers leave the place empty instead.
  if (definition.empty() && zeroWhenEmpty) out << '0';
  for (std::size_t i = 0; i < definition.size(); ++i) {
    if (i != 0) out << separator;
    out << definition[i];
  }
}

char pictureChar(Cell cell, char black, char white) {
  // A cell that is neither black nor white becomes '?', which the goal reader for .non and XML
  // refuses, so only a fully decided goal can be read back from those formats.
  return cell == Cell::Black ? black : cell == Cell::White ? white : '?';
}

}  // namespace

std::string writePuzzle(const Puzzle& puzzle, Format format) {
  std::ostringstream out;
  switch (format) {
    case Format::Console:
      for (const auto* definitions : {&puzzle.rows, &puzzle.cols}) {
        for (std::size_t i = 0; i < definitions->size(); ++i) {
          if (i != 0) out << ',';
          writeCounts(out, (*definitions)[i], " ", false);
        }
        out << '\n';
      }
      break;
    case Format::Non:
      if (!puzzle.title.empty()) out << "title \"" << puzzle.title << "\"\n";
      if (!puzzle.author.empty()) out << "by \"" << puzzle.author << "\"\n";
      // The dimensions have to come before the sections, because readNon takes from them the
      // number of clue lines to read.
      out << "width " << puzzle.cols.size() << "\nheight " << puzzle.rows.size() << "\n\nrows\n";
      for (const auto& definition : puzzle.rows)
        writeCounts(out, definition, ",", true), out << '\n';
      out << "\ncolumns\n";
      for (const auto& definition : puzzle.cols)
        writeCounts(out, definition, ",", true), out << '\n';
      if (puzzle.goal) {
        out << "\ngoal \"";
        // All cells go on one line, row after row, which is the order in which readPicture fills
        // the grid.
        for (const Cell cell : puzzle.goal->cells) out << pictureChar(cell, '1', '0');
        out << "\"\n";
      }
      break;
    case Format::Nin:
      out << puzzle.cols.size() << ' ' << puzzle.rows.size() << '\n';
      for (const auto* definitions : {&puzzle.rows, &puzzle.cols}) {
        for (const auto& definition : *definitions) {
          writeCounts(out, definition, " ", true);
          out << '\n';
        }
      }
      break;
    case Format::Tournament:
      // One puzzle of a set: its number, the columns, then the rows, numbers between tabs.
      out << "$1\n";
      for (const auto* definitions : {&puzzle.cols, &puzzle.rows}) {
        for (const auto& definition : *definitions) {
          writeCounts(out, definition, "\t", false);
          out << '\n';
        }
      }
      break;
    case Format::Picture:
      // The goal picture in the console program's characters; a puzzle without one has none.
      if (!puzzle.goal) throw std::invalid_argument("writePuzzle: a picture needs the goal");
      for (nonogram::Index r = 0; r < puzzle.goal->rows; ++r) {
        // Black is '.' and white is '#' here, the reverse of what the XML image's use of '.' for
        // white might suggest.
        for (const Cell cell : puzzle.goal->row(r)) out << pictureChar(cell, '.', '#');
        out << '\n';
      }
      break;
    case Format::Xml: {
      pugi::xml_document document;
      pugi::xml_node node = document.append_child("puzzleset").append_child("puzzle");
      node.append_attribute("type") = "grid";
      node.append_attribute("defaultcolor") = "black";
      if (!puzzle.title.empty()) node.append_child("title").text() = puzzle.title.c_str();
      if (!puzzle.author.empty()) node.append_child("author").text() = puzzle.author.c_str();
      // These symbols must agree with the characters given to pictureChar for the image below;
      // readXml decodes the goal by what is declared here.
      for (const auto& [name, symbol] : {std::pair{"white", "."}, std::pair{"black", "X"}}) {
        pugi::xml_node color = node.append_child("color");
        color.append_attribute("name") = name;
        color.append_attribute("char") = symbol;
      }
      for (const auto* definitions : {&puzzle.cols, &puzzle.rows}) {
        pugi::xml_node clues = node.append_child("clues");
        // The kind is told by comparing addresses, which works because the loop runs over pointers
        // to the puzzle's own two members. readXml goes by this attribute, so writing the columns
        // first does no harm.
        clues.append_attribute("type") = definitions == &puzzle.rows ? "rows" : "columns";
        for (const auto& definition : *definitions) {
          pugi::xml_node line = clues.append_child("line");
          for (const std::int32_t value : definition) {
            line.append_child("count").text() = value;
          }
        }
      }
      if (puzzle.goal) {
        pugi::xml_node solution = node.append_child("solution");
        solution.append_attribute("type") = "goal";
        // The leading line end puts the first row on a line of its own; readXml skips the blank
        // line this makes.
        std::string image = "\n";
        for (nonogram::Index r = 0; r < puzzle.goal->rows; ++r) {
          image += '|';
          for (const Cell cell : puzzle.goal->row(r)) image += pictureChar(cell, 'X', '.');
          image += "|\n";
        }
        solution.append_child("image").text() = image.c_str();
      }
      // Through pugixml's own writer interface rather than a std::ostream, so that the library
      // serves whichever C++ runtime it was built with.
      struct StreamWriter : pugi::xml_writer {
        std::ostream& stream;
        explicit StreamWriter(std::ostream& to) : stream(to) {}
        void write(const void* data, std::size_t size) override {
          stream.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        }
      } writer(out);
      document.save(writer, "  ");
      break;
    }
  }
  return out.str();
}

}  // namespace checker
