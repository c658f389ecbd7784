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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/Printable.h"

extern char** environ;

namespace {

using testtext::printable;

// How long the program may stay silent before it counts as hung.
constexpr int kSilenceLimitMs = 10'000;
// The status recorded for a run that had to be stopped.
constexpr int kStopped = -1;

// What one run of the program gave.
struct Outcome {
  std::string out;
  std::string err;
  int status = 0;  // the exit status; 128 + the signal number when a signal ended the run
};

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Runs the program started as `argv0` with `input` on standard input, reading standard output
// and standard error while writing so that no pipe fills up. Standard input is closed once
// `input` is written, or, with `keepInputOpen`, only after the program has ended: then the
// program must finish on what it has got without seeing the end of its input.
Outcome run(std::string_view input, const std::string& argv0 = "/some/dir/solve",
            bool keepInputOpen = false) {
  // A program that stops reading early closes the pipe; the write then fails instead of
  // killing the test. The program itself starts with the default action.
  ::signal(SIGPIPE, SIG_IGN);

  std::array<int, 2> in{-1, -1};
  std::array<int, 2> out{-1, -1};
  std::array<int, 2> err{-1, -1};
  Outcome outcome;
  if (::pipe2(in.data(), O_CLOEXEC) != 0 || ::pipe2(out.data(), O_CLOEXEC) != 0 ||
      ::pipe2(err.data(), O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2: " << std::strerror(errno);
    return outcome;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  std::string name = argv0;
  char* argv[] = {name.data(), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, NONOGRAM_EXE, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  closeFd(in[0]);
  closeFd(out[1]);
  closeFd(err[1]);
  if (spawned != 0) {
    ADD_FAILURE() << "posix_spawn " << NONOGRAM_EXE << ": " << std::strerror(spawned);
    closeFd(in[1]);
    closeFd(out[0]);
    closeFd(err[0]);
    return outcome;
  }
  ::fcntl(in[1], F_SETFL, ::fcntl(in[1], F_GETFL) | O_NONBLOCK);

  std::string_view pending = input;
  if (pending.empty() && !keepInputOpen) closeFd(in[1]);
  bool stopped = false;
  while (out[0] >= 0 || err[0] >= 0) {
    std::array<pollfd, 3> fds = {
        {{pending.empty() ? -1 : in[1], POLLOUT, 0}, {out[0], POLLIN, 0}, {err[0], POLLIN, 0}}};
    const int ready = ::poll(fds.data(), fds.size(), kSilenceLimitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      ::kill(pid, SIGKILL);
      stopped = true;
      break;
    }
    if (fds[0].revents != 0) {
      const ssize_t put = ::write(in[1], pending.data(), pending.size());
      if (put > 0) {
        pending.remove_prefix(static_cast<std::size_t>(put));
      } else if (errno != EAGAIN && errno != EINTR) {
        pending = {};  // the program has stopped reading
      }
      if (pending.empty() && !keepInputOpen) closeFd(in[1]);
    }
    const std::array<std::pair<int*, std::string*>, 2> readers = {
        {{&out[0], &outcome.out}, {&err[0], &outcome.err}}};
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
  }
  closeFd(in[1]);
  closeFd(out[0]);
  closeFd(err[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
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
    const Outcome outcome = run("3,1,3\n1 1,+3,1 1\n", c.argv0);
    EXPECT_EQ(outcome.err, c.name + ": " + kNoParse + "\n") << "argv[0] " << printable(c.argv0);
    EXPECT_EQ(outcome.out, "") << "argv[0] " << printable(c.argv0);
    EXPECT_EQ(outcome.status, 1) << "argv[0] " << printable(c.argv0);
  }
}

// A user typing at a console gets the grid after the second line, without ending the input.
TEST(Program, AnswersWithoutWaitingForTheEndOfInput) {
  for (const std::string& input :
       {kExample, kExample + "1", std::string("3,1,3\r\n1 1,3,1 1\r\n")}) {
    const Outcome outcome = run(input, "/some/dir/solve", /*keepInputOpen=*/true);
    expectOutcome(gives(input, kExampleGrid), outcome, "open input " + printable(input));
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
