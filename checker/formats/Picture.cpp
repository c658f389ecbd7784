// Pictures as puzzles: not read yet; detection finds none.
#include "checker/formats/Picture.h"

#include "checker/Formats.h"

namespace checker {

bool looksLikePicture(std::string_view /*bytes*/) { return false; }

Puzzle readPicture(std::string_view /*bytes*/) {
  throw FormatError("pictures are not supported yet");
}

}  // namespace checker
