// Edits of a puzzle's picture that make it unique (or solvable by line logic alone): cells
// flipped, clues worked out again from the edited picture, each edit checked again.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "checker/Puzzle.h"
#include "checker/search/Verdict.h"
#include "solver/Nonogram.h"

namespace checker::explain {

// One edit of the picture, checked: its clues have exactly one solution.
struct Suggestion {
  std::vector<nonogram::Index> flips;  // cells flipped, row-major indices in increasing order
  std::size_t cluesChanged = 0;        // clue numbers that differ from the puzzle's
  Verdict verdict = Verdict::Unique;   // Line or Unique, as checkPuzzle gave it
  int level = 0;  // the edited puzzle's difficulty, 1 to 5; 0 when its grade ran out of time
};

// The ranking: Line before Unique, fewer flips first, then the lower difficulty level (one
// without a grade last), then fewer clue numbers changed, then the flipped cells in row-major
// order.
bool ranksBefore(const Suggestion& a, const Suggestion& b);

// How far apart two clues of one line are: the numbers that differ place by place, plus those
// one has beyond the other ("1 2" to "1 3": 1; "2" to "1 1": 2).
std::size_t numbersChanged(std::span<const std::int32_t> a, std::span<const std::int32_t> b);

// The picture the edits start from: the puzzle's goal when it has one of its size, else the
// first solution the check found; none when there is neither.
std::optional<nonogram::Grid> pictureOf(const Puzzle& puzzle, const CheckResult& result);

// The best `count` edits found before `deadline` (on the thread's clock) or stopRequested,
// ranked by ranksBefore; none (std::nullopt) when the verdict asks for none: the puzzle is
// line already, timed out, or has no known picture. For multiple, none and contradiction: edits
// after which the puzzle is unique; for unique: edits after which it is line. Tried in order:
// the picture's own clues (when they are not the puzzle's), single cells that line logic alone
// settles, an edit steered by line logic, single cells checked in full (those where the two
// solutions differ, or that line logic leaves undecided, then their neighbours, then the
// rest), pairs of those first cells, then edits grown from second solutions, until `count`
// edits are known. Each edit is
// checked by checkPuzzle before it is kept; an edit whose check runs past its share of the
// time is dropped. std::bad_alloc may pass.
std::optional<std::vector<Suggestion>> suggestEdits(const Puzzle& puzzle, const CheckResult& result,
                                                    std::size_t count, Clock::time_point deadline,
                                                    Clock::duration checkTime);

}  // namespace checker::explain
