// What the readers share: lines, trimming, run lengths, sizes and goal pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "checker/Formats.h"
#include "solver/Nonogram.h"

namespace checker::formats {

// A grid of this many cells or more is refused: the search keeps a few copies of it and the
// report lists its lines.
inline constexpr std::size_t kMaxCells = std::size_t{1} << 24;

std::string_view trim(std::string_view text);

// The lines of `text`, without their line ends (LF or CR LF).
std::vector<std::string_view> splitLines(std::string_view text);

// `text` between double quotes as messages show it, cut after 40 bytes.
std::string quoted(std::string_view text);

// A run length as authors write it in .non, .nin and XML files: decimal digits.
std::int32_t readCount(std::string_view token, std::string_view where);

// The run lengths of one line written as numbers between separators, zeros dropped.
nonogram::LineDefinition readCounts(std::string_view line, std::string_view separators,
                                    std::string_view where);

// Throws unless the puzzle has rows and columns and fewer than kMaxCells cells.
void checkSize(const Puzzle& puzzle);

// A width or a height: at least 1.
std::size_t readDimension(std::string_view token, std::string_view what);

// A goal picture from characters of which `black` and `white` are the two cells; other
// characters between the cells are not allowed.
nonogram::Grid readGoal(std::string_view cells, std::size_t rows, std::size_t cols, char black,
                        char white, std::string_view where);

bool isKeyword(std::string_view word);
std::string_view firstWord(std::string_view line);
std::string unquote(std::string_view text);
bool hasExtension(std::string_view fileName, std::string_view extension);

// Whether the text reads as a .nin puzzle: a first line of two numbers, then at least as many
// lines as those numbers add up to.
bool looksLikeNin(const std::vector<std::string_view>& lines);

}  // namespace checker::formats
