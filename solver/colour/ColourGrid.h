// The colour grid solve line by line, without handing one-colour grids to the black-and-white
// grid solver, so that tests can compare the two.
#pragma once

#include <span>

#include "solver/Colour.h"

namespace nonogram {

// solveColourGrid with every line solved by the colour passes (one-colour lines still go to
// the black-and-white line solve).
ColourGrid solveColourGridByLines(std::span<const ColourDefinition> rows,
                                  std::span<const ColourDefinition> cols, ColourGrid grid,
                                  const SolveOptions& options = {});

}  // namespace nonogram
