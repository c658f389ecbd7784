// The built program run as a process on real bytes: standard output, standard error and exit
// status compared exactly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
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
// character with its number (U+00A0, the no-break space, is white space).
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
  };
  for (const LocaleCase& lc : cases) {
    expectOutcome(lc.c, run(lc.c.input, {.environment = {"LC_ALL=" + lc.locale}}),
                  "LC_ALL=" + lc.locale + ", input " + printable(lc.c.input));
  }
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

// Windows Western (code page 1252) leaves five bytes undefined; a locale with that codeset is
// compiled for the test where the system has the tools and the character map.
TEST(Program, DecodesInputInCodePage1252) {
  const TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty()) << "mkdtemp: " << std::strerror(errno);
  const std::filesystem::path locale = folder.path() / "en_US.CP1252";
  std::string command = "localedef -i en_US -f CP1252 '";
  command += locale.string();
  command += "' >/dev/null 2>&1";
  [[maybe_unused]] const int status = std::system(command.c_str());
  if (!std::filesystem::exists(locale / "LC_CTYPE")) {
    GTEST_SKIP() << "no CP1252 locale: `" << command << "` made none";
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
      {"solving", noisePuzzle(4000, 4000, 7), {.interruptAfterMs = 300 * kSlowdown}, ""},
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

std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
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

}  // namespace
