// Output text: lines encoded and ended as the platform wants, handed to the sink line by line
// or in blocks.
#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frontend/Encoding.h"
#include "frontend/OutputText.h"
#include "tests/Printable.h"

namespace {

using namespace std::string_literals;
using frontend::Encoding;
using testtext::printable;

// The sink's calls, each in angle brackets, with "|" where the flush at the end starts.
std::string sinkCalls(const std::vector<std::string>& writes, bool lineByLine,
                      std::size_t blockSize, std::string_view lineEnd = "\n",
                      unsigned codePage = 65001) {
  std::string calls;
  frontend::OutputText output(
      [&calls](std::string_view bytes) { calls.append("<").append(bytes).append(">"); },
      Encoding::forCodePage(codePage), lineEnd, lineByLine, blockSize);
  for (const std::string& text : writes) output.write(text);
  calls += "|";
  output.flush();
  return calls;
}

TEST(OutputText, LineByLineHandsOverEachCompletedLine) {
  struct Case {
    std::vector<std::string> writes;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{"...\n#.#\n...\n"}, "<...\n><#.#\n><...\n>|"},
      {{"..", ".\n#", ".#\n"}, "<...\n><#.#\n>|"},
      {{"...\n#.#"}, "<...\n>|<#.#>"},
      {{"\n\n"}, "<\n><\n>|"},
      {{""}, "|"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(printable(sinkCalls(c.writes, /*lineByLine=*/true, 4)), printable(c.expected))
        << "writes " << ::testing::PrintToString(c.writes);
  }
}

TEST(OutputText, BlocksHoldTextUntilFullOrFlushed) {
  // Small texts wait for the flush, whole.
  EXPECT_EQ(printable(sinkCalls({"...\n", "#.#\n", "..."}, false, 1 << 16)),
            printable("|<...\n#.#\n...>"));
  // A text beyond the block is handed over in blocks before the flush, every byte once.
  std::string grid;
  for (int row = 0; row < 1000; ++row) grid += std::string(99, row % 2 == 0 ? '.' : '#') + "\n";
  std::string handed;
  frontend::OutputText output([&handed](std::string_view bytes) { handed.append(bytes); },
                              Encoding::forCodePage(65001), "\n", /*lineByLine=*/false, 4096);
  output.write(grid.substr(0, 50'000));
  output.write(grid.substr(50'000));
  EXPECT_TRUE(grid.starts_with(handed));
  EXPECT_LT(grid.size() - handed.size(), 4096U);
  output.flush();
  EXPECT_TRUE(handed == grid);
}

TEST(OutputText, EncodesAndEndsEveryLine) {
  struct Case {
    std::string lineEnd;
    unsigned codePage;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"\n", 65001, "|<..\n#\n\n?>"},
      {"\r\n", 65001, "|<..\r\n#\r\n\r\n?>"},
      {"\r\n", 1252, "|<..\r\n#\r\n\r\n?>"},
      {"\r\n", 1200, "|<.\0.\0\r\0\n\0#\0\r\0\n\0\r\0\n\0?\0>"s},
      {"\r\n", 37, "|<\x4B\x4B\x0D\x25\x7B\x0D\x25\x0D\x25\x6F>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(printable(sinkCalls({"..\n#", "\n\n?"}, false, 1 << 16, c.lineEnd, c.codePage)),
              printable(c.expected))
        << "line end " << printable(c.lineEnd) << ", code page " << c.codePage;
  }
}

// A line filled in place goes out exactly as the same line written as text would, whatever
// room was made for it ahead (for no lines, too few, too short, or more than are written).
TEST(OutputText, LinesFilledInPlaceAsWritten) {
  const std::vector<std::string> lines = {"...", "", "#.#?", std::string(9, '?'), "."};
  const std::pair<std::size_t, std::size_t> expected[] = {{0, 0}, {2, 3}, {5, 9}, {100, 20}};
  for (const bool lineByLine : {false, true}) {
    for (const std::size_t blockSize : {std::size_t{4}, std::size_t{1} << 16}) {
      for (const std::string_view lineEnd : {"\n", "\r\n"}) {
        for (const unsigned codePage : {65001U, 1200U, 37U}) {
          const auto calls = [&](bool inPlace, std::pair<std::size_t, std::size_t> ahead) {
            std::string handed;
            frontend::OutputText output(
                [&handed](std::string_view bytes) { handed.append("<").append(bytes) += ">"; },
                Encoding::forCodePage(codePage), lineEnd, lineByLine, blockSize);
            if (inPlace) output.expectLines(ahead.first, ahead.second);
            for (const std::string& line : lines) {
              if (inPlace) {
                output.writeLine(line.size(), [&line](char* out) { line.copy(out, line.size()); });
              } else {
                output.write(line + "\n");
              }
            }
            handed += "|";
            output.flush();
            return handed;
          };
          for (const auto& ahead : expected) {
            EXPECT_EQ(printable(calls(true, ahead)), printable(calls(false, {})))
                << "line by line " << lineByLine << ", block size " << blockSize << ", line end "
                << printable(lineEnd) << ", code page " << codePage << ", room for " << ahead.first
                << " lines of " << ahead.second;
          }
        }
      }
    }
  }
}

// What a sink failed to take is dropped: a later flush writes only what came after it.
TEST(OutputText, FailedBytesAreNotWrittenAgain) {
  for (const bool lineByLine : {false, true}) {
    std::vector<std::string> calls;
    bool failing = true;
    frontend::OutputText output(
        [&](std::string_view bytes) {
          calls.emplace_back(bytes);
          if (failing) throw std::runtime_error("sink failed");
        },
        Encoding::forCodePage(65001), "\n", lineByLine);
    EXPECT_THROW(
        {
          output.write("...\n");
          output.flush();
        },
        std::runtime_error);
    failing = false;
    output.flush();
    output.write("#.#\n");
    output.flush();
    EXPECT_EQ(calls, (std::vector<std::string>{"...\n", "#.#\n"})) << "line by line " << lineByLine;
  }
}

}  // namespace
