// The grid solver's row and column passes, over a grid kept as cells or as bit planes.
#pragma once

#include <bit>

#include "solver/Nonogram.h"
#include "solver/bits/WordSet.h"
#include "solver/grid/LineFlags.h"

namespace nonogram {

// How the passes go
// -----------------
// Rows and columns alternate as the plain iteration does, but only the lines that changed since
// they were last solved are solved again: a line's result depends on its own cells alone, and
// solving a line twice gives the same line, so an unchanged line cannot change. A row solve
// flags the columns whose cells it decided, a column solve the rows. The passes end when a
// column pass changes no row, which is the same fixpoint (and the same failure) as re-solving
// every line each pass: line logic only ever adds decided cells, and a line that fails keeps
// failing once more of its cells are decided.
//
// A grid that starts without decided cells has only Unknown cells in every row, and in every
// column that no row changed, until its first solve: those solves go to the store's solveBlank,
// which decides them from their definitions alone (the runs packed to either end). The first
// row pass solves every row so; the first column pass every column, the blank ones so.
//
// A store may solve a long line by its ends alone (CellStore does, for lines of at least
// tuning::kEndsFrom * tuning::kEndsReach cells): it reads, solves and writes back only the first
// and last few hundred cells of the line's open part. A solve of the ends decides only cells that
// the whole solve decides, but may miss some; so once the passes change nothing, a line whose last
// solve took only its ends is solved whole (the store's flagEndsAloneLine flags it), one at a time,
// and the passes go on while that changes cells, before the next such line is: a line whose cells
// change again meanwhile would need its whole solve again. They end with every line's last solve
// whole and nothing changed since: the same fixpoint and the same failure as solving whole lines
// throughout.
//
// Example: the 2 x 3 grid with rows [3], [1] and columns [1], [2], [1], from blank. Row 0 is
// its run packed, BBB, and flags every column; row 1's run decides nothing. Column 0 ([1] on
// BU) makes its cell 1 White and flags row 1; column 1 ([2] on BU) makes it Black, column 2
// White. Row 1, WBW, is then decided and its run found, and no column changes: BBB / WBW.
//
// A store provides, for each Axis (a template argument, so that a pass calls its solves
// directly): flags<kAxis>(), the lines to solve again; solveBlank<kAxis>(line) and
// solve<kAxis>(line, checkpoint), which solve one line, write its decided cells to the grid,
// flag their crossing lines and return how many cells they decided (throwing NoSolution when
// the line has no completion); before the columns of one word of flags are solved,
// gatherColumns(word, flagged), for the flagged ones that solve takes; and flagEndsAloneLine(),
// which flags the next line whose last solve took only its ends, returning whether there was
// one.

enum class Axis { Rows, Columns };

// The direction of the lines that cross those of `axis`.
constexpr Axis crossingAxis(Axis axis) { return axis == Axis::Rows ? Axis::Columns : Axis::Rows; }

// The lines of a grid's two directions, as a store keeps them.
template <class Lines>
struct Directions {
  Lines rows;
  Lines columns;

  // The lines of direction kAxis, and those that cross them.
  template <Axis kAxis>
  Lines& of() {
    if constexpr (kAxis == Axis::Rows) {
      return rows;
    } else {
      return columns;
    }
  }
  template <Axis kAxis>
  Lines& across() {
    return of<crossingAxis(kAxis)>();
  }
};

// One row pass and one column pass over `store`, as runPasses makes them; kFromBlank for the
// first from a grid without decided cells, whose rows and unflagged columns are blank. Returns
// whether a column solve decided cells, so that rows are flagged.
template <bool kFromBlank, class Store>
bool runPass(Store& store, const Checkpoint& checkpoint, Progress& done) {
  using wordset::kWordBits;
  using wordset::Word;
  LineFlags& columns = store.template flags<Axis::Columns>();
  store.template flags<Axis::Rows>().drain([&](Index r) {
    if (checkpoint) checkpoint();
    done.cellsDecided += kFromBlank ? store.template solveBlank<Axis::Rows>(r)
                                    : store.template solve<Axis::Rows>(r, checkpoint);
    ++done.linesSolved;
  });
  bool rowsPending = false;
  for (Index w = 0; w < columns.words(); ++w) {
    const Word changed = columns.take(w);
    // From a blank grid the columns that no row changed are blank still.
    const Word blankColumns = kFromBlank ? ~changed & columns.linesIn(w) : 0;
    const Word flagged = changed | blankColumns;
    if (flagged == 0) continue;
    if (changed != 0) store.gatherColumns(w, changed);
    for (Word left = flagged; left != 0; left &= left - 1) {
      const auto b = static_cast<Index>(std::countr_zero(left));
      const Index c = w * kWordBits + b;
      if (checkpoint) checkpoint();
      const Index decided = kFromBlank && ((blankColumns >> b) & 1U) != 0
                                ? store.template solveBlank<Axis::Columns>(c)
                                : store.template solve<Axis::Columns>(c, checkpoint);
      done.cellsDecided += decided;
      ++done.linesSolved;
      if (decided != 0) rowsPending = true;
    }
  }
  return rowsPending;
}

// Runs the passes over `store` until nothing changes, calling `checkpoint` (when set) before
// each line and counting the lines solved and the cells decided in `done`. Every row must be
// flagged, and every column unless `blank`, which tells that the grid has no decided cell: then
// none is, and the first column pass solves those that no row flags as blank.
template <class Store>
void runPasses(Store& store, bool blank, const Checkpoint& checkpoint, Progress& done) {
  bool rowsPending =
      blank ? runPass<true>(store, checkpoint, done) : runPass<false>(store, checkpoint, done);
  while (rowsPending || store.flagEndsAloneLine()) {
    rowsPending = runPass<false>(store, checkpoint, done);
  }
}

}  // namespace nonogram
