// The pieces every reader shares: lines, trimming, run lengths, sizes, goal pictures, entities.
#include "checker/formats/Text.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace checker::formats {

using nonogram::Cell;
using nonogram::Grid;
using nonogram::LineDefinition;

// Narrows the view from both ends and copies nothing, so the result points into the caller's text
// and lasts no longer than it. The six characters are tested by hand, which keeps the result
// independent of the locale. A text of blanks alone gives an empty view.
std::string_view trim(std::string_view text) {
  const auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
  };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// A text shorter than three bytes needs no test of its own: substr then gives fewer bytes and the
// comparison fails.
std::string_view stripByteOrderMark(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

std::string lineName(std::size_t number) { return "line " + std::to_string(number); }

// The text is not checked to be a number: readTournamentSet passes "?" for a header without a
// usable one, which gives "#?".
std::string labelOf(std::string_view number) {
  std::string label(1, '#');
  label.append(number);
  return label;
}

// The temporary string lives until the whole expression is evaluated, so the view passed on stays
// valid while the label is built.
std::string labelOf(std::size_t number) { return labelOf(std::to_string(number)); }

// Cuts the line exactly as next does but moves neither pos_ nor number_, so the line seen here is
// number() + 1. At the end of the text `line` keeps its former value. A change to the cutting has
// to be made in both methods.
bool Lines::peek(std::string_view& line) const {
  if (pos_ >= text_.size()) return false;
  // npos is the largest std::size_t, so the minimum turns "no line end found" into the end of the
  // text.
  const std::size_t end = std::min(text_.find('\n', pos_), text_.size());
  line = text_.substr(pos_, end - pos_);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

bool Lines::next(std::string_view& line) {
  if (pos_ >= text_.size()) return false;
  const std::size_t end = std::min(text_.find('\n', pos_), text_.size());
  line = text_.substr(pos_, end - pos_);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // Steps over the LF. After a last line without one, pos_ ends up one past the size: "ab\ncd"
  // gives 3, then 6 for a text of 5 bytes. That is why the end tests use >= and not ==.
  pos_ = end + 1;
  ++number_;
  return true;
}

std::string quoted(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string shown(text.substr(0, kShown));
  if (text.size() > kShown) shown += "...";
  return "\"" + shown + "\"";
}

// from_chars skips no blanks and takes no plus sign, but it does take a minus, hence the test for
// negative values. "12a" fails because parsing stops before the end, and 2147483648 because it
// overflows 32 bits. Zero is accepted; a caller that needs more, such as readDimension, tests for
// it.
std::int32_t readCount(std::string_view token, std::string_view where) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (token.empty() || error != std::errc{} || end != token.data() + token.size() || value < 0) {
    throw FormatError(std::string(where) + ": " + quoted(token) + " is not a run length");
  }
  return value;
}

// Neighbouring separators count as one, so no token is empty. A line of no numbers or only zeros
// gives an empty definition, the clue of a line without filled cells; "3,0,2" split at commas
// gives 3 and 2.
LineDefinition readCounts(std::string_view line, std::string_view separators,
                          std::size_t lineNumber) {
  // A scan of its own rather than find_first_of: a tournament set has 50,000 such lines.
  const auto isSeparator = [separators](char c) {
    return std::find(separators.begin(), separators.end(), c) != separators.end();
  };
  // One allocation a line: the numbers are counted first.
  std::size_t numbers = 0;
  bool inNumber = false;
  for (const char c : line) {
    const bool separator = isSeparator(c);
    // Adds one at the first character of each token: "3,,12" counts at the 3 and at the 1, giving
    // 2. Zeros are counted too, so the reserve may exceed what is kept.
    numbers += !separator && !inNumber ? 1 : 0;
    inNumber = !separator;
  }
  LineDefinition definition;
  definition.reserve(numbers);
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && isSeparator(line[pos])) ++pos;
    // Only separators were left, so there is no further token to parse.
    if (pos == line.size()) break;
    const std::size_t start = pos;
    while (pos < line.size() && !isSeparator(line[pos])) ++pos;
    const std::string_view token = line.substr(start, pos - start);
    std::int32_t value = 0;
    const auto [stop, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    // These are the conditions of readCount, so the call below throws whenever this branch is
    // entered. Keep the two alike, or a bad token would get past it. The line's name is built only
    // on failure, not for each number.
    if (error != std::errc{} || stop != token.data() + token.size() || value < 0) {
      (void)readCount(token, lineName(lineNumber));  // throws with the message
    }
    if (value != 0) definition.push_back(value);
  }
  return definition;
}

// Dividing the limit instead of multiplying the sides avoids overflow, and the test for zero
// columns avoids a division by zero. For 257 columns the quotient is 65280, so 65536 rows are
// refused although each side alone is within kMaxSide.
void checkNotTooLarge(std::size_t rows, std::size_t cols, std::string_view prefix) {
  if (rows > kMaxSide || cols > kMaxSide || (cols != 0 && rows > kMaxCells / cols)) {
    throw FormatError(std::string(prefix) + "the puzzle is too large: " + std::to_string(rows) +
                      " x " + std::to_string(cols) + " cells");
  }
}

// The empty case needs its own test because checkNotTooLarge lets a side of zero through.
void checkSize(const Puzzle& puzzle) {
  if (puzzle.rows.empty() || puzzle.cols.empty()) {
    throw FormatError("the puzzle has no rows or no columns");
  }
  checkNotTooLarge(puzzle.rows.size(), puzzle.cols.size(), "");
}

// readCount has already refused negative and overflowing numbers, so zero is what remains to be
// caught here, and the cast keeps the value.
std::size_t readDimension(std::string_view token, std::string_view what) {
  const std::int32_t value = readCount(token, what);
  if (value <= 0) throw FormatError(std::string(what) + " must be at least 1");
  return static_cast<std::size_t>(value);
}

Grid readGoal(std::string_view cells, std::size_t rows, std::size_t cols, char black, char white,
              std::string_view where) {
  // Comparing first means a goal of the wrong length allocates no grid, and that every index of
  // the loop below has its cell. The product itself is not guarded against overflow, so the sides
  // need to be bounded beforehand.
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

// After trimming, the first blank found ends the word. With none, find_first_of gives npos and
// substr takes the whole line; a blank line gives an empty word.
std::string_view firstWord(std::string_view line) {
  line = trim(line);
  const std::size_t end = line.find_first_of(" \t");
  return line.substr(0, end);
}

// Only the letters of the file name are lowered, so `extension` must be given in lower case:
// ".png" matches "A.PNG", while ".PNG" would match nothing. The folding covers A to Z alone and
// ignores the locale.
bool hasExtension(std::string_view fileName, std::string_view extension) {
  if (fileName.size() < extension.size()) return false;
  const std::string_view tail = fileName.substr(fileName.size() - extension.size());
  return std::equal(tail.begin(), tail.end(), extension.begin(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

namespace {

// The named references authors use: XML's five, Latin-1's (U+00A0 to U+00FF in order), and
// the typographic ones that turn up in titles.
constexpr std::string_view kLatin1Names[] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
    "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
    "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// Searched after the Latin-1 table, which therefore answers for "middot"; both give U+00B7. Names
// are matched by case, as "OElig" and "oelig" are different characters.
constexpr std::pair<std::string_view, char32_t> kOtherNames[] = {
    {"amp", U'&'},         {"lt", U'<'},          {"gt", U'>'},          {"quot", U'"'},
    {"apos", U'\''},       {"OElig", U'\u0152'},  {"oelig", U'\u0153'},  {"Scaron", U'\u0160'},
    {"scaron", U'\u0161'}, {"Yuml", U'\u0178'},   {"ndash", U'\u2013'},  {"mdash", U'\u2014'},
    {"lsquo", U'\u2018'},  {"rsquo", U'\u2019'},  {"sbquo", U'\u201A'},  {"ldquo", U'\u201C'},
    {"rdquo", U'\u201D'},  {"bdquo", U'\u201E'},  {"dagger", U'\u2020'}, {"bull", U'\u2022'},
    {"hellip", U'\u2026'}, {"euro", U'\u20AC'},   {"trade", U'\u2122'},  {"larr", U'\u2190'},
    {"rarr", U'\u2192'},   {"hearts", U'\u2665'}, {"middot", U'\u00B7'}};

// Expects a code point up to 0x10FFFF that is no surrogate, which referenced ensures. The lead
// byte holds the top bits and each following byte six more: U+00E9 becomes 0xC3 (0xE9 >> 6 is 3)
// and 0xA9 (the low bits are 0x29).
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The character `name` (between & and ;) stands for, or 0 for none.
char32_t referenced(std::string_view name) {
  if (name.size() >= 2 && name.front() == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    std::uint32_t value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
    // Catches "#x" without digits, stray characters and numbers beyond 32 bits.
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) return 0;
    // Surrogates and values above the last code point have no valid UTF-8. A reference to
    // character 0 also ends as "none", since 0 is the value for that.
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return value;
  }
  for (std::size_t i = 0; i < std::size(kLatin1Names); ++i) {
    // The position in the table is the value, so an entry inserted or dropped would shift all
    // those after it. "eacute" is at index 73, and 0xA0 + 73 is 0xE9.
    if (kLatin1Names[i] == name) return static_cast<char32_t>(0xA0 + i);
  }
  for (const auto& [known, c] : kOtherNames) {
    if (known == name) return c;
  }
  return 0;
}

}  // namespace

// Works in one pass and does not look again at what it has put out, so "&amp;lt;" becomes "&lt;"
// and not "<".
std::string decodeEntities(std::string_view text) {
  constexpr std::size_t kLongestName = 10;
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t amp = text.find('&', pos);
    if (amp == std::string_view::npos) break;
    out.append(text.substr(pos, amp - pos));
    // The window holds the '&', a name of up to ten characters and the ';'. Its fixed length keeps
    // a text full of lone '&' from being searched to its end each time.
    const std::size_t semicolon = text.substr(amp, kLongestName + 2).find(';');
    // `semicolon` counts from the '&', so the name has semicolon - 1 characters: for "&lt;" it is
    // 3 and the name 2 long. It is at least 1, as the window starts with the '&'.
    const char32_t c =
        semicolon == std::string_view::npos ? 0 : referenced(text.substr(amp + 1, semicolon - 1));
    if (c == 0) {
      // Only the '&' is passed over, so a reference starting inside the rejected stretch is still
      // found: "&&lt;" gives "&<".
      out += '&';
      pos = amp + 1;
    } else {
      appendUtf8(out, c);
      pos = amp + semicolon + 1;
    }
  }
  out.append(text.substr(std::min(pos, text.size())));
  return out;
}

// Meant to be asked before each puzzle. The clue lines are those of puzzles already added, so one
// puzzle may carry the total past the limit and only the next is refused. The message is itself an
// entry beyond the limit, and full_ keeps it from being added twice.
bool SetEntries::roomFor(const std::string& label) {
  if (full_) return false;
  if (entries_.size() >= kMaxPuzzles) {
    addError(label, "more than " + std::to_string(kMaxPuzzles) +
                        " puzzles in one file; the rest are not read");
  } else if (lines_ > kMaxFileLines) {
    addError(label, "more than " + std::to_string(kMaxFileLines) +
                        " clue lines in one file; the rest are not read");
  } else {
    return true;
  }
  full_ = true;
  return false;
}

void SetEntries::add(std::string label, Puzzle puzzle) {
  // Counted before the puzzle is moved from below, when its rows and columns are still there.
  lines_ += puzzle.rows.size() + puzzle.cols.size();
  Entry& entry = entries_.emplace_back();
  entry.label = std::move(label);
  entry.puzzle = std::move(puzzle);
}

// A failed puzzle takes up a place towards kMaxPuzzles but adds no clue lines.
void SetEntries::addError(std::string label, std::string error) {
  Entry& entry = entries_.emplace_back();
  entry.label = std::move(label);
  entry.error = std::move(error);
}

// Call it last: the entries are moved out of the collection. A single entry loses its label even
// when it is an error.
std::vector<Entry> SetEntries::take(bool labelOne) {
  if (entries_.size() == 1 && !labelOne) entries_[0].label.clear();
  return std::move(entries_);
}

}  // namespace checker::formats
