// Turning the solved grid into the output text.
#pragma once

#include <span>
#include <string>

#include "solver/Nonogram.h"

namespace frontend {

// "." for Black, "#" for White, "?" for Unknown.
char cellChar(nonogram::Cell cell);

// Writes the characters of one row's cells to `out`, row.size() of them.
void renderRow(std::span<const nonogram::Cell> row, char* out);

// Appends the characters of one row's cells and a line feed to `text`.
void appendRow(std::string& text, std::span<const nonogram::Cell> row);

// One line per row, one character per cell, each line ended by a line feed.
std::string renderGrid(const nonogram::Grid& grid);

}  // namespace frontend
