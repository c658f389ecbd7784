// The input path on arbitrary bytes: decoding into lines, cutting lines into pieces and
// tokens, reading definitions. The first byte picks UTF-8, ISO 8859-1 or code page 1252, the
// second how many bytes each read delivers and how large the decoder's block is; the rest is
// standard input. Whatever the bytes, the only failures are the reader's own, with their exact
// messages; reading in small pieces gives what reading everything at once gives; ISO 8859-1
// lines are the bytes themselves; settling the code page at the first byte above ASCII changes
// nothing; the clues are what reading piece by piece and token by token gives; and the
// program's work, told the input's size, reports the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/Encoding.h"
#include "frontend/InputText.h"
#include "frontend/Parse.h"
#include "frontend/Program.h"
#include "frontend/Render.h"
#include "fuzz/FuzzData.h"
#include "platform/Failures.h"
#include "solver/Nonogram.h"

namespace {

using frontend::Encoding;
using fuzzing::check;

// Each code page with the decoding failures it may report: UTF-8 an undecodable sequence or
// input that ends inside one, code page 1252 an undefined byte, ISO 8859-1 none.
struct CodePage {
  unsigned number;
  std::vector<std::string> failures;
};
const CodePage kCodePages[] = {
    {65001,
     {"<stdin>: hGetContents: invalid argument (invalid UTF-8 byte sequence)",
      "<stdin>: hGetContents: invalid argument (invalid byte sequence for this encoding)"}},
    {28591, {}},
    {1252, {"<stdin>: hGetContents: invalid argument (invalid code page byte sequence)"}},
};
// Puzzles up to this many cells are also solved, by the program's work and directly.
constexpr std::size_t kSolvedCells = 400;

// What reading the two clue lines gave: the lines and their definitions, or the failure.
struct Reading {
  bool twoLines = false;
  std::string rowDefsLine;
  std::string colDefsLine;
  nonogram::Clues rowDefs;
  nonogram::Clues colDefs;
  std::string failure;

  bool operator==(const Reading&) const = default;
};

// Standard input served from `bytes`, at most `readSize` bytes per read.
frontend::InputText::ByteSource sourceOf(std::string_view bytes, std::size_t readSize) {
  return [bytes, readSize, at = std::size_t{0}](std::span<char> buffer) mutable {
    const std::size_t size = std::min({buffer.size(), readSize, bytes.size() - at});
    std::copy_n(bytes.data() + at, size, buffer.data());
    at += size;
    return size;
  };
}

// Lines are valid UTF-8 without line feeds: the tokenizer relies on it.
void checkLine(const std::string& line) {
  const Encoding utf8 = Encoding::forCodePage(65001);
  for (std::size_t at = 0; at < line.size();) {
    char32_t c = 0;
    std::size_t length = 0;
    check(utf8.decode(std::string_view(line).substr(at), c, length) == Encoding::Step::Done,
          "a decoded line is not valid UTF-8");
    check(c != U'\n', "a decoded line holds a line feed");
    at += length;
  }
}

// One line of clues per piece, no zeros, and the same as splitting the line at its commas and
// reading each piece on its own.
void checkDefinitions(const std::string& line, const nonogram::Clues& clues) {
  check(clues.size() == 1 + static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')),
        "not one definition per piece");
  check(std::find(clues.entries().begin(), clues.entries().end(), 0) == clues.entries().end(),
        "a definition keeps a zero");
  std::vector<nonogram::LineDefinition> definitions;
  for (const std::string_view piece : frontend::split([](char32_t c) { return c == U','; }, line)) {
    definitions.push_back(frontend::parseLineDefinition(piece));
  }
  check(nonogram::Clues(definitions) == clues, "the clues differ from reading piece by piece");
}

// With `settled`, the reading starts in another encoding that keeps ASCII and has the code
// page's own settled at the first byte above 0x7F, as the program does under a locale named for
// UTF-8: the reading must be the same.
Reading readClues(std::string_view bytes, const CodePage& codePage, std::size_t blockSize,
                  std::size_t readSize, bool settled = false) {
  const Encoding encoding = Encoding::forCodePage(codePage.number);
  frontend::InputText input(
      sourceOf(bytes, readSize),
      settled ? Encoding::forCodePage(codePage.number == 65001 ? 28591 : 65001) : encoding,
      blockSize);
  if (settled) input.settleAtFirstNonAscii([encoding] { return encoding; });
  Reading reading;
  try {
    reading.twoLines = input.readLine(reading.rowDefsLine) && input.readLine(reading.colDefsLine);
    if (!reading.twoLines) return reading;
    checkLine(reading.rowDefsLine);
    checkLine(reading.colDefsLine);
    reading.rowDefs = frontend::parseClues(reading.rowDefsLine);
    reading.colDefs = frontend::parseClues(reading.colDefsLine);
    checkDefinitions(reading.rowDefsLine, reading.rowDefs);
    checkDefinitions(reading.colDefsLine, reading.colDefs);
  } catch (const platform::IoFailure& failure) {
    reading.failure = failure.what();
    check(std::find(codePage.failures.begin(), codePage.failures.end(), reading.failure) !=
              codePage.failures.end(),
          "unexpected input failure", reading.failure);
  } catch (const frontend::NoParse& failure) {
    reading.failure = failure.what();
    check(reading.failure == "Prelude.read: no parse", "wrong no-parse message", reading.failure);
  } catch (const std::exception& failure) {
    fuzzing::fail("unexpected failure while reading", failure.what());
  }
  return reading;
}

// The first two lines of ISO 8859-1 bytes, or as many as there are: each byte is the
// character of its number, and a carriage return before a line feed is dropped.
std::vector<std::string> latin1Lines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (lines.size() < 2 && start < bytes.size()) {
    const std::size_t feed = std::min(bytes.find('\n', start), bytes.size());
    std::size_t end = feed;
    if (feed < bytes.size() && end > start && bytes[end - 1] == '\r') --end;
    std::string line;
    for (std::size_t i = start; i < end; ++i) {
      frontend::appendUtf8(line, static_cast<unsigned char>(bytes[i]));
    }
    lines.push_back(line);
    start = feed + 1;
  }
  return lines;
}

// What the program's work gives for `bytes`: the grid's text or the failure's message. The input
// tells how many bytes it has left, as a file does, which the work sizes its memory by.
std::string programOutcome(std::string_view bytes, Encoding encoding, std::size_t blockSize,
                           std::size_t readSize) {
  const auto at = std::make_shared<std::size_t>(0);
  const frontend::InputText::ByteSource source = sourceOf(bytes, readSize);
  frontend::InputText input(
      [source, at](std::span<char> buffer) {
        const std::size_t got = source(buffer);
        *at += got;
        return got;
      },
      encoding, blockSize, {},
      [bytes, at]() -> std::optional<std::size_t> { return bytes.size() - *at; });
  try {
    return frontend::renderGrid(frontend::solveInput(input));
  } catch (const std::exception& failure) {
    return failure.what();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::FuzzData fuzz(data, size);
  const CodePage& codePage = kCodePages[fuzz.below(std::size(kCodePages))];
  const std::uint8_t sizes = fuzz.byte();
  const std::size_t blockSize = 4 + (sizes & 0x0F);
  const std::size_t readSize = 1 + (sizes >> 4);
  const std::string_view bytes = fuzz.rest();

  const Reading reading = readClues(bytes, codePage, blockSize, readSize);
  const Reading atOnce = readClues(bytes, codePage, bytes.size() + 4, bytes.size() + 1);
  check(reading == atOnce, "reading in pieces differs from reading at once");
  check(readClues(bytes, codePage, blockSize, readSize, /*settled=*/true) == reading,
        "settling the encoding at the first byte above ASCII changes the reading");

  if (codePage.number == 28591) {
    const std::vector<std::string> lines = latin1Lines(bytes);
    check(reading.twoLines == (lines.size() == 2), "ISO 8859-1 line count");
    check(!reading.twoLines || (reading.rowDefsLine == lines[0] && reading.colDefsLine == lines[1]),
          "ISO 8859-1 lines are not the bytes");
  }

  // The program's work fails as reading did, or solves the same definitions.
  std::string expected = reading.failure;
  if (expected.empty() && !reading.twoLines) {
    expected = frontend::TooFewLines().what();
  } else if (expected.empty()) {
    if (reading.rowDefs.size() * reading.colDefs.size() > kSolvedCells) return 0;
    try {
      expected = frontend::renderGrid(nonogram::solvePuzzle(reading.rowDefs, reading.colDefs));
    } catch (const nonogram::NoSolution& failure) {
      expected = failure.what();
    }
  }
  const std::string outcome =
      programOutcome(bytes, Encoding::forCodePage(codePage.number), blockSize, readSize);
  if (outcome != expected) {
    std::string detail = "the program's work gives \"";
    detail += outcome;
    detail += "\", reading and solving \"";
    detail += expected;
    detail += '"';
    fuzzing::fail("the program's work differs from reading and solving", detail);
  }
  return 0;
}
