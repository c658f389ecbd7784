// The line solver against the slow references: lines of up to 14 cells against enumeration
// of every completion, longer lines (up to 511 cells, across many words) against the state
// by state solver; the solve of a line's two ends alone against the whole line's solve, with a
// reach of 1 to 16 cells; the solve of a line held as bit sets against solveLine, and again from
// the part it left. Definitions are arbitrary (zero, negative and huge entries among them) or
// the runs of a picture whose cells are partly given, sometimes wrongly. One scratch buffer
// serves every call, as in the grid solver.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/FuzzData.h"
#include "reference/Enumeration.h"
#include "reference/Letters.h"
#include "reference/Solvers.h"
#include "solver/Nonogram.h"
#include "solver/line/EndsAlone.h"
#include "solver/line/LineSolver.h"
#include "solver/line/Placement.h"
#include "tests/TestLines.h"

namespace {

using fuzzing::FuzzData;
using nonogram::Cell;
using nonogram::Line;
using nonogram::LineDefinition;

constexpr std::size_t kEnumerated = 14;  // the longest line checked by enumeration

// An entry that fits the line mostly, else one of the values at the edges.
std::int32_t entryFor(FuzzData& fuzz, std::size_t n) {
  constexpr std::int32_t kEdges[] = {0,
                                     -1,
                                     -7,
                                     std::numeric_limits<std::int32_t>::max(),
                                     std::numeric_limits<std::int32_t>::min(),
                                     1 << 30};
  const std::uint8_t choice = fuzz.byte();
  if (choice >= 240) return kEdges[choice % std::size(kEdges)];
  if (choice >= 224) return static_cast<std::int32_t>(n + choice % 3);
  return static_cast<std::int32_t>(1 + choice % (n / 2 + 2));
}

// Each byte gives four cells, Unknown twice as likely as either colour.
Line arbitraryLine(FuzzData& fuzz, std::size_t n) {
  Line line;
  std::uint8_t bits = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i % 4 == 0) bits = fuzz.byte();
    const unsigned two = (bits >> (2 * (i % 4))) & 3U;
    line.push_back(two == 2 ? Cell::Black : two == 3 ? Cell::White : Cell::Unknown);
  }
  return line;
}

// A random picture of `n` cells with a density chosen by the bytes.
Line picture(FuzzData& fuzz, std::size_t n) {
  const unsigned density = fuzz.byte();
  std::uint32_t state = fuzz.word() | 1U;
  Line cells;
  for (std::size_t i = 0; i < n; ++i) {
    state ^= state << 13;  // xorshift: long lines from a few bytes
    state ^= state >> 17;
    state ^= state << 5;
    cells.push_back((state & 0xFF) < density ? Cell::Black : Cell::White);
  }
  return cells;
}

std::string describe(const LineDefinition& definition, const Line& line) {
  std::string text = "definition [";
  for (std::size_t i = 0; i < definition.size(); ++i) {
    if (i > 0) text += ',';
    text += std::to_string(definition[i]);
  }
  text += "], line ";
  text += reference::letters(line);
  return text;
}

std::string shown(const std::optional<Line>& line) {
  return line ? reference::letters(*line) : std::string("fails");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static nonogram::LineScratch scratch;
  static std::vector<Cell> endsBuffer;
  FuzzData fuzz(data, size);
  const std::uint8_t mode = fuzz.byte();
  const bool enumerated = (mode & 1) == 0;
  std::size_t n = fuzz.below(kEnumerated + 1);
  if (!enumerated) n = kEnumerated + 1 + (fuzz.byte() + 256 * fuzz.below(2)) % 497;

  LineDefinition definition;
  Line line;
  std::optional<Line> truth;  // a completion that matches, when the case is built from one
  if ((mode >> 1) % 4 == 0) {
    const unsigned k = fuzz.below(9);
    for (unsigned i = 0; i < k; ++i) definition.push_back(entryFor(fuzz, n));
    line = arbitraryLine(fuzz, n);
  } else {
    const Line cells = picture(fuzz, n);
    definition = reference::blackRuns(cells);
    // Give each cell of the picture with a chance; a wrong cell, or a changed entry, makes
    // the line fail more often than not.
    const unsigned given = fuzz.byte();
    std::uint32_t state = fuzz.word() | 1U;
    for (const Cell cell : cells) {
      state = state * 1103515245U + 12345U;
      line.push_back((state >> 24) < given ? cell : Cell::Unknown);
    }
    const std::uint8_t spoil = fuzz.byte();
    if (spoil >= 224 && n > 0) {
      Cell& cell = line[fuzz.byte() % n];
      cell = cell == Cell::Black ? Cell::White : Cell::Black;
    } else if (spoil >= 192 && !definition.empty()) {
      definition[fuzz.byte() % definition.size()] += spoil % 2 == 0 ? 1 : -1;
    } else {
      truth = cells;
    }
  }

  std::optional<Line> fast = Line(n);
  try {
    nonogram::solveLine(definition, line, *fast, scratch);
  } catch (const nonogram::NoSolution&) {
    fast.reset();
  }
  std::optional<Line> inPlace = line;
  try {
    nonogram::solveLine(definition, *inPlace, *inPlace, scratch);
  } catch (const nonogram::NoSolution&) {
    inPlace.reset();
  }
  std::optional<Line> byStates;
  try {
    byStates = reference::solveLineByStates(definition, line);
  } catch (const nonogram::NoSolution&) {
  }
  std::optional<Line> ends = Line(n);
  const nonogram::EndsSolve endsSolved = nonogram::solveLineEndsAlone(
      definition, line, *ends, scratch, {}, 1 + (mode >> 3) % 16, endsBuffer);
  const bool endsWhole = endsSolved != nonogram::EndsSolve::EndsAlone;
  if (endsSolved == nonogram::EndsSolve::NoCompletion) ends.reset();
  std::optional<Line> enumeration;
  if (enumerated) enumeration = reference::solveLine(definition, line);
  const auto detail = [&] {
    std::string text = describe(definition, line);
    text += ": solveLine ";
    text += shown(fast);
    text += ", in place ";
    text += shown(inPlace);
    text += ", ends alone ";
    text += shown(ends);
    text += ", by states ";
    text += shown(byStates);
    if (enumerated) {
      text += ", by enumeration ";
      text += shown(enumeration);
    }
    return text;
  };
  if (enumerated && fast != enumeration)
    fuzzing::fail("solveLine disagrees with enumeration", detail());
  if (fast != byStates)
    fuzzing::fail("solveLine disagrees with the state by state solver", detail());
  if (inPlace != fast) fuzzing::fail("solveLine in place differs", detail());
  if (fast && !ends) fuzzing::fail("the ends alone fail where the whole line does not", detail());
  if (ends && endsWhole && ends != fast) {
    fuzzing::fail("solveLineEndsAlone solving the whole line differs from solveLine", detail());
  }
  if (ends && !endsWhole && fast) {
    for (std::size_t i = 0; i < n; ++i) {
      if ((*ends)[i] != Cell::Unknown && (*ends)[i] != (*fast)[i]) {
        fuzzing::fail("the ends alone decide a cell otherwise than the whole line", detail());
      }
    }
  }
  // The solve on bit sets, as the grid solver keeps lines of up to kPlaneCells, for the
  // definitions it takes (entries at least 1 that fit the line): the same cells; and solved
  // again from the part it left, nothing more.
  if (n <= nonogram::tuning::kPlaneCells &&
      nonogram::placement::runsFit(nonogram::placement::packed(definition), n)) {
    static std::vector<Cell> cells;  // for parts solved as cells
    nonogram::OpenPart part{0, n, 0, definition.size()};
    const std::string planes = testlines::planesAnswer(definition, line, part, scratch, cells);
    if (planes == "!") {
      fuzzing::fail("the solve on bit sets decides a cell that is not Unknown", detail());
    }
    if (planes != (fast ? reference::letters(*fast) : "fail")) {
      fuzzing::fail("the solve on bit sets differs from solveLine",
                    detail() + ", on bit sets " + planes);
    }
    if (planes != "fail" && testlines::planesAnswer(definition, reference::parse(planes), part,
                                                    scratch, cells) != planes) {
      fuzzing::fail("the solve on bit sets changes its own result", detail());
    }
  }
  if (truth) {
    if (!fast) fuzzing::fail("a line with a matching completion fails", detail());
    for (std::size_t i = 0; i < n; ++i) {
      if ((*fast)[i] != Cell::Unknown && (*fast)[i] != (*truth)[i]) {
        fuzzing::fail("a decided cell contradicts a matching completion", detail());
      }
    }
  }
  return 0;
}
