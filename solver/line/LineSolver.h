// The line solver's entries inside the library: each returns whether the line has a completion,
// and only the public solveLine and the grid solver's entries turn a failure into NoSolution.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "solver/Nonogram.h"
#include "solver/Tuning.h"
#include "solver/line/OpenPart.h"
#include "solver/line/Placement.h"

namespace nonogram {

// Whether a line solve found a completion matching the definition. "No completion" is a normal
// answer inside a search, so it is a value here and not an exception.
enum class [[nodiscard]] LineStatus : std::uint8_t{Solved, NoCompletion};

// The grid solver's answer to a line without completion: the whole grid has none.
inline void requireCompletion(LineStatus status) {
  if (status == LineStatus::NoCompletion) throw NoSolution();
}

// solveLine on a line held as cells, returning NoCompletion instead of throwing (`out` is then
// unspecified). With `pushes` other than placement::kBudgetPushes, at most that many pushes of a
// run back are allowed to each placement that bounds the runs (else tuning::pushBudget for the
// runs, cells and slack of the middle left once the decided ends are cut off), and the
// bounds are always taken; past the pushes the whole line goes to the bit-parallel solve without
// bounds. When the line is solved, `open` (if given)
// receives a part of the result that holds its Unknown cells, with its runs; not always the
// narrowest such part. Throws std::invalid_argument when `out` is not as long as `line`.
LineStatus solveLineCells(std::span<const std::int32_t> definition, std::span<const Cell> line,
                          std::span<Cell> out, LineScratch& scratch,
                          const Checkpoint& checkpoint = {}, OpenPart* open = nullptr,
                          Index pushes = placement::kBudgetPushes);

// Line logic on a line of at most tuning::kPlaneCells cells held as bit sets: cell i is Black
// when bit i of `black` is set, White when bit i of `white` is (each holding one word past the
// line). The entries of `definition` are at least 1 and fit the line. `part` is a part of the
// line that holds its Unknown cells, as placement::cutDecidedEndsInPlanes takes it (the whole
// line with all its runs will do); it is narrowed to the part left once the decided ends are cut
// off. Adds the Unknown cells that every completion makes Black to `decidedBlack`, and those it
// makes White to `decidedWhite`, at the same bits; they must hold the line's words. A part whose
// runs' places take more than tuning::kFewWords words is solved as cells, in `cells`.
LineStatus solveLinePlanes(std::span<const std::int32_t> definition, const std::uint64_t* black,
                           const std::uint64_t* white, OpenPart& part, std::uint64_t* decidedBlack,
                           std::uint64_t* decidedWhite, LineScratch& scratch,
                           std::vector<Cell>& cells);

}  // namespace nonogram
