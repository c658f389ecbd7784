// The readers of the formats that hold sets of puzzles, and the content tests detection uses.
#pragma once

#include <string_view>
#include <vector>

#include "checker/Formats.h"

namespace checker::formats {

// Every puzzle of a .non file or bundle: parts between `====` lines, blank parts skipped, each
// labelled #N when there are several.
std::vector<Entry> readNonSet(std::string_view text);

// Every <puzzle> of a webpbn XML file, each labelled #N when there are several.
std::vector<Entry> readXmlSet(std::string_view text);

// Every `$N` block of a tournament set, each labelled #N.
std::vector<Entry> readTournamentSet(std::string_view text);

// Whether a line's first word is one of the .non keywords.
bool isNonKeyword(std::string_view word);

// A first non-empty line `$` and digits.
bool looksLikeTournament(std::string_view text);

// A first line of two numbers followed by at least as many lines as they add up to.
bool looksLikeNin(std::string_view text);

}  // namespace checker::formats
