// The built program run as a process on real bytes: standard output, standard error and exit
// status compared exactly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/Printable.h"
#include "tests/SpawnProgram.h"

namespace {

using testtext::printable;

// How long the program may stay silent before it counts as hung.
constexpr int kSilenceLimitMs = 10'000;
// How many times slower the program runs under a sanitizer; waits and bounds stretch alike.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kSlowdown = 5;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
constexpr int kSlowdown = 5;
#else
constexpr int kSlowdown = 1;
#endif
#else
constexpr int kSlowdown = 1;
#endif
// The status recorded for a run that had to be stopped.
constexpr int kStopped = -1;

// What one run of the program gave.
struct Outcome {
  std::string out;
  std::string err;
  int status = 0;  // the exit status; 128 + the signal number when a signal ended the run
  bool runningWhenInterrupted = false;
  int msAfterInterrupt = -1;  // how long the run went on after SIGINT
};

using spawning::closeFd;
using spawning::Redirect;

// How the program is run, beyond its input.
struct Options {
  std::string argv0 = "/some/dir/solve";
  // Standard input stays open after the input is written, until the program has ended: then
  // the program must finish on what it has got without seeing the end of its input.
  bool keepInputOpen = false;
  // Set over the test's own environment; the locale is fixed so that the input's encoding is.
  std::vector<std::string> environment = {"LC_ALL=C.UTF-8"};
  std::vector<Redirect> redirects = {};
  // SIGINT this long after the whole input is written; negative for never.
  int interruptAfterMs = -1;
  // Once standard output has given this many bytes, the test stops reading and closes it, or
  // with `keepOutputOpen` leaves it open, unread, until the program has ended.
  std::size_t outputWanted = std::string::npos;
  bool keepOutputOpen = false;
  // The largest file in bytes that the program may write (RLIMIT_FSIZE), set before any input
  // reaches it; none when zero.
  unsigned long fileSizeLimit = 0;
};

// Whether the child `pid` has not ended yet.
bool isRunning(pid_t pid) {
  siginfo_t info{};
  ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
  return info.si_pid == 0;
}

// Blocks until the child `pid` handles `signal` (as its /proc status shows on Linux) or has
// ended; without such a status, for a while.
void awaitHandler(pid_t pid, int signal) {
  const std::string path = "/proc/" + std::to_string(pid) + "/status";
  for (int waited = 0; waited < kSilenceLimitMs && isRunning(pid); waited += 10) {
    std::ifstream status(path);
    if (!status) break;
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("SigCgt:") &&
          ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1) != 0) {
        return;
      }
    }
    ::usleep(10'000);
  }
  ::usleep(200'000);
}

// Runs the program with `input` on standard input, reading standard output and standard error
// while writing so that no pipe fills up. Standard input is closed once `input` is written,
// unless the options keep it open.
Outcome run(std::string_view input, const Options& options = {}) {
  Outcome outcome;
  std::optional<spawning::Child> started =
      spawning::spawnProgram(NONOGRAM_EXE, options.argv0, options.environment, options.redirects);
  if (!started) return outcome;
  spawning::Child& child = *started;
  if (options.fileSizeLimit != 0) {
#ifdef __linux__
    const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
    if (::prlimit(child.pid, RLIMIT_FSIZE, &limit, nullptr) != 0) {
      ADD_FAILURE() << "prlimit: " << std::strerror(errno);
    }
#else
    ADD_FAILURE() << "no file size limit for another process on this system";
#endif
  }

  using Clock = std::chrono::steady_clock;
  std::string_view pending = input;
  // When SIGINT is due and when it was sent; `kNever` for not at all.
  constexpr Clock::time_point kNever = Clock::time_point::max();
  Clock::time_point interruptAt = kNever;
  Clock::time_point interruptedAt = kNever;
  const auto inputWritten = [&] {
    if (!options.keepInputOpen) closeFd(child.in);
    if (options.interruptAfterMs >= 0) {
      interruptAt = Clock::now() + std::chrono::milliseconds(options.interruptAfterMs);
    }
  };
  if (pending.empty()) inputWritten();
  bool stopped = false;
  bool outputPaused = false;
  while ((child.out >= 0 && !outputPaused) || child.err >= 0) {
    int timeoutMs = kSilenceLimitMs;
    if (interruptAt != kNever) {
      const auto untilInterrupt =
          std::chrono::ceil<std::chrono::milliseconds>(interruptAt - Clock::now()).count();
      timeoutMs = static_cast<int>(std::clamp<long long>(untilInterrupt, 0, kSilenceLimitMs));
    }
    std::array<pollfd, 3> fds = {{{pending.empty() ? -1 : child.in, POLLOUT, 0},
                                  {outputPaused ? -1 : child.out, POLLIN, 0},
                                  {child.err, POLLIN, 0}}};
    const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (interruptAt != kNever && Clock::now() >= interruptAt) {
      awaitHandler(child.pid, SIGINT);
      outcome.runningWhenInterrupted = isRunning(child.pid);
      ::kill(child.pid, SIGINT);
      interruptedAt = Clock::now();
      interruptAt = kNever;
      continue;
    }
    if (ready == 0 && interruptAt != kNever) continue;  // woken a little early
    if (ready <= 0) {
      ::kill(child.pid, SIGKILL);
      stopped = true;
      break;
    }
    if (fds[0].revents != 0) {
      const ssize_t put = ::write(child.in, pending.data(), pending.size());
      if (put > 0) {
        pending.remove_prefix(static_cast<std::size_t>(put));
      } else if (errno != EAGAIN && errno != EINTR) {
        pending = {};  // the program has stopped reading
      }
      if (pending.empty()) inputWritten();
    }
    const std::array<std::pair<int*, std::string*>, 2> readers = {
        {{&child.out, &outcome.out}, {&child.err, &outcome.err}}};
    for (std::size_t i = 0; i < readers.size(); ++i) {
      const auto [fd, text] = readers[i];
      if (*fd < 0 || fds[i + 1].revents == 0) continue;
      char buffer[1 << 16];
      const ssize_t got = ::read(*fd, buffer, sizeof buffer);
      if (got > 0) {
        text->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        closeFd(*fd);
      }
    }
    if (outcome.out.size() >= options.outputWanted) {
      if (options.keepOutputOpen) {
        outputPaused = true;
      } else {
        closeFd(child.out);
      }
    }
  }
  closeFd(child.in);
  closeFd(child.out);
  closeFd(child.err);
  int status = 0;
  while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (interruptedAt != kNever) {
    outcome.msAfterInterrupt = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - interruptedAt)
            .count());
  }
  if (stopped) {
    outcome.status = kStopped;
    outcome.err += "[no output for " + std::to_string(kSilenceLimitMs / 1000) + " s: stopped]";
  } else {
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return outcome;
}

const std::string kExample = "3,1,3\n1 1,3,1 1\n";
const std::string kExampleGrid = "...\n#.#\n...\n";
const std::string kNoParse = "Prelude.read: no parse";
const std::string kNoSolution = "Line has no possible solution";
const std::string kTooFewLines =
    "Main:33:9-60: Irrefutable pattern failed for pattern (rowDefsLine : colDefsLine : _)\n";
const std::string kInvalidUtf8 =
    "<stdin>: hGetContents: invalid argument (invalid UTF-8 byte sequence)";
const std::string kCutShort =
    "<stdin>: hGetContents: invalid argument (invalid byte sequence for this encoding)";
const std::string kNoBreakSpace = "\xC2\xA0";
const std::string kIdeographicSpace = "\xE3\x80\x80";
constexpr std::size_t kHuge = 1'000'000;

struct Case {
  std::string input;
  std::string out;
  std::string err;
  int status;
};

Case gives(std::string input, std::string grid) {
  return {std::move(input), std::move(grid), "", 0};
}

// A failure is one report line on standard error, named after the program, and nothing else.
Case failsWith(std::string input, const std::string& message) {
  return {std::move(input), "", "solve: " + message + "\n", 1};
}

// The running example with the middle piece of its second line replaced by `piece`.
std::string withMiddleColumn(const std::string& piece) { return "3,1,3\n1 1," + piece + ",1 1\n"; }

void expectOutcome(const Case& c, const Outcome& outcome, const std::string& what) {
  EXPECT_EQ(outcome.out, c.out) << what;
  EXPECT_EQ(outcome.err, c.err) << what;
  EXPECT_EQ(outcome.status, c.status) << what;
}

TEST(Program, AnswersEachInputExactly) {
  std::vector<Case> cases = {
      // Each row ends with a line feed alone, whatever ends the input's lines.
      gives(kExample, kExampleGrid),
      gives("3,1,3\n1 1,3,1 1", kExampleGrid),
      // Nothing after the second line matters.
      gives(kExample + "anything, +3 ,\n", kExampleGrid),
      gives(kExample + "\xFF\xC0\x80\xED\xA0\x80\n", kExampleGrid),
      gives(kExample + "\xE3", kExampleGrid),
      gives(kExample + std::string(4 << 20, 'x'), kExampleGrid),
      // Every white-space character separates tokens alike.
      gives("3,1,3\r\n1 1,3,1 1\r\n", kExampleGrid),
      gives("3,1,3\n1\t1,3,1\t1\n", kExampleGrid),
      gives("3,1,3\n1" + kNoBreakSpace + "1,3,1" + kNoBreakSpace + "1\n", kExampleGrid),
      gives("3,1,3\n1" + kIdeographicSpace + "1,3,1" + kIdeographicSpace + "1\n", kExampleGrid),
      gives(" 3 , 1 ,3 \n 1 1 , 3,1 1 \n", kExampleGrid),
      // Empty pieces are lines without filled cells.
      gives("\n\n", "#\n"),
      gives("\r\n\r\n", "#\n"),
      gives(",\n,\n", "##\n##\n"),
      gives("3,,3\n1 1,1 1,1 1\n", "...\n###\n...\n"),
      gives("3,1,3\n1 1,3,1 1,\n", "...#\n#.##\n...#\n"),
      gives("1,1\n1,1\n", "??\n??\n"),
      // Zeros are dropped, also values that reduce to zero.
      gives("0 3 0,1,3\n1 0 1,3,1 1\n", kExampleGrid),
      gives("1 1\n1,0,1\n", ".#.\n"),
      gives(withMiddleColumn("3 4294967296"), kExampleGrid),
      gives(withMiddleColumn("3 1e32"), kExampleGrid),
      gives(withMiddleColumn("3 -0"), kExampleGrid),
      // Other ways of writing the same numbers.
      gives("0x3,(1),0o3\n1 1,3e0,(1) 1\n", kExampleGrid),
      gives("3,1e-0,3\n1E0 ((1)),3,0X1 1\n", kExampleGrid),
      gives(withMiddleColumn("00003"), kExampleGrid),
      gives(withMiddleColumn("0x03"), kExampleGrid),
      gives(withMiddleColumn("4294967299"), kExampleGrid),
      gives(withMiddleColumn("-4294967293"), kExampleGrid),
      gives(withMiddleColumn(std::string(kHuge, '0') + "3"), kExampleGrid),
      gives(withMiddleColumn(std::string(kHuge, '(') + "3" + std::string(kHuge, ')')),
            kExampleGrid),
      // Fewer than two lines, whatever the one line holds.
      failsWith("", kTooFewLines),
      failsWith("3,1,3", kTooFewLines),
      failsWith("3,1,3\n", kTooFewLines),
      failsWith("3,1,3\r\n", kTooFewLines),
      failsWith("\n", kTooFewLines),
      failsWith("+3 x,", kTooFewLines),
      failsWith("+3 x,\n", kTooFewLines),
      // Tokens that are not integers.
      failsWith(withMiddleColumn("+3"), kNoParse),
      failsWith(withMiddleColumn("3.0"), kNoParse),
      failsWith(withMiddleColumn("30e-1"), kNoParse),
      failsWith(withMiddleColumn("0.3e1"), kNoParse),
      failsWith(withMiddleColumn("-(3)"), kNoParse),
      failsWith(withMiddleColumn("--3"), kNoParse),
      failsWith(withMiddleColumn("3)"), kNoParse),
      failsWith(withMiddleColumn("0x"), kNoParse),
      failsWith(withMiddleColumn("3a"), kNoParse),
      failsWith(withMiddleColumn("\xEF\xBC\x93"), kNoParse),
      failsWith("\xEF\xBB\xBF" + kExample, kNoParse),
      failsWith("3,1,3 x\n1 1,3,1 1\n", kNoParse),
      // Lines that no completion matches.
      failsWith(withMiddleColumn("(-3)"), kNoSolution),
      failsWith("3,2147483648,3\n1 1,3,1 1\n", kNoSolution),
      failsWith("4\n1,1,1\n", kNoSolution),
      failsWith("1\n2\n", kNoSolution),
      failsWith("-1\n\n", kNoSolution),
      // Bytes of the first two lines that do not decode.
      failsWith("3,1,3\n1 1,\xFF,1 1\n", kInvalidUtf8),
      failsWith("\xC0\x80\n\n", kInvalidUtf8),
      failsWith("3,1,3\n1 1,3,1 1\xE3", kCutShort),
  };
  for (const Case& c : cases) expectOutcome(c, run(c.input), "input " + printable(c.input));
}

TEST(Program, ReportsUnderTheNameItWasStartedBy) {
  struct Case {
    std::string argv0;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"/some/dir/solve", "solve"},          {"solve", "solve"}, {"./bin/nonogram", "nonogram"},
      {"C:\\tools\\solve.exe", "solve.exe"}, {"a\\b/c", "c"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = run("3,1,3\n1 1,+3,1 1\n", {.argv0 = c.argv0});
    EXPECT_EQ(outcome.err, c.name + ": " + kNoParse + "\n") << "argv[0] " << printable(c.argv0);
    EXPECT_EQ(outcome.out, "") << "argv[0] " << printable(c.argv0);
    EXPECT_EQ(outcome.status, 1) << "argv[0] " << printable(c.argv0);
  }
}

// A user typing at a console gets the grid after the second line, without ending the input.
TEST(Program, AnswersWithoutWaitingForTheEndOfInput) {
  for (const std::string& input :
       {kExample, kExample + "1", std::string("3,1,3\r\n1 1,3,1 1\r\n")}) {
    const Outcome outcome = run(input, {.keepInputOpen = true});
    expectOutcome(gives(input, kExampleGrid), outcome, "open input " + printable(input));
  }
}

// The running example with `space` between the numbers of its first and last column.
std::string separatedBy(std::string_view space) {
  std::string input = "3,1,3\n1";
  input.append(space).append("1,3,1").append(space).append("1\n");
  return input;
}

// The locale chooses how input is decoded: C.UTF-8 reads UTF-8, C reads every byte as the
// character with its number (U+00A0, the no-break space, is white space). A locale named for
// UTF-8 that is not installed is the built-in one, C.
TEST(Program, DecodesInputAsTheLocaleSays) {
  const std::string nbspLatin1 = separatedBy("\xA0");
  const std::string nbspUtf8 = separatedBy(kNoBreakSpace);
  struct LocaleCase {
    std::string locale;
    Case c;
  };
  const std::vector<LocaleCase> cases = {
      {"C", gives(nbspLatin1, kExampleGrid)},
      {"C.UTF-8", failsWith(nbspLatin1, kInvalidUtf8)},
      {"C.UTF-8", gives(nbspUtf8, kExampleGrid)},
      {"C", failsWith(nbspUtf8, kNoParse)},
      {"C", failsWith(separatedBy("\xFF"), kNoParse)},
      {"C.UTF-8", gives(kNoBreakSpace + separatedBy(" "), kExampleGrid)},
      {"xx_XX.UTF-8", gives(nbspLatin1, kExampleGrid)},
      {"xx_XX.UTF-8", failsWith(nbspUtf8, kNoParse)},
  };
  for (const LocaleCase& lc : cases) {
    expectOutcome(lc.c, run(lc.c.input, {.environment = {"LC_ALL=" + lc.locale}}),
                  "LC_ALL=" + lc.locale + ", input " + printable(lc.c.input));
  }
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A folder made for one test and removed with everything in it afterwards.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string path = (std::filesystem::temp_directory_path() / "nonogram-test-XXXXXX").string();
    if (::mkdtemp(path.data()) != nullptr) path_ = path;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Compiles the locale en_US.CHARMAP into `folder`, for LOCPATH. localedef warns, and fails,
// about a character map that is not ASCII-compatible (EBCDIC) but makes the locale all the
// same with -c. Returns the command that made none where the system lacks the tools or the
// character map, and nothing on success.
std::optional<std::string> compileLocale(const std::filesystem::path& folder,
                                         const std::string& charmap) {
  const std::filesystem::path locale = folder / ("en_US." + charmap);
  std::string command = "localedef -c -i en_US -f " + charmap + " '";
  command += locale.string();
  command += "' >/dev/null 2>&1";
  [[maybe_unused]] const int status = std::system(command.c_str());
  if (std::filesystem::exists(locale / "LC_CTYPE")) return std::nullopt;
  return command;
}

// Windows Western (code page 1252) leaves five bytes undefined; a locale with that codeset is
// compiled for the test where the system has the tools and the character map.
TEST(Program, DecodesInputInCodePage1252) {
  const TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty()) << "mkdtemp: " << std::strerror(errno);
  if (const auto command = compileLocale(folder.path(), "CP1252")) {
    GTEST_SKIP() << "no CP1252 locale: `" << *command << "` made none";
  }
  std::string locpath = "LOCPATH=";
  locpath += folder.path().string();
  const std::vector<Case> cases = {
      failsWith("3,1,3\x81\n1 1,3,1 1\n",
                "<stdin>: hGetContents: invalid argument (invalid code page byte sequence)"),
      failsWith("3,1,3\n1 1,3,1 1\x9D",
                "<stdin>: hGetContents: invalid argument (invalid code page byte sequence)"),
      gives(kExample + "\x81\n", kExampleGrid),
      gives(separatedBy("\xA0"), kExampleGrid),
      failsWith(withMiddleColumn("3\x80"), kNoParse),
  };
  for (const Case& c : cases) {
    expectOutcome(c, run(c.input, {.environment = {"LC_ALL=en_US.CP1252", locpath}}),
                  "CP1252 input " + printable(c.input));
  }
}

// The EBCDIC code pages move every ASCII character elsewhere, the line feed to 0x25: under a
// locale with such a codeset, input is decoded and the grid encoded by the code page's table.
TEST(Program, DecodesAndEncodesEbcdicLocales) {
  const TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty()) << "mkdtemp: " << std::strerror(errno);
  struct CodePage {
    std::string charmap;
    char noBreakSpace;
    char empty;  // '#'
  };
  const std::vector<CodePage> codePages = {
      {"IBM037", '\x41', '\x7B'},
      {"IBM500", '\x41', '\x7B'},
      {"IBM1026", '\x41', '\xEC'},
      {"IBM875", '\x74', '\x7B'},
  };
  std::string locpath = "LOCPATH=";
  locpath += folder.path().string();
  int tested = 0;
  for (const CodePage& cp : codePages) {
    if (const auto command = compileLocale(folder.path(), cp.charmap)) {
      std::printf("[ SKIPPED  ] no %s locale: `%s` made none\n", cp.charmap.c_str(),
                  command->c_str());
      continue;
    }
    ++tested;
    // 3,1,3 LF 1 1,3,1 1 LF with `space` for the blanks and `lineEnd` for the line ends.
    const auto example = [](std::string_view space, std::string_view lineEnd) {
      std::string bytes = "\xF3\x6B\xF1\x6B\xF3";
      bytes.append(lineEnd).append("\xF1").append(space).append("\xF1\x6B\xF3\x6B\xF1");
      bytes.append(space).append("\xF1").append(lineEnd);
      return bytes;
    };
    std::string grid = "\x4B\x4B\x4B\x25?\x4B?\x25\x4B\x4B\x4B\x25";
    std::replace(grid.begin(), grid.end(), '?', cp.empty);
    const std::vector<Case> cases = {
        gives(example("\x40", "\x25"), grid),
        gives(example("\x40", "\x0D\x25"), grid),
        gives(example(std::string(1, cp.noBreakSpace), "\x25"), grid),
        gives(example("\x40", "\x25") + "\x4E\x15\x25", grid),
        // 0x15 is NEL (U+0085), no line end; the ASCII line feed is another control character.
        failsWith(example("\x40", "\x15"), kTooFewLines),
        failsWith(kExample, kTooFewLines),
    };
    const std::string locale = "LC_ALL=en_US." + cp.charmap;
    for (const Case& c : cases) {
      expectOutcome(c, run(c.input, {.environment = {locale, locpath}}),
                    locale + ", input " + printable(c.input));
    }
  }
  if (tested == 0) GTEST_SKIP() << "no EBCDIC locale could be made";
}

// The clues of a rows x cols picture of random noise, the same for the same seed.
std::string noisePuzzle(int rows, int cols, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<bool> black(static_cast<std::size_t>(rows) * cols);
  for (std::size_t i = 0; i < black.size(); ++i) black[i] = (random() & 1) != 0;
  std::string text;
  const auto appendClues = [&](int lines, int length, auto isBlack) {
    for (int line = 0; line < lines; ++line) {
      if (line > 0) text += ',';
      int run = 0;
      bool first = true;
      for (int i = 0; i <= length; ++i) {
        if (i < length && isBlack(line, i)) {
          ++run;
          continue;
        }
        if (run == 0) continue;
        if (!first) text += ' ';
        text += std::to_string(run);
        first = false;
        run = 0;
      }
    }
    text += '\n';
  };
  appendClues(rows, cols,
              [&](int r, int c) { return black[static_cast<std::size_t>(r) * cols + c]; });
  appendClues(cols, rows,
              [&](int c, int r) { return black[static_cast<std::size_t>(r) * cols + c]; });
  return text;
}

// A puzzle of `size` rows and columns without Black cells, and its grid: a big output at once.
std::string blankPuzzle(int size) {
  const std::string commas(static_cast<std::size_t>(size - 1), ',');
  return commas + "\n" + commas + "\n";
}
std::string blankGrid(int size) {
  std::string row(static_cast<std::size_t>(size), '#');
  row += '\n';
  std::string grid;
  for (int i = 0; i < size; ++i) grid += row;
  return grid;
}

// Ctrl+C ends the run with status 252 and no report, whether the program waits for input,
// solves or waits to write: a solve that would take seconds stops at once.
TEST(Program, InterruptEndsTheRunSilently) {
  struct InterruptCase {
    std::string what;
    std::string input;
    Options options;
    std::string output;  // what the program may have written before, as a prefix of it
  };
  const std::vector<InterruptCase> cases = {
      {"waiting for the first line",
       "",
       {.keepInputOpen = true, .interruptAfterMs = 100 * kSlowdown},
       ""},
      {"waiting for the second line",
       "3,1,3\n",
       {.keepInputOpen = true, .interruptAfterMs = 100 * kSlowdown},
       ""},
      {"waiting inside the second line",
       "3,1,3\n1 1,3",
       {.keepInputOpen = true, .interruptAfterMs = 100 * kSlowdown},
       ""},
      // Ten rows of 200,000 cells: seconds of work inside single line solves.
      {"solving", noisePuzzle(10, 200000, 7), {.interruptAfterMs = 300 * kSlowdown}, ""},
      {"writing to a full pipe",
       blankPuzzle(3001),
       {.interruptAfterMs = 200 * kSlowdown, .outputWanted = 1, .keepOutputOpen = true},
       blankGrid(3001)},
  };
  for (const InterruptCase& c : cases) {
    const Outcome outcome = run(c.input, c.options);
    EXPECT_TRUE(outcome.runningWhenInterrupted) << c.what;
    EXPECT_EQ(outcome.status, 252) << c.what;
    EXPECT_EQ(outcome.err, "") << c.what;
    EXPECT_TRUE(c.output.starts_with(outcome.out)) << c.what << ": " << printable(outcome.out);
    // Generous against a busy machine, well short of the seconds that the solve would take.
    EXPECT_LT(outcome.msAfterInterrupt, 1000 * kSlowdown) << c.what;
  }
}

// A reader that stops early takes what it wanted: no report, status 0.
TEST(Program, ReaderLeavingEarlyEndsTheRunQuietly) {
  const Outcome outcome = run(blankPuzzle(3001), {.outputWanted = 10});
  EXPECT_GE(outcome.out.size(), 10U);
  EXPECT_TRUE(blankGrid(3001).starts_with(outcome.out)) << printable(outcome.out);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
}

// The system's errors on the standard streams are reported with their kind and description,
// also when the whole grid goes out with the final flush.
TEST(Program, ReportsSystemErrorsOfTheStreams) {
  const auto ioFailure = [](const std::string& streamAndOperation, const std::string& kind,
                            int error) {
    std::string message = streamAndOperation;
    message += ": ";
    message += kind;
    message += " (";
    message += std::strerror(error);
    message += ")";
    return message;
  };
  struct StreamCase {
    std::vector<Redirect> redirects = {};
    Case c;
  };
  const std::vector<StreamCase> cases = {
      {{{STDOUT_FILENO, "/dev/full"}},
       failsWith(kExample, ioFailure("<stdout>: commitBuffer", "resource exhausted", ENOSPC))},
      {{{STDIN_FILENO, "/"}},
       failsWith("", ioFailure("<stdin>: hGetContents", "inappropriate type", EISDIR))},
      {{{STDIN_FILENO, nullptr}},
       failsWith("", ioFailure("<stdin>: hGetContents", "invalid argument", EBADF))},
      {{{STDOUT_FILENO, nullptr}},
       failsWith(kExample, ioFailure("<stdout>: commitBuffer", "invalid argument", EBADF))},
      {{{STDIN_FILENO, nullptr}, {STDOUT_FILENO, nullptr}},
       failsWith("", ioFailure("<stdin>: hGetContents", "invalid argument", EBADF))},
      // The same without an error.
      {{{STDIN_FILENO, "/dev/null"}}, failsWith("", kTooFewLines)},
      {{{STDOUT_FILENO, "/dev/null"}}, gives(kExample, "")},
  };
  for (const StreamCase& sc : cases) {
    std::string what = "input " + printable(sc.c.input);
    for (const Redirect& redirect : sc.redirects) {
      what += ", fd " + std::to_string(redirect.fd) + " ";
      what += redirect.path == nullptr ? "closed" : redirect.path;
    }
    expectOutcome(sc.c, run(sc.c.input, {.redirects = sc.redirects}), what);
  }
}

// A write past the file size limit fails with EFBIG instead of ending the process by SIGXFSZ;
// what went out before stays in the file.
TEST(Program, ReportsAWriteBeyondTheFileSizeLimit) {
#ifndef __linux__
  GTEST_SKIP() << "no file size limit for another process on this system";
#else
  const TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty()) << "mkdtemp: " << std::strerror(errno);
  const std::string path = (folder.path() / "grid").string();
  std::ofstream(path).close();
  constexpr unsigned long kLimit = 1024;
  const Outcome outcome = run(
      blankPuzzle(100), {.redirects = {{STDOUT_FILENO, path.c_str()}}, .fileSizeLimit = kLimit});
  EXPECT_EQ(outcome.err, "solve: <stdout>: commitBuffer: resource exhausted (" +
                             std::string(std::strerror(EFBIG)) + ")\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(readFile(path), blankGrid(100).substr(0, kLimit));
#endif
}

// Everything that `fd` gives until its end, waiting for it.
std::string readToEnd(int fd) {
  std::string text;
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, kSilenceLimitMs) == 0) {
      ADD_FAILURE() << "no end of output after " << kSilenceLimitMs << " ms";
      return text;
    }
    char buffer[1 << 16];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      return text;
    }
  }
}

// The exit status of the child `pid`, 128 + the signal number when a signal ended it.
int awaitStatus(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A parent that blocks SIGINT while it starts the program may send it at once: handling the
// interrupt is the program's first work, and the run ends with 252 and nothing written, every
// time.
TEST(Program, InterruptAtTheVeryStartEndsTheRunSilently) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::optional<spawning::Child> child = spawning::spawnProgram(
        NONOGRAM_EXE, "solve", {"LC_ALL=C.UTF-8"}, {}, /*interruptBlocked=*/true);
    ASSERT_TRUE(child);
    ::kill(child->pid, SIGINT);
    [[maybe_unused]] const ssize_t put = ::write(child->in, kExample.data(), kExample.size());
    closeFd(child->in);
    const std::string out = readToEnd(child->out);
    const std::string err = readToEnd(child->err);
    closeFd(child->out);
    closeFd(child->err);
    EXPECT_EQ(awaitStatus(child->pid), 252) << "attempt " << attempt;
    EXPECT_EQ(out, "") << "attempt " << attempt;
    EXPECT_EQ(err, "") << "attempt " << attempt;
  }
}

// Rows rendered but not yet written when the user interrupts still reach a reader that keeps
// reading: the program waits to write its first block into a full pipe and is stopped there;
// the pipe is drained, SIGINT sent and the program continued. It writes the rest of its block
// into the room that the reader made, and ends with 252 after whole rows.
TEST(Program, InterruptWritesTheRenderedRowsThatTheReaderTakes) {
#ifndef F_GETPIPE_SZ
  GTEST_SKIP() << "no pipe size query on this system";
#else
  constexpr int kSize = 3001;  // rows of 3002 bytes, which no pipe size is a multiple of
  const std::string grid = blankGrid(kSize);
  std::optional<spawning::Child> child =
      spawning::spawnProgram(NONOGRAM_EXE, "solve", {"LC_ALL=C.UTF-8"});
  ASSERT_TRUE(child);
  const std::string input = blankPuzzle(kSize);
  ::fcntl(child->in, F_SETFL, ::fcntl(child->in, F_GETFL) & ~O_NONBLOCK);
  const ssize_t put = ::write(child->in, input.data(), input.size());
  EXPECT_EQ(put, static_cast<ssize_t>(input.size()));
  closeFd(child->in);
  // The pipe full: the program is blocked writing.
  const int capacity = ::fcntl(child->out, F_GETPIPE_SZ);
  int held = 0;
  for (int waited = 0; waited < kSilenceLimitMs && held < capacity; waited += 10) {
    ::usleep(10'000);
    ::ioctl(child->out, FIONREAD, &held);
  }
  ASSERT_EQ(held, capacity) << "the program never filled its output pipe";
  ::usleep(100'000);
  ::kill(child->pid, SIGSTOP);
  siginfo_t info{};
  ::waitid(P_PID, static_cast<id_t>(child->pid), &info, WSTOPPED | WNOWAIT);
  ::fcntl(child->out, F_SETFL, ::fcntl(child->out, F_GETFL) | O_NONBLOCK);
  std::string out;
  char buffer[1 << 16];
  for (ssize_t got; (got = ::read(child->out, buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<std::size_t>(got));
  }
  const std::size_t beforeInterrupt = out.size();
  ::kill(child->pid, SIGINT);
  ::kill(child->pid, SIGCONT);
  out += readToEnd(child->out);
  const std::string err = readToEnd(child->err);
  closeFd(child->out);
  closeFd(child->err);
  EXPECT_EQ(awaitStatus(child->pid), 252);
  EXPECT_EQ(err, "");
  EXPECT_GT(out.size(), beforeInterrupt);
  EXPECT_EQ(out.size() % (kSize + 1), 0U) << out.size() << " bytes: not whole rows";
  EXPECT_TRUE(grid.starts_with(out));
#endif
}

// Where standard input is a file, the program leaves it just after the second line, for the
// next reader of the same input, also when it fails; a pipe keeps nothing back.
TEST(Program, LeavesTheRestOfAFileToTheNextReader) {
  const TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty()) << "mkdtemp: " << std::strerror(errno);
  std::filesystem::create_symlink(NONOGRAM_EXE, folder.path() / "solve");
  struct GiveBackCase {
    std::string input;
    std::string out;  // the program's, then that of `cat` after it
    std::string err;
    int status;
    bool piped = false;
  };
  const std::string rest = "rest, +3 \xFF\n\n" + std::string(100'000, 'x') + "\n";
  const std::string longSecondLine = withMiddleColumn(std::string(100'000, '0') + "3");
  const std::vector<GiveBackCase> cases = {
      {kExample + rest, kExampleGrid + rest, "", 0},
      {kExample, kExampleGrid, "", 0},
      {"3,1,3\r\n1 1,3,1 1\r\n\r\nrest\r\n", kExampleGrid + "\r\nrest\r\n", "", 0},
      {separatedBy(kNoBreakSpace) + kIdeographicSpace + rest,
       kExampleGrid + kIdeographicSpace + rest, "", 0},
      {longSecondLine + rest, kExampleGrid + rest, "", 0},
      {withMiddleColumn("+3") + rest, rest, "solve: " + kNoParse + "\n", 1},
      {kExample + "rest\n", kExampleGrid, "", 0, true},
  };
  const std::filesystem::path in = folder.path() / "in";
  for (const GiveBackCase& c : cases) {
    std::ofstream(in, std::ios::binary) << c.input;
    const std::string run = "{ LC_ALL=C.UTF-8 ./solve; echo $? >status; cat; }";
    const std::string command = "cd '" + folder.path().string() + "' && " +
                                (c.piped ? "cat in | " + run : run + " <in") + " >out 2>err";
    const int shell = std::system(command.c_str());
    const std::string what = (c.piped ? "piped" : "from a file") + std::string(", input ") +
                             printable(c.input.substr(0, 100));
    EXPECT_EQ(shell, 0) << what;
    EXPECT_EQ(readFile(folder.path() / "out"), c.out) << what;
    EXPECT_EQ(readFile(folder.path() / "err"), c.err) << what;
    EXPECT_EQ(readFile(folder.path() / "status"), std::to_string(c.status) + "\n") << what;
  }
}

// Every NAME.txt of the puzzle folder gives exactly NAME.out.
TEST(Program, SolvesThePuzzleCollection) {
  const std::filesystem::path folder = NONOGRAM_PUZZLES_DIR;
  if (!std::filesystem::is_directory(folder)) {
    GTEST_SKIP() << "no puzzle folder at " << folder << " (set NONOGRAM_PUZZLES_DIR)";
  }
  std::vector<std::filesystem::path> puzzles;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".txt") puzzles.push_back(entry.path());
  }
  std::sort(puzzles.begin(), puzzles.end());
  ASSERT_FALSE(puzzles.empty()) << "no puzzles in " << folder;
  std::vector<std::string> mismatches;
  for (const auto& puzzle : puzzles) {
    auto expected = puzzle;
    expected.replace_extension(".out");
    const Outcome outcome = run(readFile(puzzle));
    if (!std::filesystem::exists(expected) || outcome.out != readFile(expected) ||
        !outcome.err.empty() || outcome.status != 0) {
      mismatches.push_back(puzzle.stem().string() + " (status " + std::to_string(outcome.status) +
                           ", stderr " + printable(outcome.err) + ")");
    }
  }
  for (const std::string& name : mismatches) ADD_FAILURE() << "mismatch: " << name;
}

// Standard input that is a file, whose size the program sizes its memory by, gives exactly what
// the same bytes give through a pipe: lines as dense in values as text can be, lines of few
// values in much text, a file longer than its two lines, failures, and the puzzle collection.
TEST(Program, AnswersAFileAsItAnswersAPipe) {
  const TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty()) << "mkdtemp: " << std::strerror(errno);
  const std::filesystem::path in = folder.path() / "in";
  // `count` times `piece`.
  const auto repeated = [](std::string_view piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
  };
  const std::size_t n = 100'000;
  // One row of n lone cells and n - 1 gaps, its columns alternately 1 and empty.
  const std::string lonePieces = repeated("1,,", n - 1) + "1";
  std::vector<std::string> inputs = {
      kExample,
      "3,1,3\n1 1,3,1 1",
      kExample + repeated("1 ", 1 << 20) + "\n",
      repeated("1 ", n - 1) + "1\n" + lonePieces + "\n",
      repeated("1 ", n - 1) + "1\n" + lonePieces,
      lonePieces + "\n" + repeated("1 ", n - 1) + "1\n",
      repeated(" ", 1 << 20) + "3,1,3\n" + repeated("\t", 1 << 20) + "1 1,3,1 1\n",
      repeated("0 ", n) + "3,1,3\n1 1,3,1 " + repeated("0 ", n) + "1\n",
      repeated("1 ", n) + "\n1\n",
      repeated("1 ", n) + "x\n1\n",
      "3,1,3\n",
  };
  // The puzzles larger than the reader's first buffer, and every 20th of the others: the
  // collection itself is solved by SolvesThePuzzleCollection.
  const std::filesystem::path folderOfPuzzles = NONOGRAM_PUZZLES_DIR;
  if (std::filesystem::is_directory(folderOfPuzzles)) {
    std::vector<std::filesystem::path> puzzles;
    for (const auto& entry : std::filesystem::directory_iterator(folderOfPuzzles)) {
      if (entry.path().extension() == ".txt") puzzles.push_back(entry.path());
    }
    std::sort(puzzles.begin(), puzzles.end());
    for (std::size_t i = 0; i < puzzles.size(); ++i) {
      std::string text = readFile(puzzles[i]);
      if (text.size() > 4096 || i % 20 == 0) inputs.push_back(std::move(text));
    }
  } else {
    std::printf("no puzzle folder at %s: the collection is left out\n",
                folderOfPuzzles.string().c_str());
  }
  for (const std::string& input : inputs) {
    std::ofstream(in, std::ios::binary) << input;
    const std::string path = in.string();
    const Outcome fromFile = run("", {.redirects = {{STDIN_FILENO, path.c_str()}}});
    const Outcome piped = run(input);
    const std::string what = "input " + printable(input.substr(0, 100));
    EXPECT_EQ(fromFile.out, piped.out) << what;
    EXPECT_EQ(fromFile.err, piped.err) << what;
    EXPECT_EQ(fromFile.status, piped.status) << what;
  }
}

}  // namespace
