// The colour line solver against the slow references: lines of up to 12 cells against every
// placement of the runs, longer one-colour lines (up to 511 cells) against the black-and-white
// solver; every line against itself in place and in blocks of runs, and against the painting
// it was made from when that was left intact. Definitions are arbitrary (zero, negative, huge
// entries and colours beyond 63 among them) or the runs of a painting whose cells are partly
// given, sometimes wrongly.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/FuzzData.h"
#include "reference/ColourSolvers.h"
#include "reference/Letters.h"
#include "solver/Colour.h"
#include "solver/Nonogram.h"
#include "solver/colour/ColourLine.h"

namespace {

using fuzzing::FuzzData;
using nonogram::colourBit;
using nonogram::ColourDefinition;
using nonogram::ColourLine;
using nonogram::Colours;
using nonogram::kEmptyColour;

constexpr std::size_t kEnumerated = 12;  // the longest line checked against every placement

// Bytes from 245 up pick an edge value: 245 % 5 = 0 gives 0 and 247 gives the largest 32-bit
// integer. The rest give 1 to n / 2 + 2, so 1 to 8 for n = 12. The + 2 keeps the divisor above
// zero for an empty line and lets short lines get runs that don't fit.
std::int32_t lengthFor(FuzzData& fuzz, std::size_t n) {
  constexpr std::int32_t kEdges[] = {0, -1, std::numeric_limits<std::int32_t>::max(),
                                     std::numeric_limits<std::int32_t>::min(), 1 << 30};
  const std::uint8_t choice = fuzz.byte();
  if (choice >= 245) return kEdges[choice % std::size(kEdges)];
  return static_cast<std::int32_t>(1 + choice % (n / 2 + 2));
}

// A painting of n cells over `colours` colours (0 empty), long ones from a few bytes.
reference::Painted painting(FuzzData& fuzz, std::size_t n, unsigned colours) {
  const unsigned density = fuzz.byte();
  // Xorshift never leaves zero, so the seed is made odd.
  std::uint32_t state = fuzz.word() | 1U;
  reference::Painted cells;
  for (std::size_t i = 0; i < n; ++i) {
    state ^= state << 13;  // xorshift
    state ^= state >> 17;
    state ^= state << 5;
    // The low byte decides whether the cell is coloured, the bits above it which colour; a density
    // of 0 leaves the whole painting empty.
    cells.push_back((state & 0xFF) < density ? static_cast<int>(1 + (state >> 8) % colours) : 0);
  }
  return cells;
}

std::string shown(const std::optional<ColourLine>& line) {
  return line ? reference::colourLetters(*line) : std::string("fails");
}

// Gives nullopt for a line without completion, so that two results compare with one ==. The
// std::invalid_argument for a refused colour passes through to the caller.
std::optional<ColourLine> fastSolve(const ColourDefinition& definition, const ColourLine& line,
                                    nonogram::ColourScratch& scratch, std::size_t kept) {
  ColourLine out(line.size());
  if (nonogram::solveColourLineKeeping(definition, line, out, scratch, {}, kept) ==
      nonogram::ColourStatus::NoCompletion) {
    return std::nullopt;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Kept from one input to the next, so a solve's result must not depend on what lines of other
  // sizes left here.
  static nonogram::ColourScratch scratch;
  FuzzData fuzz(data, size);
  // Bit 0 picks short or long lines, the bits above it the number of colours, and bit 7 arbitrary
  // definitions over painted ones. Mode 1, for example, is a long one-colour line made from a
  // painting.
  const std::uint8_t mode = fuzz.byte();
  const bool enumerated = (mode & 1) == 0;
  const unsigned colours = enumerated ? 1 + (mode >> 1) % 4 : 1 + (mode >> 1) % 63;
  // Bit 0 stands for empty and bit c for colour c: two colours give (2 << 2) - 1 = 7, and 63
  // colours fill all 64 bits.
  const Colours palette = colours == 63 ? ~Colours{0} : (Colours{2} << colours) - 1;
  std::size_t n = fuzz.below(kEnumerated + 1);
  // The remainder is 0 to 498, so long lines have 13 to 511 cells.
  if (!enumerated) n = kEnumerated + 1 + (fuzz.byte() + 256 * fuzz.below(2)) % 499;

  ColourDefinition definition;
  ColourLine line;
  std::optional<reference::Painted> truth;
  if ((mode >> 7) != 0) {
    const unsigned k = fuzz.below(enumerated ? 6 : 40);
    for (unsigned j = 0; j < k; ++j) {
      const std::int32_t length = lengthFor(fuzz, n);
      // From 250 up, even bytes give colour 0 and odd ones 64, the values just outside 1 to 63.
      const std::uint8_t colourByte = fuzz.byte();
      // Now and then a colour the solver refuses.
      const auto colour = static_cast<std::uint8_t>(colourByte >= 250 ? colourByte % 2 * 64
                                                                      : 1 + colourByte % colours);
      definition.push_back({length, colour});
    }
    // A masked word can leave a cell with no colour at all, which no completion can fill.
    for (std::size_t i = 0; i < n; ++i)
      line.push_back(fuzz.byte() % 4 == 0 ? palette : fuzz.word() & palette);
  } else {
    const reference::Painted cells = painting(fuzz, n, colours);
    definition = reference::colourRuns(cells);
    const unsigned given = fuzz.byte();
    std::uint32_t state = fuzz.word() | 1U;
    for (const int cell : cells) {
      // The pick comes from the top byte because the low bits of such a generator repeat after
      // short periods.
      state = state * 1103515245U + 12345U;
      const unsigned pick = state >> 24;
      // With given = 100, picks 0 to 49 fix the cell to its colour, 50 to 99 leave a random set
      // that includes it, and the rest leave it open. The painting thus still completes the line
      // at this point.
      line.push_back(pick < given / 2 ? colourBit(cell)
                     : pick < given   ? ((state >> 3) & palette) | colourBit(cell)
                                      : palette);
    }
    const std::uint8_t spoil = fuzz.byte();
    // The spoiled cases leave truth unset even if the change happens to do no harm, such as
    // removing a colour the cell did not have; the painting is then no longer sure to match.
    if (spoil >= 224 && n > 0) {
      Colours& cell = line[fuzz.byte() % n];
      cell &= ~(colourBit(fuzz.byte() % 64));
    } else if (spoil >= 192 && !definition.empty()) {
      definition[fuzz.byte() % definition.size()].length += spoil % 2 == 0 ? 1 : -1;
    } else {
      truth = cells;
    }
  }

  std::optional<ColourLine> fast;
  bool refused = false;
  try {
    fast = fastSolve(definition, line, scratch, nonogram::kColourKeptCounts);
  } catch (const std::invalid_argument&) {
    refused = true;
  }
  bool colourOutOfRange = false;
  for (const auto& entry : definition) colourOutOfRange |= entry.colour < 1 || entry.colour > 63;
  // Only a colour outside 1 to 63 may be refused; zero, negative or huge lengths must be taken and
  // solved. Returning on refusal also matters for the solves below, which stand outside the try.
  if (refused != colourOutOfRange) {
    fuzzing::fail("a definition refused or taken wrongly", std::to_string(refused));
  }
  if (refused) return 0;

  const auto detail = [&] {
    std::string text = "definition [";
    for (const auto& entry : definition) {
      text += ' ';
      text += std::to_string(entry.length);
      text += reference::colourLetters(colourBit(entry.colour));
    }
    text += " ] on ";
    text += reference::colourLetters(line);
    text += ": ";
    text += shown(fast);
    return text;
  };
  // Input and output are the same line here, so a solver that reads a cell after overwriting it
  // shows up as a difference.
  std::optional<ColourLine> inPlace = line;
  if (nonogram::solveColourLineCells(definition, *inPlace, *inPlace, scratch) ==
      nonogram::ColourStatus::NoCompletion) {
    inPlace.reset();
  }
  if (inPlace != fast) fuzzing::fail("the solve in place differs", detail());
  // The last argument runs from 1 to 64 with the mode; it may change how the solve proceeds, but
  // not its result.
  if (fastSolve(definition, line, scratch, 1 + mode % 64) != fast) {
    fuzzing::fail("the solve in blocks of runs differs", detail());
  }
  if (enumerated) {
    // Equality is required cell by cell: keeping a colour that no placement uses is as much a
    // failure as losing one that some placement does.
    const std::optional<ColourLine> slow = reference::solveColourLine(definition, line);
    if (slow != fast)
      fuzzing::fail("disagrees with every placement", detail() + ", " + shown(slow));
  } else if (colours == 1) {
    // Any entry that gets here has colour 1, as the others were refused above, so the lengths
    // alone carry the definition.
    nonogram::LineDefinition lengths;
    for (const auto& entry : definition) lengths.push_back(entry.length);
    nonogram::Line cells;
    for (const Colours cell : line) {
      const Colours c = cell & 3;
      cells.push_back(c == 2   ? nonogram::Cell::Black
                      : c == 1 ? nonogram::Cell::White
                               : nonogram::Cell::Unknown);
    }
    // A cell with neither colour fails the line; the black-and-white line has no such cell.
    bool none = false;
    for (const Colours cell : line) none |= (cell & 3) == 0;
    if (!none) {
      static nonogram::LineScratch bw;
      std::optional<nonogram::Line> expected = nonogram::Line(n);
      try {
        nonogram::solveLine(lengths, cells, *expected, bw);
      } catch (const nonogram::NoSolution&) {
        expected.reset();
      }
      // Translated back, an Unknown cell becomes both bits, 3, the colour solver's form of an
      // undecided cell.
      std::optional<ColourLine> asColour;
      if (expected) {
        asColour.emplace();
        for (const nonogram::Cell cell : *expected) {
          asColour->push_back(cell == nonogram::Cell::Black   ? colourBit(1)
                              : cell == nonogram::Cell::White ? kEmptyColour
                                                              : kEmptyColour | colourBit(1));
        }
      }
      if (asColour != fast) {
        fuzzing::fail("disagrees with the black-and-white solver",
                      detail() + ", " + shown(asColour));
      }
    }
  }
  // The result may leave more colours open than the painting has, but each cell must still allow
  // the painted one. This is the check that also covers long lines of several colours, which have
  // no reference solver here.
  if (truth) {
    if (!fast) fuzzing::fail("a line with a matching completion fails", detail());
    for (std::size_t i = 0; i < n; ++i) {
      if (((*fast)[i] & colourBit((*truth)[i])) == 0) {
        fuzzing::fail("a cell loses the colour of a matching completion", detail());
      }
    }
  }
  return 0;
}
