// The pieces every reader shares: lines, trimming, run lengths, sizes and goal pictures.
#include "checker/formats/Text.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace checker::formats {

using nonogram::Cell;
using nonogram::Grid;
using nonogram::LineDefinition;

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

std::string quoted(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string shown(text.substr(0, kShown));
  if (text.size() > kShown) shown += "...";
  return "\"" + shown + "\"";
}

// A run length as authors write it in .non, .nin and XML files: decimal digits.
std::int32_t readCount(std::string_view token, std::string_view where) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (token.empty() || error != std::errc{} || end != token.data() + token.size() || value < 0) {
    throw FormatError(std::string(where) + ": " + quoted(token) + " is not a run length");
  }
  return value;
}

// The run lengths of one line written as numbers between separators, zeros dropped.
LineDefinition readCounts(std::string_view line, std::string_view separators,
                          std::string_view where) {
  LineDefinition definition;
  std::size_t pos = 0;
  while (pos < line.size()) {
    const std::size_t start = line.find_first_not_of(separators, pos);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(line.find_first_of(separators, start), line.size());
    const std::int32_t value = readCount(line.substr(start, end - start), where);
    if (value != 0) definition.push_back(value);
    pos = end;
  }
  return definition;
}

void checkSize(const Puzzle& puzzle) {
  if (puzzle.rows.empty() || puzzle.cols.empty()) {
    throw FormatError("the puzzle has no rows or no columns");
  }
  if (puzzle.rows.size() > kMaxCells / puzzle.cols.size()) {
    throw FormatError("the puzzle is too large: " + std::to_string(puzzle.rows.size()) + " x " +
                      std::to_string(puzzle.cols.size()) + " cells");
  }
}

std::size_t readDimension(std::string_view token, std::string_view what) {
  const std::int32_t value = readCount(token, what);
  if (value <= 0) throw FormatError(std::string(what) + " must be at least 1");
  return static_cast<std::size_t>(value);
}

// A goal picture from characters of which `black` and `white` are the two cells; other
// characters between the cells are not allowed.
Grid readGoal(std::string_view cells, std::size_t rows, std::size_t cols, char black, char white,
              std::string_view where) {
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

std::string_view firstWord(std::string_view line) {
  line = trim(line);
  const std::size_t end = line.find_first_of(" \t");
  return line.substr(0, end);
}

std::string unquote(std::string_view text) {
  text = trim(text);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    text = text.substr(1, text.size() - 2);
  }
  return std::string(text);
}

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
  if (!(header >> width >> height) || (header >> rest) || width <= 0 || height <= 0) {
    return false;
  }
  return static_cast<long long>(lines.size()) > width + height;
}

}  // namespace checker::formats
