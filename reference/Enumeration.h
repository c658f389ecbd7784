// Line logic by its definition: merging cells, enumerating completions and reading black runs.
// Exponential in the number of Unknown cells; the tests and fuzzers check the fast solver
// against it.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "solver/Nonogram.h"

namespace reference {

using nonogram::Cell;
using nonogram::Line;
using nonogram::LineDefinition;

// Display form of cells: "Unknown", "Black", "White"; a line as "[Black,White]".
std::string toString(Cell cell);
std::string toString(std::span<const Cell> line);

// Their common value when equal, else Unknown.
Cell mergeCells(Cell a, Cell b);

// Position-wise merge; as long as the shorter argument.
Line mergeLines(std::span<const Cell> a, std::span<const Cell> b);

// Every completion of the line (each Unknown replaced by Black or White), counting over the
// Unknown cells with Black as digit 0 and White as 1, the leftmost Unknown most significant.
std::vector<Line> expandLine(std::span<const Cell> line);

// The lengths of the groups of Black cells, in order.
LineDefinition blackRuns(std::span<const Cell> line);

}  // namespace reference
