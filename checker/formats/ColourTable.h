// What the readers of colour puzzles share: colour values as files write them, the characters
// that draw the colours in grids, and the checks of a colour table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/Formats.h"
#include "checker/Puzzle.h"

namespace checker::formats {

// A colour value of three or six hexadecimal digits, perhaps after '#'; none otherwise.
std::optional<std::uint32_t> readRgb(std::string_view text);

// The value of a colour the file names without one: black, else a fixed palette by number.
std::uint32_t paletteRgb(std::size_t number);

// "more than 63 colours" after `prefix`: a colour table past what a cell can hold.
FormatError tooManyColours(std::string_view prefix);

// Gives every colour its grid character: first each colour the first of its `wanted` ones
// where that is printable, not '.' (empty) or '?' (undecided) and not taken by a colour before
// it; then each colour left the first free one of the rest of its own, else of a fixed list
// (letters, then digits, then signs).
void assignSymbols(std::vector<PuzzleColour>& colours, const std::vector<std::string>& wanted);

// The lengths of colour clues, as Puzzle::rows and cols hold them.
std::vector<nonogram::LineDefinition> lengthsOf(
    const std::vector<nonogram::ColourDefinition>& definitions);

}  // namespace checker::formats
