// Slow, obviously right colour line logic and brute force over small colour grids, built
// literally from the definition: the fast colour solvers are checked against them.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "solver/Colour.h"

namespace reference {

using nonogram::ColourDefinition;
using nonogram::ColourEntry;
using nonogram::ColourGrid;
using nonogram::ColourLine;
using nonogram::Colours;

// A completed colour line: one colour a cell, 0 for empty.
using Painted = std::vector<int>;

// A cell in letters: "-" empty, "a" colour 1, "b" colour 2 ... ("A" from colour 27), a set of
// several in parentheses ("(-ab)"), "!" for no colour.
std::string colourLetters(Colours cell);
// A line as its cells' letters; a grid as its rows joined by "/".
std::string colourLetters(std::span<const Colours> line);
std::string colourLetters(const ColourGrid& grid);

// The runs of a completed line: each stretch of one colour, in order.
ColourDefinition colourRuns(const Painted& line);

// Every completion of a line, each cell taking each of its colours in turn, the last cell
// fastest. Exponential in the cells: for a few choices only.
std::vector<Painted> expandColourLine(std::span<const Colours> line);

// Every completed line of n cells whose runs are `definition`, by placing each run in turn at
// every start that leaves room.
std::vector<Painted> linesOf(const ColourDefinition& definition, std::size_t n);

// The union, cell by cell, of the completed lines of `definition` that fit `line`;
// std::nullopt when none does.
std::optional<ColourLine> solveColourLine(const ColourDefinition& definition,
                                          std::span<const Colours> line);

// Full row pass, then full column pass, each line by solveColourLine, until a column pass
// leaves the grid as the row pass before it did. std::nullopt when a line fails. Grids without
// rows or columns check the rows alone against empty lines and give the empty grid.
std::optional<ColourGrid> colourPasses(const std::vector<ColourDefinition>& rows,
                                       const std::vector<ColourDefinition>& cols, ColourGrid start);

// Every grid of single colours whose rows and columns have the definitions' runs. Each row runs
// through its matching lines whose colours all appear in their columns' definitions. For grids
// of a few cells only.
std::vector<ColourGrid> allColourSolutions(const std::vector<ColourDefinition>& rows,
                                           const std::vector<ColourDefinition>& cols);

}  // namespace reference
