// Pictures as puzzles: a black-and-white image (PBM, PNG, GIF or a text grid) whose clues are
// computed from it.
#pragma once

#include <string_view>

#include "checker/Puzzle.h"

namespace checker {

// Whether `bytes` hold a picture that readPicture reads, told by their content alone.
bool looksLikePicture(std::string_view bytes);

// The puzzle whose goal is the picture in `bytes` and whose clues are that goal's
// (Format::Picture). Throws FormatError.
Puzzle readPicture(std::string_view bytes);

}  // namespace checker
