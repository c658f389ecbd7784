// Pictures read as puzzles: text grids, PBM, PNG and GIF, one pixel a cell, dark pixels filled.
#pragma once

#include <string_view>

#include "checker/Puzzle.h"

namespace checker {

// Whether `bytes` look like a picture: a PNG or GIF signature, a PBM header (P1 or P4), or a
// text grid that no other format could be: at least two rows of at least two characters, all
// of one alphabet (see readPicture).
bool looksLikePicture(std::string_view bytes);

// The puzzle whose solution is the picture in `bytes`: the clues are the runs of filled cells
// of its rows and columns, the goal is the picture, the format Picture. A text grid is one
// character a cell, in one of three alphabets: X or x filled with '.', '-' or ' ' empty, when
// an X, x or '-' appears; else 1 filled and 0 empty when it starts with a digit; else '.'
// filled and '#' empty, as the console program prints. A pixel of PBM, PNG or GIF is filled
// when its luminance (0.299 R + 0.587 G + 0.114 B, laid over white by its opacity; in a GIF,
// its transparent colour and what its first image leaves uncovered are white) is below 128.
// Throws FormatError naming what is wrong and where.
Puzzle readPicture(std::string_view bytes);

}  // namespace checker
