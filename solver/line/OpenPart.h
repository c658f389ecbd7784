// The part of a line that line logic may still change: what the solves hand on from one to the
// next, and what the grid solver keeps for each long line.
#pragma once

#include "solver/Nonogram.h"

namespace nonogram {

// The cells [begin, end) and the runs [firstRun, lastRun) of a line's definition: the cells
// before it are White or the line's start, those after it White or the line's end, and every
// cell outside it is decided and holds exactly the other runs, so that every completion agrees
// with the line outside it.
struct OpenPart {
  Index begin = 0;
  Index end = 0;
  Index firstRun = 0;
  Index lastRun = 0;
};

}  // namespace nonogram
