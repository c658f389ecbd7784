// The built program on hostile input of tens to hundreds of megabytes, streamed to it as a
// process: each run ends with the exact grid or report, no crash, and, where the bound is
// cheap to check, a peak memory in proportion to what the input makes the program hold (none
// of a token that cannot be a number).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/SpawnProgram.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Sizes scale down under the sanitizers, which make the program several times slower and
// keep freed memory in quarantine.
constexpr std::size_t kScale = kSanitized ? 10 : 1;
// How long the program may stay silent before it counts as hung.
constexpr int kSilenceLimitMs = 120'000;
constexpr std::size_t kMegabyte = 1 << 20;

// A long text as pieces, each repeated, so that hundreds of megabytes need no memory.
struct Piece {
  std::string text;
  std::size_t times = 1;
};
using Text = std::vector<Piece>;

std::size_t sizeOf(const Text& text) {
  std::size_t size = 0;
  for (const Piece& piece : text) size += piece.text.size() * piece.times;
  return size;
}

// Walks through a Text from its start.
class Cursor {
 public:
  explicit Cursor(const Text& text) : text_(text) {}

  bool atEnd() {
    skipEmpty();
    return piece_ == text_.size();
  }

  // Copies the next bytes into `buffer`; returns how many.
  std::size_t take(char* buffer, std::size_t capacity) {
    std::size_t taken = 0;
    while (taken < capacity && !atEnd()) {
      const std::string& here = text_[piece_].text;
      const std::size_t size = std::min(capacity - taken, here.size() - offset_);
      std::memcpy(buffer + taken, here.data() + offset_, size);
      taken += size;
      advance(size);
    }
    return taken;
  }

  // Whether `bytes` come next, consuming them.
  bool match(std::string_view bytes) {
    while (!bytes.empty()) {
      if (atEnd()) return false;
      const std::string& here = text_[piece_].text;
      const std::size_t size = std::min(bytes.size(), here.size() - offset_);
      if (bytes.substr(0, size) != std::string_view(here).substr(offset_, size)) return false;
      bytes.remove_prefix(size);
      advance(size);
    }
    return true;
  }

 private:
  void skipEmpty() {
    while (piece_ < text_.size() && (text_[piece_].times == 0 || text_[piece_].text.empty())) {
      ++piece_;
    }
  }
  void advance(std::size_t size) {
    offset_ += size;
    if (offset_ < text_[piece_].text.size()) return;
    offset_ = 0;
    if (++repeat_ < text_[piece_].times) return;
    repeat_ = 0;
    ++piece_;
  }

  const Text& text_;
  std::size_t piece_ = 0;
  std::size_t repeat_ = 0;
  std::size_t offset_ = 0;
};

// What one run of the program gave.
struct Outcome {
  bool outputAsExpected = true;
  std::size_t outputSize = 0;
  std::string outputStart;  // the first bytes, for the failure message
  std::string err;
  int status = 0;  // the exit status; 128 + the signal number when a signal ended the run
  std::size_t peakMemory = 0;  // bytes
};

using spawning::closeFd;

// Runs the program with `input` streamed to standard input, comparing standard output with
// `expected` as it arrives. With `addressLimit`, the program's address space is limited to that
// many bytes (on Linux) before any input is written, so that what the input makes it hold
// beyond that fails as out of memory.
Outcome run(const Text& input, const Text& expected, std::size_t addressLimit = 0) {
  Outcome outcome;
  std::optional<spawning::Child> started =
      spawning::spawnProgram(NONOGRAM_EXE, "solve", {"LC_ALL=C.UTF-8"});
  if (!started) return outcome;
  spawning::Child& child = *started;
#ifdef __linux__
  if (addressLimit != 0) {
    const rlimit limit = {addressLimit, addressLimit};
    if (::prlimit(child.pid, RLIMIT_AS, &limit, nullptr) != 0) {
      ADD_FAILURE() << "prlimit: " << std::strerror(errno);
    }
  }
#else
  static_cast<void>(addressLimit);
#endif

  Cursor toWrite(input);
  Cursor toMatch(expected);
  std::vector<char> buffer(1 << 16);
  std::size_t pendingBegin = 0;
  std::size_t pendingEnd = 0;
  bool stopped = false;
  while (child.out >= 0 || child.err >= 0) {
    if (child.in >= 0 && pendingBegin == pendingEnd) {
      pendingBegin = 0;
      pendingEnd = toWrite.take(buffer.data(), buffer.size());
      if (pendingEnd == 0) closeFd(child.in);
    }
    std::array<pollfd, 3> fds = {
        {{child.in, POLLOUT, 0}, {child.out, POLLIN, 0}, {child.err, POLLIN, 0}}};
    const int ready = ::poll(fds.data(), fds.size(), kSilenceLimitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      ::kill(child.pid, SIGKILL);
      stopped = true;
      break;
    }
    if (fds[0].revents != 0) {
      const ssize_t put =
          ::write(child.in, buffer.data() + pendingBegin, pendingEnd - pendingBegin);
      if (put > 0) {
        pendingBegin += static_cast<std::size_t>(put);
      } else if (errno != EAGAIN && errno != EINTR) {
        closeFd(child.in);  // the program has stopped reading
      }
    }
    char chunk[1 << 16];
    if (fds[1].revents != 0) {
      const ssize_t got = ::read(child.out, chunk, sizeof chunk);
      if (got > 0) {
        const std::string_view bytes(chunk, static_cast<std::size_t>(got));
        if (outcome.outputStart.size() < 64) outcome.outputStart += bytes.substr(0, 64);
        outcome.outputSize += bytes.size();
        if (outcome.outputAsExpected) outcome.outputAsExpected = toMatch.match(bytes);
      } else if (got == 0 || errno != EINTR) {
        closeFd(child.out);
      }
    }
    if (fds[2].revents != 0) {
      const ssize_t got = ::read(child.err, chunk, sizeof chunk);
      if (got > 0) {
        outcome.err.append(chunk, std::min<std::size_t>(static_cast<std::size_t>(got), 4096));
      } else if (got == 0 || errno != EINTR) {
        closeFd(child.err);
      }
    }
  }
  outcome.outputAsExpected = outcome.outputAsExpected && toMatch.atEnd();
  closeFd(child.in);
  closeFd(child.out);
  closeFd(child.err);
  int status = 0;
  rusage usage{};
  while (::wait4(child.pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
#ifdef __APPLE__
  outcome.peakMemory = static_cast<std::size_t>(usage.ru_maxrss);  // bytes on macOS
#else
  outcome.peakMemory = static_cast<std::size_t>(usage.ru_maxrss) * 1024;  // kilobytes elsewhere
#endif
  if (stopped) {
    outcome.status = -1;
    outcome.err += "[silent for ";
    outcome.err += std::to_string(kSilenceLimitMs / 1000);
    outcome.err += " s: stopped]";
  } else {
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return outcome;
}

const Text kExampleGrid = {{"...\n#.#\n...\n"}};
const std::string kNoSolution = "Line has no possible solution";
const std::string kNoParse = "Prelude.read: no parse";

// The running example 3,1,3 / 1 1,3,1 1 with its middle column clue written as `piece`.
Text withMiddleColumn(Text piece) {
  Text text = {{"3,1,3\n1 1,"}};
  text.insert(text.end(), piece.begin(), piece.end());
  text.push_back({",1 1\n"});
  return text;
}

// The peak memory a run may reach: what any run takes, twice the input (the clues: four bytes
// for each number, which takes at least two bytes of input, and a byte and a half for each
// piece; or a token, which is held while it is read), a byte for each cell of the grid, and
// what the grid solver keeps for each row and column besides the clues.
constexpr std::size_t kBaseMemory = 16 * kMegabyte;
constexpr std::size_t kPerInputByte = 2;
constexpr std::size_t kPerCell = 1;
constexpr std::size_t kSolverPerLine = 4;
// The address space of a run that holds nothing of its input (the sanitizers' shadow memory
// takes terabytes of it, so not under them): a bad token kept whole would run out of it.
constexpr std::size_t kNotHeldAddressSpace = 64 * kMegabyte;

// The size of a puzzle: its rows and columns.
struct Size {
  std::size_t rows = 0;
  std::size_t cols = 0;
};

struct Case {
  std::string what;
  Text input;
  Text out;
  std::string err;
  int status;
  Size size;
  // Whether the run holds nothing of the input: its peak may not grow with the input's size.
  bool inputNotHeld = false;
};

Case gives(std::string what, Text input, Text out, Size size) {
  return {std::move(what), std::move(input), std::move(out), "", 0, size};
}

Case failsWith(std::string what, Text input, const std::string& message, Size size) {
  std::string report = "solve: ";
  report += message;
  report += '\n';
  return {std::move(what), std::move(input), {}, std::move(report), 1, size};
}

// A run that fails as failsWith says, on input of which it need hold nothing: a token that
// can no longer be a number is not kept, however long it goes on.
Case failsHoldingNothing(std::string what, Text input, const std::string& message, Size size) {
  Case c = failsWith(std::move(what), std::move(input), message, size);
  c.inputNotHeld = true;
  return c;
}

// `count` bytes of `byte`, in pieces of 4 KiB (and one shorter).
Text repeated(char byte, std::size_t count) {
  constexpr std::size_t kPiece = 4096;
  return {{std::string(kPiece, byte), count / kPiece}, {std::string(count % kPiece, byte)}};
}

// `first` followed by `rest`.
Text joined(Text first, const Text& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

// `pattern` with each % replaced by `number`.
std::string named(std::string_view pattern, std::size_t number) {
  std::string text;
  for (const char ch : pattern) {
    if (ch == '%') {
      text += std::to_string(number);
    } else {
      text += ch;
    }
  }
  return text;
}

// Whether the system refuses an allocation far beyond its memory instead of promising it and
// killing the process that then uses it.
bool refusesHugeAllocations() {
  std::FILE* setting = std::fopen("/proc/sys/vm/overcommit_memory", "r");
  if (setting == nullptr) return false;
  const int mode = std::fgetc(setting);
  std::fclose(setting);
  return mode == '0' || mode == '2';
}

TEST(HostileInput, EndsWithTheRightGridOrReport) {
  const std::size_t tokenDigits = 200'000'000 / kScale;
  const std::size_t commas = 10'000'000 / kScale;
  const std::size_t depth = 1'000'000 / kScale;
  const std::size_t zeros = 10'000'000 / kScale;
  const std::size_t blanks = 100'000'000 / kScale;
  const std::size_t wideSpaces = 10'000'000 / kScale;
  const std::size_t badBytes = 100'000'000 / kScale;
  const std::size_t entries = 100'000;
  const std::size_t side = 20'000 / kScale;
  const std::size_t runs = 25'000 / kScale;
  // Four terabytes of cells, far beyond the machine.
  const std::size_t huge = 2'000'000;
  const Size example = {3, 3};
  std::vector<Case> cases = {
      gives(named("one token of % digits", tokenDigits + 1),
            withMiddleColumn({{"0", tokenDigits}, {"3"}}), kExampleGrid, example),
      gives(named("an exponent of % digits", tokenDigits / 10),
            withMiddleColumn({{"3e"}, {"0", tokenDigits / 10}}), kExampleGrid, example),
      failsWith("a long token that is not a number",
                withMiddleColumn({{"7", tokenDigits / 10}, {"x"}}), kNoParse, example),
      // Tokens known not to be numbers from their first bytes on: endless input of them
      // (/dev/zero) is read on in constant memory.
      failsHoldingNothing(named("a first line of % NUL bytes", badBytes),
                          joined(repeated('\0', badBytes), {{"\n1\n"}}), kNoParse, {1, 1}),
      failsHoldingNothing(named("a first line of one token of % letters", badBytes),
                          joined(repeated('a', badBytes), {{"\n1\n"}}), kNoParse, {1, 1}),
      failsHoldingNothing(named("% opening parentheses and no number", badBytes),
                          joined(repeated('(', badBytes), {{"\n1\n"}}), kNoParse, {1, 1}),
      failsHoldingNothing(named("a column clue of % NUL bytes", badBytes),
                          withMiddleColumn(joined({{"3"}}, repeated('\0', badBytes))), kNoParse,
                          example),
      failsHoldingNothing(named("a column clue of 0x and % letters g", badBytes),
                          withMiddleColumn(joined({{"0x"}}, repeated('g', badBytes))), kNoParse,
                          example),
      gives(named("% commas", commas), {{",", commas}, {"\n\n"}}, {{"#\n", commas + 1}},
            {commas + 1, 1}),
      failsWith(named("% commas and a column of one run", commas), {{",", commas}, {"\n1\n"}},
                kNoSolution, {commas + 1, 1}),
      gives(named("parentheses nested % deep", depth),
            withMiddleColumn({{"(", depth}, {"3"}, {")", depth}}), kExampleGrid, example),
      failsWith(named("parentheses nested % deep, one too few closed", depth),
                withMiddleColumn({{"(", depth}, {"3"}, {")", depth - 1}}), kNoParse, example),
      gives(named("a line of % zeros", zeros), {{"0 ", zeros}, {"\n0\n"}}, {{"#\n"}}, {1, 1}),
      gives(named("a line of % blanks", blanks), {{" ", blanks}, {"\n\n"}}, {{"#\n"}}, {1, 1}),
      gives(named("a line of % ideographic spaces", wideSpaces),
            {{"\xE3\x80\x80", wideSpaces}, {"\n\n"}}, {{"#\n"}}, {1, 1}),
      failsWith(named("a definition of % entries for a 10-cell row", entries),
                {{"1 ", entries}, {"\n,,,,,,,,,\n"}}, kNoSolution, {1, 10}),
      failsWith(named("a definition of % entries for a 10-cell column", entries),
                {{",,,,,,,,,\n"}, {"0x1 ", entries}, {"\n"}}, kNoSolution, {10, 1}),
      // The line solver's sets for a long row of many runs: a few megabytes, not gigabytes.
      gives(named("% runs in a row of four times as many cells", runs),
            {{"1 ", runs}, {"\n"}, {"1,,,,", runs - 1}, {"1,,,\n"}}, {{".###", runs}, {"\n"}},
            {1, 4 * runs}),
      // The grid is held once, and its text a row at a time.
      gives(named("a % x % puzzle of empty clues", side),
            {{",", side - 1}, {"\n"}, {",", side - 1}, {"\n"}},
            {{std::string(side, '#') + "\n", side}}, {side, side}),
  };
  // The sanitizers' allocator stops the program where the C++ one throws std::bad_alloc.
  if (!kSanitized && refusesHugeAllocations()) {
    cases.push_back(failsWith(named("a % x % puzzle", huge),
                              {{",", huge - 1}, {"\n"}, {",", huge - 1}, {"\n"}}, "out of memory",
                              {huge, huge}));
  } else {
    std::printf("no run asks for more memory than the system has\n");
  }
  for (const Case& c : cases) {
    const Outcome outcome =
        run(c.input, c.out, c.inputNotHeld && !kSanitized ? kNotHeldAddressSpace : 0);
    EXPECT_TRUE(outcome.outputAsExpected)
        << c.what << ": " << outcome.outputSize << " bytes of output beginning \""
        << outcome.outputStart << "\", expected " << sizeOf(c.out) << " bytes";
    EXPECT_EQ(outcome.err, c.err) << c.what;
    EXPECT_EQ(outcome.status, c.status) << c.what;
    // A grid that cannot be allocated has no cells.
    const bool allocated = c.err != "solve: out of memory\n";
    const std::size_t bound = kBaseMemory + (c.inputNotHeld ? 0 : kPerInputByte * sizeOf(c.input)) +
                              (allocated ? kPerCell * c.size.rows * c.size.cols : 0) +
                              kSolverPerLine * (c.size.rows + c.size.cols);
    // The sanitizers' shadow memory and quarantine say nothing about the program's own.
    if (!kSanitized) {
      EXPECT_LE(outcome.peakMemory, bound)
          << c.what << ": peak memory " << outcome.peakMemory / kMegabyte << " MB, bound "
          << bound / kMegabyte << " MB";
    }
    std::printf("%s: %zu MB in, %zu MB out, peak memory %zu MB\n", c.what.c_str(),
                sizeOf(c.input) / kMegabyte, outcome.outputSize / kMegabyte,
                outcome.peakMemory / kMegabyte);
  }
}

}  // namespace
