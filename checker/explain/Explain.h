// What the checker tells an author beyond the verdict: the difficulty grade, the steps of a
// solve, the next step from a partly filled grid, and what the line without a completion of a
// contradiction received from its crossing lines.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/Puzzle.h"
#include "checker/explain/Steps.h"

namespace checker::explain {

// What is asked for beyond the grade, which comes with every line and unique verdict.
struct Request {
  bool steps = false;                  // --steps: every step of the solve
  std::optional<nonogram::Grid> from;  // --hint: the next step from this grid
  std::size_t suggest = 0;             // --suggest: picture edits to look for; 0 for none
};

struct Explanation {
  nonogram::Index rows = 0;  // the puzzle's size, for numbering cells and lines
  nonogram::Index cols = 0;
  int level = 0;  // 1 to 5; 0: no grade (not line or unique, or out of time)
  Effort effort;
  std::vector<Step> steps;  // with Request::steps
  // With Request::from: the next step, else the cells that differ from the solution, else why
  // there is no step. `hintError` (a grid not of the puzzle's size) is a usage error.
  bool hinted = false;
  std::optional<Step> hint;
  std::vector<Decided> wrong;  // the cells as the solution has them
  std::string noHint;
  std::string hintError;
  // Contradiction: the failed line and the cells it received (CheckResult::failedLine, received).
  std::optional<nonogram::Index> failedLine;
  std::vector<Received> received;
};

// Works out the explanation of `result` for `puzzle`, giving up on what is not done at
// `deadline`. Never throws but std::bad_alloc.
Explanation explainPuzzle(const Puzzle& puzzle, const CheckResult& result, const Request& request,
                          Clock::time_point deadline);

// A grid in the console program's characters ("." filled, "#" empty, "?" unknown), one row a
// line, all rows alike long. Throws std::invalid_argument naming the line and column at fault.
nonogram::Grid readGrid(std::string_view text);

// The report lines: the grade and the steps appended to the human report, members added to
// the JSON report.
void appendGrade(std::string& text, const Explanation& explanation);
void appendSteps(std::string& text, const Explanation& explanation);
void addJson(nlohmann::json& report, const Explanation& explanation);
// Human: " given (3,1) filled from column 1, ..." after "row 3 has no completion"; or "".
std::string receivedText(const Explanation& explanation);
// The human report of --hint: one line after "FILE: ".
std::string hintLine(const Explanation& explanation);

}  // namespace checker::explain
