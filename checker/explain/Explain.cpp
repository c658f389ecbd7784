// The explanation of a checked puzzle and its place in the human and JSON reports.
#include "checker/explain/Explain.h"

#include <stdexcept>

#include "checker/Report.h"

namespace checker::explain {

using nonogram::Cell;
using nonogram::Grid;
using nonogram::Index;

namespace {

// Works out the answer to a hint request for the grid `from` and leaves it in one of four fields
// of `explanation`: `hintError`, `wrong`, `hint` or `noHint`. The checks run from cheap to costly,
// and the solver is called only when none of them has settled the matter.
void addHint(const Puzzle& puzzle, const CheckResult& result, const Grid& from,
             Clock::time_point deadline, Explanation& explanation) {
  // Set before the first return, so addJson writes a hint entry even when there is no step to
  // give.
  explanation.hinted = true;
  // This has to come first: the comparison below uses cell indices of `from` directly in the
  // solution, which is only valid when both grids have the same shape.
  if (from.rows != puzzle.rows.size() || from.cols != puzzle.cols.size()) {
    explanation.hintError = "--from: the grid has " + std::to_string(from.rows) + " rows of " +
                            std::to_string(from.cols) + " cells, the puzzle " +
                            std::to_string(puzzle.rows.size()) + " rows of " +
                            std::to_string(puzzle.cols.size());
    return;
  }
  const Verdict verdict = result.verdict;
  if (verdict == Verdict::Contradiction || verdict == Verdict::None) {
    explanation.noHint = "the puzzle has no solution";
    return;
  }
  if (verdict == Verdict::Timeout) {
    explanation.noHint = "no verdict within the limit of processor time";
    return;
  }
  // With several solutions there is no single grid to compare against, so the pointer stays null
  // and the wrong-cell check is skipped. The verdicts left besides Multiple need at least one
  // entry in `solutions`.
  const Grid* solution = verdict == Verdict::Multiple ? nullptr : &result.solutions.front();
  if (solution != nullptr) {
    for (Index cell = 0; cell < from.cells.size(); ++cell) {
      // Unknown cells are not mistakes. What is stored is the value from the solution, not the one
      // the grid has.
      if (from.cells[cell] != Cell::Unknown && from.cells[cell] != solution->cells[cell]) {
        explanation.wrong.push_back({cell, solution->cells[cell]});
      }
    }
    // Wrong cells end the hint here, since a step deduced from a faulty grid could mislead.
    if (!explanation.wrong.empty()) return;
  }
  // Comes after the wrong-cell check, so a full grid that differs from the known solution gets its
  // wrong cells listed instead of being called complete.
  if (std::find(from.cells.begin(), from.cells.end(), Cell::Unknown) == from.cells.end()) {
    explanation.noHint = "the grid is complete";
    return;
  }
  Solve solve = solveInSteps(puzzle.rows, puzzle.cols, from, solution, deadline, 1);
  // A step that was found wins over the other outcomes. Only the front one is used.
  if (!solve.steps.empty()) {
    explanation.hint = std::move(solve.steps.front());
  } else if (solve.failed) {
    const bool row = *solve.failed < from.rows;
    explanation.noHint = std::string(row ? "row " : "column ") +
                         std::to_string((row ? *solve.failed : *solve.failed - from.rows) + 1) +
                         " has no completion in this grid: a cell is wrong";
  } else if (solve.timeUp) {
    explanation.noHint = "no step within the limit of processor time";
  } else {
    explanation.noHint =
        "line logic decides nothing more here, and the puzzle has more than one solution";
  }
}

// Any value but Black reads as "empty", Unknown included, so callers should pass decided cells
// only.
const char* valueName(Cell value) { return value == Cell::Black ? "filled" : "empty"; }

struct LineName {
  const char* kind;
  std::size_t number;  // from 1
};
LineName lineName(Index line, Index rows) {
  return line < rows ? LineName{"row", line + 1} : LineName{"column", line - rows + 1};
}

std::string lineText(Index line, Index rows) {
  const LineName name = lineName(line, rows);
  return std::string(name.kind) + " " + std::to_string(name.number);
}

// Turns a row-by-row cell index into "(row,column)", both from 1. With 5 columns, cell 7 gives 7 /
// 5 + 1 = 2 and 7 % 5 + 1 = 3, so "(2,3)".
std::string cellText(Index cell, Index cols) {
  std::string text = "(";
  text.append(std::to_string(cell / cols + 1)).append(",");
  return text.append(std::to_string(cell % cols + 1)).append(")");
}

// The three values do not form key and value pairs, so the braces build a JSON array such as [2,
// 3, "filled"].
nlohmann::json cellJson(Index cell, Cell value, Index cols) {
  return {cell / cols + 1, cell % cols + 1, valueName(value)};
}

// Here each inner pair starts with a string, so the braces build a JSON object.
nlohmann::json lineJson(Index line, Index rows) {
  const LineName name = lineName(line, rows);
  return {{"line", name.kind}, {"index", name.number}};
}

// Puts a step into one line of text without a line end. A line step lists its cells as places
// within the line; other steps describe the first cell only and give the reason for its value.
std::string stepText(const Step& step, const Explanation& explanation) {
  const Index cols = explanation.cols;
  if (step.by == By::Line) {
    // The cells by their place in the line, filled ones first.
    std::vector<std::size_t> filled;
    std::vector<std::size_t> empty;
    for (const Decided& cell : step.cells) {
      // A row's cells differ by column and a column's by row. With 5 columns, cell 7 is place 3 in
      // its row but place 2 in its column.
      const Index place = step.line < explanation.rows ? cell.cell % cols : cell.cell / cols;
      (cell.value == Cell::Black ? filled : empty).push_back(place + 1);
    }
    // Sorted because the step's cells may come in another order than their places in the line, and
    // `ranges` gets each list as a whole.
    std::sort(filled.begin(), filled.end());
    std::sort(empty.begin(), empty.end());
    std::string text = lineText(step.line, explanation.rows) + ":";
    if (!filled.empty()) text += " filled " + ranges(filled);
    if (!filled.empty() && !empty.empty()) text += ";";
    if (!empty.empty()) text += " empty " + ranges(empty);
    return text;
  }
  const Decided& cell = step.cells.front();
  std::string text = cellText(cell.cell, cols) + " " + valueName(cell.value) + ": ";
  // Without a probe there is no contradiction to cite, so the text falls back on the solution.
  if (!step.probe) return text + "no probe decides a cell here; the solution has it so";
  // The probe tried a value and ran into a line that cannot be completed, so the text names both
  // the value tried and that line.
  text += std::string("as ") + valueName(step.probe->tried) + ", line logic";
  if (step.probe->depth > 1) text += " with probes inside";
  return text + " leaves " + lineText(step.probe->failed, explanation.rows) +
         " without a completion";
}

nlohmann::json stepJson(const Step& step, const Explanation& explanation) {
  nlohmann::json json = lineJson(step.line, explanation.rows);
  nlohmann::json cells = nlohmann::json::array();
  for (const Decided& cell : step.cells)
    cells.push_back(cellJson(cell.cell, cell.value, explanation.cols));
  json["cells"] = cells;
  json["by"] = step.by == By::Line ? "line" : step.by == By::Probe ? "probe" : "search";
  // The "probe" key is present only for steps that carry a probe, so readers of the JSON must
  // treat it as optional.
  if (step.probe) {
    const Index cols = explanation.cols;
    json["probe"] = {{"cell", {step.probe->cell / cols + 1, step.probe->cell % cols + 1}},
                     {"tried", valueName(step.probe->tried)},
                     {"contradiction", lineJson(step.probe->failed, explanation.rows)},
                     {"depth", step.probe->depth}};
  }
  return json;
}

}  // namespace

// Collects what the verdict allows: the failed line for a contradiction, a grade for a single
// solution, steps if requested, and a hint if a grid was given. The solve for grade and steps and
// the one for the hint share the same deadline, so a slow first solve leaves less time for the
// hint.
Explanation explainPuzzle(const Puzzle& puzzle, const CheckResult& result, const Request& request,
                          Clock::time_point deadline) {
  Explanation explanation;
  explanation.rows = puzzle.rows.size();
  explanation.cols = puzzle.cols.size();
  const Verdict verdict = result.verdict;
  if (verdict == Verdict::Contradiction) {
    explanation.failedLine = result.failedLine;
    explanation.received = result.received;
  }
  const bool solved = verdict == Verdict::Line || verdict == Verdict::Unique;
  // A single solution is always solved again, because the grade needs the effort even when no
  // steps are requested. With several solutions the solve serves the steps alone and no grade is
  // set.
  if (solved || (request.steps && verdict == Verdict::Multiple)) {
    // The solve starts from a new grid, not from `request.from`, so the grade does not depend on
    // the user's progress.
    const Grid empty(puzzle.rows.size(), puzzle.cols.size());
    Solve solve = solveInSteps(puzzle.rows, puzzle.cols, empty,
                               solved ? &result.solutions.front() : nullptr, deadline);
    // A solve cut short is dropped entirely: its effort would be too low and its steps incomplete.
    // The level then stays unset, and the report functions leave the grade out.
    if (!solve.timeUp) {
      if (solved) {
        explanation.effort = solve.effort;
        explanation.level = level(solve.effort);
      }
      if (request.steps) explanation.steps = std::move(solve.steps);
    }
  }
  if (request.from) addHint(puzzle, result, *request.from, deadline, explanation);
  return explanation;
}

// Reads one row per line and throws std::invalid_argument on bad input, with positions counted
// from 1. A final line break adds no row, but an empty line elsewhere counts as a row of no cells.
Grid readGrid(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    // Without a further line break, find returns npos and the minimum takes the rest of the text
    // as the last line.
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // Accepts files with Windows line ends.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // The minimum keeps the removal within the text when the last line has no line break after it.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  if (lines.empty()) throw std::invalid_argument("the grid has no rows");
  // The first line sets the width that the others must match.
  Grid grid(lines.size(), lines.front().size());
  for (Index r = 0; r < lines.size(); ++r) {
    const std::string_view line = lines[r];
    if (line.size() != grid.cols) {
      throw std::invalid_argument("line " + std::to_string(r + 1) + " has " +
                                  std::to_string(line.size()) + " cells, line 1 has " +
                                  std::to_string(grid.cols));
    }
    for (Index c = 0; c < line.size(); ++c) {
      const char mark = line[c];
      if (mark == '.' || mark == '#' || mark == '?') {
        grid.cells[grid.index(r, c)] = mark == '.'   ? Cell::Black
                                       : mark == '#' ? Cell::White
                                                     : Cell::Unknown;
        continue;
      }
      char shown[16];
      // Printable characters are shown in quotes, others as hex, so spaces and control bytes stay
      // visible. The cast keeps a byte above 127 from being sign-extended: 0xE9 prints as E9, not
      // FFFFFFE9.
      std::snprintf(shown, sizeof shown, mark > ' ' && mark < 127 ? "'%c'" : "byte 0x%02X",
                    mark > ' ' && mark < 127 ? mark : static_cast<unsigned char>(mark));
      throw std::invalid_argument("line " + std::to_string(r + 1) + ", column " +
                                  std::to_string(c + 1) + ": " + shown +
                                  " is not . (filled), # (empty) or ? (unknown)");
    }
  }
  // Reached with no columns only if every line is empty; otherwise the width check has already
  // thrown.
  if (grid.cols == 0) throw std::invalid_argument("line 1 is empty");
  return grid;
}

// Returns a fragment to append to a sentence: it starts with " given " and is empty if no cells
// were received.
std::string receivedText(const Explanation& explanation) {
  std::string text;
  for (const Received& cell : explanation.received) {
    // The text is empty only before the first cell, which decides between the opening words and a
    // comma.
    text += text.empty() ? " given " : ", ";
    text += cellText(cell.cell, explanation.cols) + " " + valueName(cell.value) + " from " +
            lineText(cell.from, explanation.rows);
  }
  return text;
}

void appendGrade(std::string& text, const Explanation& explanation) {
  // Level 0 means that no grade was set, so nothing is added.
  if (explanation.level != 0) {
    const Effort& effort = explanation.effort;
    text += "  difficulty: " + std::to_string(explanation.level) + " (" +
            levelName(explanation.level) + "): " + std::to_string(effort.passes) +
            (effort.passes == 1 ? " pass" : " passes") + " of line logic";
    if (effort.probes != 0) {
      text += ", " + std::to_string(effort.probes) + (effort.probes == 1 ? " probe" : " probes") +
              " of depth " + (effort.depth == 1 ? "1" : "up to 2");
    }
    if (effort.search) text += ", and search where no probe helps";
    text += "\n";
  }
}

void appendSteps(std::string& text, const Explanation& explanation) {
  if (!explanation.steps.empty()) {
    text += "  steps:\n";
    for (const Step& step : explanation.steps) text += "    " + stepText(step, explanation) + "\n";
  }
}

// Adds only the keys that have something to say; an absent key means that the part does not apply
// or was not worked out.
void addJson(nlohmann::json& report, const Explanation& explanation) {
  if (explanation.level != 0) {
    const Effort& effort = explanation.effort;
    report["difficulty"] = {{"level", explanation.level},
                            {"name", levelName(explanation.level)},
                            {"passes", effort.passes},
                            {"probes", effort.probes},
                            {"depth", effort.depth}};
  }
  if (!explanation.steps.empty()) {
    nlohmann::json steps = nlohmann::json::array();
    for (const Step& step : explanation.steps) steps.push_back(stepJson(step, explanation));
    report["steps"] = steps;
  }
  // Tied to the failed line, not to the cells, so a line that fails with no cells given still gets
  // an empty array.
  if (explanation.failedLine) {
    nlohmann::json received = nlohmann::json::array();
    for (const Received& cell : explanation.received) {
      nlohmann::json entry = cellJson(cell.cell, cell.value, explanation.cols);
      const LineName from = lineName(cell.from, explanation.rows);
      // Extends the array to five values, for example [2, 3, "filled", "row", 2].
      entry.push_back(from.kind);
      entry.push_back(from.number);
      received.push_back(entry);
    }
    report["received"] = received;
  }
  if (explanation.hinted) {
    // Same order of precedence as in hintLine, so both reports give the same answer: a step, then
    // wrong cells, then the reason for having neither.
    if (explanation.hint) {
      report["hint"] = stepJson(*explanation.hint, explanation);
    } else if (!explanation.wrong.empty()) {
      nlohmann::json wrong = nlohmann::json::array();
      for (const Decided& cell : explanation.wrong) {
        wrong.push_back(cellJson(cell.cell, cell.value, explanation.cols));
      }
      report["hint"] = {{"wrong", wrong}};
    } else {
      report["hint"] = {{"none", explanation.noHint}};
    }
  }
}

std::string hintLine(const Explanation& explanation) {
  if (explanation.hint) return "hint: " + stepText(*explanation.hint, explanation) + "\n";
  if (explanation.wrong.empty()) return "no hint: " + explanation.noHint + "\n";
  std::string text = std::to_string(explanation.wrong.size()) +
                     (explanation.wrong.size() == 1 ? " wrong cell" : " wrong cells") +
                     std::string(" (shown as the solution has them):");
  // Limits the cells listed, not the count in front: with 25 wrong cells the line says 25, lists
  // 20 and ends in " ...".
  constexpr std::size_t kShown = 20;
  for (std::size_t i = 0; i < std::min(kShown, explanation.wrong.size()); ++i) {
    const Decided& cell = explanation.wrong[i];
    text.append(" ").append(cellText(cell.cell, explanation.cols)).append(" ");
    text.append(valueName(cell.value));
  }
  if (explanation.wrong.size() > kShown) text += " ...";
  return text + "\n";
}

}  // namespace checker::explain
