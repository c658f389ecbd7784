// Line logic by its definition: merging cells, enumerating completions and reading black runs.
#include "reference/Enumeration.h"

#include <cassert>

namespace reference {

using nonogram::Index;

std::string toString(Cell cell) {
  switch (cell) {
    case Cell::Unknown:
      return "Unknown";
    case Cell::Black:
      return "Black";
    case Cell::White:
      return "White";
  }
  // Reached only by a value that is none of the three enumerators.
  return "?";
}

std::string toString(std::span<const Cell> line) {
  std::string text = "[";
  for (Index i = 0; i < line.size(); ++i) {
    if (i > 0) text += ',';
    text += toString(line[i]);
  }
  return text + "]";
}

// Unknown absorbs everything: merged with Black it stays Unknown, just as Black with White becomes
// Unknown.
Cell mergeCells(Cell a, Cell b) { return a == b ? a : Cell::Unknown; }

Line mergeLines(std::span<const Cell> a, std::span<const Cell> b) {
  Line merged(std::min(a.size(), b.size()));
  for (Index i = 0; i < merged.size(); ++i) merged[i] = mergeCells(a[i], b[i]);
  return merged;
}

std::vector<Line> expandLine(std::span<const Cell> line) {
  std::vector<Index> unknowns;
  for (Index i = 0; i < line.size(); ++i) {
    if (line[i] == Cell::Unknown) unknowns.push_back(i);
  }
  assert(unknowns.size() < 63 && "enumeration of 2^k completions");
  // Each Unknown doubles the count. A line without any has a count of 1, and its only completion
  // is the line itself.
  const std::uint64_t count = std::uint64_t{1} << unknowns.size();
  std::vector<Line> completions;
  completions.reserve(count);
  for (std::uint64_t number = 0; number < count; ++number) {
    Line completion(line.begin(), line.end());
    // The leftmost Unknown cell is the most significant digit; Black is 0, White is 1.
    for (Index u = 0; u < unknowns.size(); ++u) {
      // Picks the binary digit of number that belongs to this cell. With two Unknown cells, number
      // 1 is 01, so the left one becomes Black and the right one White.
      const bool white = (number >> (unknowns.size() - 1 - u)) & 1U;
      completion[unknowns[u]] = white ? Cell::White : Cell::Black;
    }
    completions.push_back(std::move(completion));
  }
  return completions;
}

LineDefinition blackRuns(std::span<const Cell> line) {
  LineDefinition runs;
  std::int32_t run = 0;
  for (const Cell cell : line) {
    if (cell == Cell::Black) {
      ++run;
    } else if (run > 0) {
      runs.push_back(run);
      run = 0;
    }
  }
  // A run that touches the end of the line has no later cell to close it. A line without Black
  // gives an empty definition, not a single 0.
  if (run > 0) runs.push_back(run);
  return runs;
}

}  // namespace reference
