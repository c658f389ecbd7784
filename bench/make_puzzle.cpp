// Writes a generated puzzle in the program's input format: make_puzzle KIND ROWS COLS DENSITY SEED.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "bench/PuzzleGenerator.h"

namespace {

// Turns five command-line arguments into puzzle text on standard output. The numbers and the kind
// are checked before a picture is made; the picture is then reduced to its clues, and the clues to
// text. Bad arguments travel as UsageError up to main, which adds the usage text and exits with 2,
// while other exceptions exit with 1.
constexpr std::string_view kUsage =
    "usage: make_puzzle KIND ROWS COLS DENSITY SEED\n"
    "  KIND     noise (cells Black independently) or shapes (filled shapes on a background)\n"
    "  ROWS     number of rows; COLS number of columns\n"
    "  DENSITY  fraction of Black cells, from 0 to 1\n"
    "  SEED     unsigned integer; the same arguments always give the same puzzle\n";

// Derives from std::exception through runtime_error, so main must catch it before the general
// handler.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <typename Number>
Number parseNumber(std::string_view text, std::string_view what) {
  Number value{};
  bool whole = false;
  if constexpr (std::is_floating_point_v<Number>) {
    // Not from_chars: some C++ libraries (libc++) have it for integers only. The classic
    // locale's decimal point, whatever the user's locale.
    std::istringstream stream{std::string(text)};
    stream.imbue(std::locale::classic());
    stream >> std::noskipws >> value;
    // The order matters: after "0.5" the stream is already at its end, and peek would then set the
    // fail bit itself. For "0.5x" peek finds the x.
    whole = !text.empty() && !stream.fail() && stream.peek() == std::char_traits<char>::eof();
  } else {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12x" stops early at the x; "-1" for an unsigned type, an empty text and an overflowing
    // number give an error.
    whole = error == std::errc{} && end == text.data() + text.size();
  }
  if (!whole) {
    throw UsageError("make_puzzle: bad " + std::string(what) + ": '" + std::string(text) + "'");
  }
  return value;
}

std::string makePuzzle(int argc, char** argv) {
  if (argc != 6) throw UsageError("make_puzzle: expected 5 arguments");
  const std::string_view kind = argv[1];
  const auto rows = parseNumber<std::size_t>(argv[2], "ROWS");
  const auto cols = parseNumber<std::size_t>(argv[3], "COLS");
  const auto density = parseNumber<double>(argv[4], "DENSITY");
  const auto seed = parseNumber<std::uint64_t>(argv[5], "SEED");
  // Written as a negation so that NaN, which fails both comparisons, is refused too.
  if (!(density >= 0.0 && density <= 1.0)) throw UsageError("make_puzzle: DENSITY not in [0, 1]");

  nonogram::Grid picture;
  if (kind == "noise") {
    picture = puzzle_generator::noisePicture(rows, cols, density, seed);
  } else if (kind == "shapes") {
    picture = puzzle_generator::shapesPicture(rows, cols, density, seed);
  } else {
    throw UsageError("make_puzzle: unknown KIND '" + std::string(kind) + "'");
  }
  return puzzle_generator::puzzleText(puzzle_generator::cluesOf(picture));
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string text = makePuzzle(argc, argv);
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Buffered text may be written only here, so a failure now must reach the exit code.
    return std::fflush(stdout) == 0 ? 0 : 1;
  } catch (const UsageError& error) {
    std::cerr << error.what() << '\n' << kUsage;
    return 2;
  } catch (const std::exception& error) {
    // For example std::bad_alloc when ROWS times COLS cells do not fit in memory.
    std::cerr << "make_puzzle: " << error.what() << '\n';
    return 1;
  }
}
