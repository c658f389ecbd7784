// Turning outcomes into the reports the checker prints.
#include "checker/Report.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <sstream>

#include "frontend/Render.h"

namespace checker {

using nonogram::Cell;
using nonogram::Grid;
using nonogram::Index;

namespace {

// The facts of line logic, the solutions and the goal.
// The same for a colour puzzle: a cell is decided when one colour is left.
Facts colourFacts(const Outcome& outcome) {
  Facts facts;
  const ColourCheck& check = *outcome.colour;
  const nonogram::ColourGrid& grid = check.lineGrid;
  // An empty grid returns the default facts at once, which also keeps the share below from
  // dividing by zero.
  if (grid.cells.empty()) return facts;
  // Each cell is a bit set of the colours still possible, so exactly one bit means decided. A cell
  // with no bits left counts as undecided too, just like one with two.
  const auto decided = static_cast<std::size_t>(
      std::count_if(grid.cells.begin(), grid.cells.end(),
                    [](nonogram::Colours cell) { return std::popcount(cell) == 1; }));
  facts.decided = static_cast<double>(decided) / static_cast<double>(grid.cells.size());
  std::vector<bool> stalledCol(grid.cols, false);
  for (Index r = 0; r < grid.rows; ++r) {
    bool stalled = false;
    for (Index c = 0; c < grid.cols; ++c) {
      // One undecided cell marks both its row and its column. The scan does not stop at the first
      // one found, because later cells of the row may mark other columns.
      if (std::popcount(grid.at(r, c)) != 1) stalled = stalledCol[c] = true;
    }
    if (stalled) facts.stalledRows.push_back(r + 1);
  }
  for (Index c = 0; c < grid.cols; ++c) {
    if (stalledCol[c]) facts.stalledCols.push_back(c + 1);
  }
  const auto& solutions = check.solutions;
  // The size test guards the index 1 used below: the cells are compared only when there really are
  // two solutions to set side by side.
  if (check.verdict == Verdict::Multiple && solutions.size() == 2) {
    for (Index r = 0; r < solutions[0].rows; ++r) {
      for (Index c = 0; c < solutions[0].cols; ++c) {
        if (solutions[0].at(r, c) != solutions[1].at(r, c))
          facts.differing.push_back({r + 1, c + 1});
      }
    }
  }
  const auto& goal = outcome.puzzle->colour->goal;
  // The goal is compared only when exactly one solution is held. Otherwise facts.goal is left
  // unset, which the reports show as "not compared" or null.
  if (goal && solutions.size() == 1) facts.goal = *goal == solutions[0] ? "matches" : "differs";
  return facts;
}

// Gathers what can be read off the grids: the share of decided cells, the rows and columns where
// line logic stalls, the cells where two solutions differ and the match with the goal. Row and
// column numbers are turned from 0-based to 1-based here, so the report writers print them
// unchanged. An outcome without a puzzle or a line grid gives default facts.
Facts lineFacts(const Outcome& outcome) {
  // A colour puzzle keeps its grids in outcome.colour and not in outcome.result, so it has to
  // branch off before the black-and-white grid is looked at.
  if (outcome.colour && outcome.puzzle) return colourFacts(outcome);
  Facts facts;
  const Grid& grid = outcome.result.lineGrid;
  if (!outcome.puzzle || grid.cells.empty()) return facts;
  // Counts the Unknown cells and takes them from the total: 25 Unknown cells of 100 leave 75
  // decided, a share of 0.75.
  const auto decided = static_cast<std::size_t>(
      grid.cells.size() - std::count(grid.cells.begin(), grid.cells.end(), Cell::Unknown));
  facts.decided = static_cast<double>(decided) / static_cast<double>(grid.cells.size());
  std::vector<bool> stalledCol(grid.cols, false);
  for (Index r = 0; r < grid.rows; ++r) {
    bool stalled = false;
    for (Index c = 0; c < grid.cols; ++c) {
      if (grid.at(r, c) == Cell::Unknown) stalled = stalledCol[c] = true;
    }
    if (stalled) facts.stalledRows.push_back(r + 1);
  }
  for (Index c = 0; c < grid.cols; ++c) {
    if (stalledCol[c]) facts.stalledCols.push_back(c + 1);
  }
  const auto& solutions = outcome.result.solutions;
  // Differences are listed only for a proven Multiple with both solutions at hand; the loops take
  // their bounds from the first and index the second with them.
  if (outcome.result.verdict == Verdict::Multiple && solutions.size() == 2) {
    const Grid& first = solutions[0];
    for (Index r = 0; r < first.rows; ++r) {
      for (Index c = 0; c < first.cols; ++c) {
        if (first.at(r, c) != solutions[1].at(r, c)) facts.differing.push_back({r + 1, c + 1});
      }
    }
  }
  if (outcome.puzzle->goal && solutions.size() == 1) {
    facts.goal = *outcome.puzzle->goal == solutions[0] ? "matches" : "differs";
  }
  return facts;
}

// Adds up the run lengths of all the lines, which is the number of cells their clues ask to fill.
// A negative entry counts as 0, since converting it to the unsigned type would turn it into a huge
// number. Clues [2, 1] and [3] give 6.
std::uint64_t cellsFilled(const std::vector<nonogram::LineDefinition>& lines) {
  std::uint64_t cells = 0;
  for (const nonogram::LineDefinition& line : lines) {
    for (const std::int32_t run : line) cells += static_cast<std::uint64_t>(std::max(run, 0));
  }
  return cells;
}

// The facts of a puzzle without a solution.
void addContradiction(const Outcome& outcome, Facts& facts) {
  const Verdict verdict = outcome.result.verdict;
  // The dereference of outcome.puzzle below relies on the caller having checked that there is one.
  // Other verdicts leave the facts untouched.
  if (verdict != Verdict::Contradiction && verdict != Verdict::None) return;
  const Puzzle& puzzle = *outcome.puzzle;
  if (const auto line = outcome.result.failedLine) {
    const bool row = *line < puzzle.rows.size();
    facts.failedKind = row ? "row" : "column";
    facts.failedNumber = (row ? *line : *line - puzzle.rows.size()) + 1;
  }
  const std::uint64_t rowCells = cellsFilled(puzzle.rows);
  const std::uint64_t colCells = cellsFilled(puzzle.cols);
  // Every filled cell belongs to one row and one column, so the two totals must agree in a puzzle
  // that has a solution. They are stored only when they differ; the reports then test for
  // inequality to decide whether to mention them.
  if (rowCells != colCells) {
    facts.rowCells = rowCells;
    facts.colCells = colCells;
  }
}

}  // namespace

// Runs lineFacts first and then adds the reasons for a missing solution. The second step does not
// depend on a line grid, so a contradiction still gets its failed line and clue totals when
// lineFacts returned early.
Facts factsOf(const Outcome& outcome) {
  Facts facts = lineFacts(outcome);
  if (outcome.puzzle) addContradiction(outcome, facts);
  return facts;
}

std::vector<std::string> gridLines(const Grid& grid) {
  std::vector<std::string> lines;
  for (Index r = 0; r < grid.rows; ++r) {
    // The string gets its full width first, because renderRow writes through a bare pointer and
    // cannot make it grow.
    std::string line(grid.cols, '?');
    frontend::renderRow(grid.row(r), line.data());
    lines.push_back(std::move(line));
  }
  return lines;
}

// Draws one character a cell: the symbol of the single colour left, the empty symbol, or '?' for a
// cell with no colour or several left.
std::vector<std::string> colourGridLines(const nonogram::ColourGrid& grid,
                                         const std::vector<PuzzleColour>& colours) {
  std::vector<std::string> lines;
  for (Index r = 0; r < grid.rows; ++r) {
    std::string line;
    for (const nonogram::Colours cell : grid.row(r)) {
      // Bit 0 stands for the empty cell and bit c for colours[c - 1]. A cell of binary 100 has one
      // bit, at position 2, and gets the symbol of colours[1]; binary 110 has two bits and gets
      // '?'. The popcount test comes first because the bit position means something only for a
      // single bit. A colour beyond the table also becomes '?' instead of an index out of range.
      const auto colour = static_cast<std::size_t>(std::countr_zero(cell));
      line += std::popcount(cell) != 1   ? '?'
              : colour == 0              ? kEmptySymbol
              : colour <= colours.size() ? colours[colour - 1].symbol
                                         : '?';
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// Pads to six hex digits, so 0xff becomes "#0000ff". The mask drops bits above the 24 of the
// colour, which would otherwise lengthen the text.
std::string rgbText(std::uint32_t rgb) {
  char text[16];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb & 0xffffffU));
  return text;
}

// Joins consecutive numbers into ranges: 1, 2, 3, 5 gives "1-3, 5", and an empty list gives an
// empty text. The numbers must come in ascending order, as the stalled lists do, or runs are not
// recognised.
std::string ranges(const std::vector<std::size_t>& numbers) {
  std::string text;
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    if (!text.empty()) text += ", ";
    text += std::to_string(numbers[i]);
    if (j != i) text.append("-").append(std::to_string(numbers[j]));
    i = j + 1;
  }
  return text;
}

namespace {

std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", value);
  return text;
}

// Takes a share from 0 to 1. One decimal is kept, so 0.9996 prints as "100.0%" although some cells
// are still undecided.
std::string percent(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%", share * 100);
  return text;
}

const char* meaning(Verdict verdict) {
  // There is no default case, so a compiler that checks switches over enums can point out a
  // verdict without a text. The return after the switch serves a value that matches no case.
  switch (verdict) {
    case Verdict::Contradiction:
      return "line logic finds a contradiction: the puzzle has no solution";
    case Verdict::Line:
      return "line logic alone solves it: one solution, no guessing needed";
    case Verdict::Unique:
      return "one solution, but line logic alone does not find it";
    case Verdict::Multiple:
      return "more than one solution";
    case Verdict::None:
      return "no solution, although line logic alone does not show it";
    case Verdict::Timeout:
      return "no verdict within the limit of processor time";
  }
  return "";
}

// The loop adds no line break of its own and leaves the end of each row to appendRow, unlike
// appendColourGrid, which writes the break itself.
void appendGrid(std::string& text, const char* title, const Grid& grid) {
  text += "  ";
  text += title;
  text += ":\n";
  for (Index r = 0; r < grid.rows; ++r) {
    text += "    ";
    frontend::appendRow(text, grid.row(r));
  }
}

// Looks in the place where the outcome's kind of puzzle keeps its line grid. The reports ask this
// before printing the decided share, so that a check without a grid does not show up as 0 %.
bool hasLineGrid(const Outcome& outcome) {
  return outcome.colour ? !outcome.colour->lineGrid.cells.empty()
                        : !outcome.result.lineGrid.cells.empty();
}

// "X = black #000000, r = red #ff0000; . empty, ? undecided"
std::string legend(const std::vector<PuzzleColour>& colours) {
  std::string text;
  for (const PuzzleColour& colour : colours) {
    if (!text.empty()) text += ", ";
    text += std::string(1, colour.symbol) + " = " + colour.name + " " + rgbText(colour.rgb);
  }
  return text + "; " + kEmptySymbol + " empty, ? undecided";
}

void appendColourGrid(std::string& text, const char* title, const nonogram::ColourGrid& grid,
                      const std::vector<PuzzleColour>& colours) {
  text += "  ";
  text += title;
  text += ":\n";
  for (const std::string& line : colourGridLines(grid, colours)) text += "    " + line + "\n";
}

// With --grid: the legend, the line-logic grid and the solutions of a colour puzzle.
void appendColourGrids(std::string& text, const Outcome& outcome) {
  const std::vector<PuzzleColour>& colours = outcome.puzzle->colour->colours;
  const ColourCheck& check = *outcome.colour;
  text += "  colours: " + legend(colours) + "\n";
  if (!check.lineGrid.cells.empty()) appendColourGrid(text, "line logic", check.lineGrid, colours);
  // Only Unique gets a separate solution grid. For Line, the line-logic grid just printed is
  // already the solution.
  if (check.verdict == Verdict::Unique)
    appendColourGrid(text, "solution", check.solutions[0], colours);
  if (check.verdict == Verdict::Multiple) {
    appendColourGrid(text, "first solution", check.solutions[0], colours);
    appendColourGrid(text, "second solution", check.solutions[1], colours);
  }
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside it: a"b,c becomes "a""b,c". Other text goes out as it is.
std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string quotedText = "\"";
  for (const char c : text) {
    if (c == '"') quotedText += '"';
    quotedText += c;
  }
  return quotedText + "\"";
}

// With --suggest: "suggestion 1: flip (3,4) -> line, level 1 (easy)", best first.
void appendSuggestions(std::string& text, const Outcome& outcome) {
  // An absent list prints nothing, while a list that is present but empty means the search found
  // no edit and gets a sentence. That sentence depends on the verdict: a puzzle that is already
  // Unique could only be improved to one that line logic solves.
  if (!outcome.suggestions) return;
  if (outcome.suggestions->empty()) {
    text += outcome.result.verdict == Verdict::Unique
                ? "  no picture edit found that line logic alone solves\n"
                : "  no picture edit found that makes it unique\n";
  }
  const Index cols = outcome.puzzle->cols.size();
  for (std::size_t i = 0; i < outcome.suggestions->size(); ++i) {
    const explain::Suggestion& suggestion = (*outcome.suggestions)[i];
    text += "  suggestion " + std::to_string(i + 1) + ": ";
    if (suggestion.flips.empty()) text += "the picture's own clues";
    if (!suggestion.flips.empty()) text += "flip";
    for (const Index cell : suggestion.flips) {
      // Flipped cells are numbered row by row from 0, so the column count splits them: with 5
      // columns, cell 13 is row 13 / 5 + 1 = 3 and column 13 % 5 + 1 = 4.
      text += " (" + std::to_string(cell / cols + 1) + "," + std::to_string(cell % cols + 1) + ")";
    }
    text += std::string(" -> ") + verdictName(suggestion.verdict);
    // Level 0 stands for no level, so it is left out here and in the JSON.
    if (suggestion.level != 0) {
      text += ", level " + std::to_string(suggestion.level) + " (" +
              explain::levelName(suggestion.level) + ")";
    }
    text += "\n";
  }
}

// Dereferences the list without a test, so the caller must make sure that suggestions are present,
// as jsonReport does.
nlohmann::json suggestionsJson(const Outcome& outcome) {
  nlohmann::json list = nlohmann::json::array();
  const Index cols = outcome.puzzle->cols.size();
  for (const explain::Suggestion& suggestion : *outcome.suggestions) {
    nlohmann::json flips = nlohmann::json::array();
    // A braced pair of numbers becomes a nested array, so each flip is written as [row, column],
    // both counted from 1.
    for (const Index cell : suggestion.flips) flips.push_back({cell / cols + 1, cell % cols + 1});
    nlohmann::json item = {{"flip", flips},
                           {"verdict", verdictName(suggestion.verdict)},
                           {"cluesChanged", suggestion.cluesChanged}};
    if (suggestion.level != 0) item["level"] = suggestion.level;
    list.push_back(std::move(item));
  }
  return list;
}

}  // namespace

// Builds the text from the general to the particular: verdict, size, line logic, reasons, goal,
// steps, suggestions and, on request, the grids. Parts with nothing to say are left out.
std::string humanReport(const Outcome& outcome, bool grid) {
  // An outcome with an error may have no puzzle, so it must return before the dereference below.
  if (!outcome.error.empty()) return outcome.file + ": error: " + outcome.error + "\n";
  const Puzzle& puzzle = *outcome.puzzle;
  const CheckResult& result = outcome.result;
  const Facts facts = factsOf(outcome);
  std::string text =
      outcome.file + ": " + verdictName(result.verdict) + " (" + meaning(result.verdict) + ")\n";
  text += "  " + std::to_string(puzzle.rows.size()) + " rows x " +
          std::to_string(puzzle.cols.size()) + " columns, " + formatName(puzzle.format) + " format";
  if (!puzzle.title.empty()) text += ", \"" + puzzle.title + "\"";
  if (!puzzle.author.empty()) text += " by " + puzzle.author;
  text += ", checked in " + seconds(outcome.seconds) + "\n";
  if (hasLineGrid(outcome)) {
    text += "  line logic decides " + percent(facts.decided) + " of the cells";
    // A stalled row implies a stalled column, since each undecided cell marks both; one test
    // therefore covers the two lists.
    if (!facts.stalledRows.empty()) {
      text += "; it stalls in rows " + ranges(facts.stalledRows) + " and columns " +
              ranges(facts.stalledCols);
    }
    text += "\n";
  }
  explain::appendGrade(text, outcome.explanation);
  if (facts.failedKind != nullptr) {
    text += std::string("  ") + facts.failedKind + " " + std::to_string(facts.failedNumber) +
            " has no completion" + explain::receivedText(outcome.explanation) + "\n";
  }
  if (facts.rowCells != facts.colCells) {
    text += "  the rows' clues fill " + std::to_string(facts.rowCells) + " cells, the columns' " +
            std::to_string(facts.colCells) + "\n";
  }
  if (!facts.differing.empty()) {
    text += "  two solutions differ in " + std::to_string(facts.differing.size()) + " cells:";
    // Only the first 12 places are written, followed by dots when there are more; the count before
    // them is still the full one.
    constexpr std::size_t kShown = 12;
    for (std::size_t i = 0; i < std::min(kShown, facts.differing.size()); ++i) {
      text += " (" + std::to_string(facts.differing[i].row) + "," +
              std::to_string(facts.differing[i].col) + ")";
    }
    if (facts.differing.size() > kShown) text += " ...";
    text += "\n";
  }
  if (puzzle.goal || (puzzle.colour && puzzle.colour->goal)) {
    // The first letter tells "matches" from "differs", the two words set by lineFacts and
    // colourFacts. Changing those words means changing this test as well.
    text += facts.goal == nullptr  ? "  the goal picture is not compared: no single solution\n"
            : facts.goal[0] == 'm' ? "  the solution is the goal picture\n"
                                   : "  the solution differs from the goal picture\n";
  }
  explain::appendSteps(text, outcome.explanation);
  appendSuggestions(text, outcome);
  if (!outcome.unavailable.empty()) text += "  " + outcome.unavailable + "\n";
  if (grid && outcome.colour) {
    appendColourGrids(text, outcome);
  } else if (grid) {
    if (!result.lineGrid.cells.empty()) appendGrid(text, "line logic", result.lineGrid);
    if (result.verdict == Verdict::Unique) appendGrid(text, "solution", result.solutions[0]);
    if (result.verdict == Verdict::Multiple) {
      appendGrid(text, "first solution", result.solutions[0]);
      appendGrid(text, "second solution", result.solutions[1]);
    }
  }
  return text;
}

// Optional facts are left out when they do not apply, so a reader of the JSON must expect missing
// keys. With an error, the object holds just the file, the message and its kind.
nlohmann::json jsonReport(const Outcome& outcome, bool grid) {
  nlohmann::json report;
  report["file"] = outcome.file;
  if (!outcome.error.empty()) {
    report["error"] = outcome.error;
    report["errorKind"] = outcome.outOfMemory ? "out of memory" : "unreadable";
    return report;
  }
  const Puzzle& puzzle = *outcome.puzzle;
  const CheckResult& result = outcome.result;
  const Facts facts = factsOf(outcome);
  report["format"] = formatName(puzzle.format);
  if (!puzzle.title.empty()) report["title"] = puzzle.title;
  if (!puzzle.author.empty()) report["author"] = puzzle.author;
  if (!puzzle.copyright.empty()) report["copyright"] = puzzle.copyright;
  if (!puzzle.license.empty()) report["license"] = puzzle.license;
  report["rows"] = puzzle.rows.size();
  report["columns"] = puzzle.cols.size();
  report["verdict"] = verdictName(result.verdict);
  report["seconds"] = outcome.seconds;
  report["cpuSeconds"] = outcome.cpuSeconds;
  if (hasLineGrid(outcome)) {
    // This is the raw share from 0 to 1, not the percentage of the text report.
    report["decided"] = facts.decided;
    report["stalledRows"] = facts.stalledRows;
    report["stalledColumns"] = facts.stalledCols;
  }
  // The double braces make an object with the kind as its key, for example {"column": 3}, and not
  // an array.
  if (facts.failedKind != nullptr) report["failedLine"] = {{facts.failedKind, facts.failedNumber}};
  if (facts.rowCells != facts.colCells) {
    report["cellsFilled"] = {{"rows", facts.rowCells}, {"columns", facts.colCells}};
  }
  if (!facts.differing.empty()) {
    nlohmann::json cells = nlohmann::json::array();
    for (const Place& place : facts.differing) cells.push_back({place.row, place.col});
    report["differing"] = cells;
  }
  if (puzzle.colour) {
    nlohmann::json colours = nlohmann::json::array();
    for (const PuzzleColour& colour : puzzle.colour->colours) {
      colours.push_back({{"symbol", std::string(1, colour.symbol)},
                         {"name", colour.name},
                         {"rgb", rgbText(colour.rgb)}});
    }
    report["colours"] = colours;
  }
  if (!outcome.unavailable.empty()) report["unavailable"] = outcome.unavailable;
  if (puzzle.goal || (puzzle.colour && puzzle.colour->goal)) {
    // A goal that could not be compared is written as null, while a puzzle without a goal has no
    // such key at all.
    report["goal"] = facts.goal == nullptr ? nlohmann::json() : nlohmann::json(facts.goal);
  }
  report["nodes"] = result.nodes;
  explain::addJson(report, outcome.explanation);
  if (outcome.suggestions) report["suggestions"] = suggestionsJson(outcome);
  if (grid && outcome.colour) {
    const std::vector<PuzzleColour>& colours = puzzle.colour->colours;
    const ColourCheck& check = *outcome.colour;
    if (!check.lineGrid.cells.empty()) report["grid"] = colourGridLines(check.lineGrid, colours);
    nlohmann::json solutions = nlohmann::json::array();
    // With the grid option the "solutions" key is always written; verdicts other than these three
    // leave it an empty array. Unlike the text report, Line lists its solution here too.
    if (check.verdict == Verdict::Line || check.verdict == Verdict::Unique ||
        check.verdict == Verdict::Multiple) {
      for (const auto& solution : check.solutions) {
        solutions.push_back(colourGridLines(solution, colours));
      }
    }
    report["solutions"] = solutions;
  } else if (grid) {
    if (!result.lineGrid.cells.empty()) report["grid"] = gridLines(result.lineGrid);
    nlohmann::json solutions = nlohmann::json::array();
    if (result.verdict == Verdict::Line || result.verdict == Verdict::Unique ||
        result.verdict == Verdict::Multiple) {
      for (const Grid& solution : result.solutions) solutions.push_back(gridLines(solution));
    }
    report["solutions"] = solutions;
  }
  return report;
}

// The eleven columns and their order have to agree with both kinds of row that csvRow writes.
std::string csvHeader() {
  return "file,format,rows,columns,verdict,decided,differing,goal,seconds,cpu_seconds,error\n";
}

std::string csvRow(const Outcome& outcome) {
  std::string row = csvField(outcome.file) + ",";
  // The commas keep the columns in step: format, rows and columns stay empty, "error" takes the
  // verdict's place, the next five are empty and the message lands in the last column.
  if (!outcome.error.empty()) return row + ",,,error,,,,,," + csvField(outcome.error) + "\n";
  const Facts facts = factsOf(outcome);
  // Stays empty when there is no line grid, so that a missing share can be told from a real
  // 0.0000.
  char decided[32] = "";
  if (hasLineGrid(outcome)) {
    std::snprintf(decided, sizeof decided, "%.4f", facts.decided);
  }
  char time[64];
  // One text fills two columns, seconds and cpu_seconds, with the comma between them already in
  // it.
  std::snprintf(time, sizeof time, "%.6f,%.6f", outcome.seconds, outcome.cpuSeconds);
  row += std::string(formatName(outcome.puzzle->format)) + "," +
         std::to_string(outcome.puzzle->rows.size()) + "," +
         std::to_string(outcome.puzzle->cols.size()) + "," + verdictName(outcome.result.verdict) +
         "," + decided + "," +
         (facts.differing.empty() ? std::string() : std::to_string(facts.differing.size())) + "," +
         (facts.goal != nullptr ? facts.goal : "") + "," + time + ",\n";
  return row;
}

// Counts each outcome exactly once. Those that failed add neither to the processor time nor to the
// list of slowest files.
void Tally::add(const Outcome& outcome) {
  // Must come before the error test: an outcome that ran out of memory can carry an error text as
  // well, and would then be counted as unreadable.
  if (outcome.outOfMemory) {
    ++outOfMemory;
    return;
  }
  if (!outcome.error.empty()) {
    ++errors;
    return;
  }
  // The verdict's numeric value is the index, and summary and exitStatus cast the index back, so
  // counts needs a slot for every verdict.
  ++counts[static_cast<std::size_t>(outcome.result.verdict)];
  cpuSeconds += outcome.cpuSeconds;
  constexpr std::size_t kSlowest = 10;
  slowest.emplace_back(outcome.seconds, outcome.file);
  // Sorts by descending time, so the entry dropped below is the fastest. The list never holds more
  // than eleven entries here, which keeps sorting on every call cheap.
  std::sort(slowest.begin(), slowest.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  if (slowest.size() > kSlowest) slowest.pop_back();
}

// Since add raises a single counter per call, this sum is the number of outcomes added so far.
std::size_t Tally::reports() const {
  std::size_t total = errors + outOfMemory;
  for (const std::size_t count : counts) total += count;
  return total;
}

// Lists every verdict with its count, zeros included, in the order of their numeric values. Wall
// time comes from the caller, while processor time is the sum gathered by add.
std::string summary(const Tally& tally, double wallSeconds, bool interrupted) {
  std::string text = "summary:";
  for (std::size_t v = 0; v < tally.counts.size(); ++v) {
    text.append(" ")
        .append(std::to_string(tally.counts[v]))
        .append(" ")
        .append(verdictName(static_cast<Verdict>(v)))
        .append(v + 1 < tally.counts.size() ? "," : "");
  }
  text += "; " + std::to_string(tally.errors) + " unreadable, " +
          std::to_string(tally.outOfMemory) + " out of memory; checking took " +
          seconds(wallSeconds) + " in all (wall clock; " + seconds(tally.cpuSeconds) +
          " of processor time)\n";
  if (interrupted) text += "interrupted: the puzzles after the last one reported are not checked\n";
  if (!tally.slowest.empty()) {
    text += "slowest:\n";
    for (const auto& [time, file] : tally.slowest)
      text += "  " + seconds(time) + "  " + file + "\n";
  }
  return text;
}

// Returns 2 when some file could not be read or checked for lack of memory, else 1 when some
// puzzle was not shown to have exactly one solution (a timeout included), else 0. Failures outrank
// verdicts, and an empty tally gives 0.
int exitStatus(const Tally& tally) {
  if (tally.errors != 0 || tally.outOfMemory != 0) return 2;
  for (std::size_t v = 0; v < tally.counts.size(); ++v) {
    const auto verdict = static_cast<Verdict>(v);
    if (tally.counts[v] != 0 && verdict != Verdict::Line && verdict != Verdict::Unique) return 1;
  }
  return 0;
}

}  // namespace checker
