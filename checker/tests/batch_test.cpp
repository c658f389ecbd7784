// The batch: reading files, naming the puzzles of a set, and many files on several threads
// against the same files checked one by one.
#include "checker/Batch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using checker::Outcome;

// A folder of its own for each test, removed at the end.
struct Scratch {
  std::filesystem::path path;
  explicit Scratch(const std::string& name)
      : path(std::filesystem::temp_directory_path() /
             ("nonogram-batch-" + name + "-" + std::to_string(std::random_device{}()))) {
    std::filesystem::create_directories(path);
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::string write(const std::string& name, const std::string& bytes) const {
    std::string file = (path / name).string();
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
};

TEST(CheckerBatch, ReadFileGivesEveryByte) {
  const Scratch scratch("read");
  std::mt19937 random(7);
  // Around the chunk of 65,536 bytes read past a file's size.
  for (const std::size_t size : {0U, 1U, 65535U, 65536U, 65537U, 300001U}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    EXPECT_EQ(checker::readFile(scratch.write("bytes", bytes)), bytes);
  }
  const struct {
    std::string file;
    const char* error;
  } failures[] = {
      {scratch.path.string(), "is a directory"},
      {(scratch.path / "missing").string(), "cannot open: No such file or directory"},
  };
  for (const auto& c : failures) {
    SCOPED_TRACE(c.file);
    try {
      checker::readFile(c.file);
      ADD_FAILURE() << "read";
    } catch (const checker::FormatError& failure) {
      EXPECT_STREQ(failure.what(), c.error);
    }
  }
}

// A file past the limit is refused, whether its size is known (a file) or found by reading
// (an endless device); one at the limit is read whole.
TEST(CheckerBatch, ReadFileStopsAtItsLimit) {
  const Scratch scratch("limit");
  const std::string bytes(100000, '7');
  EXPECT_EQ(checker::readFile(scratch.write("at", bytes), bytes.size()), bytes);
  const struct {
    std::string file;
    std::size_t maxBytes;
  } cases[] = {
      {scratch.write("past", bytes), bytes.size() - 1},
#ifndef _WIN32
      {"/dev/zero", 200000},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    try {
      checker::readFile(c.file, c.maxBytes);
      ADD_FAILURE() << "read";
    } catch (const checker::FormatError& failure) {
      EXPECT_EQ(failure.what(), "the file is larger than " + std::to_string(c.maxBytes) + " bytes");
    }
  }
}

TEST(CheckerBatch, PuzzlesOfASetNamedByTheirNumber) {
  const struct {
    const char* label;
    const char* file;
  } cases[] = {{"", "set.txt"}, {"#7", "set.txt#7"}, {"#1000", "set.txt#1000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    checker::Entry entry;
    entry.label = c.label;
    entry.puzzle = checker::readConsole("1\n1\n");
    const Outcome outcome = checker::checkEntry("set.txt", std::move(entry), std::chrono::hours(1));
    EXPECT_EQ(outcome.file, c.file);
    EXPECT_EQ(outcome.result.verdict, checker::Verdict::Line);
    EXPECT_EQ(outcome.error, "");
  }
  checker::Entry broken;
  broken.label = "#3";
  broken.error = "line 4: \"x\" is not a number";
  const Outcome outcome = checker::checkEntry("set.txt", std::move(broken), std::chrono::hours(1));
  EXPECT_EQ(outcome.file, "set.txt#3");
  EXPECT_EQ(outcome.error, "line 4: \"x\" is not a number");
  EXPECT_FALSE(outcome.puzzle);
  EXPECT_FALSE(outcome.outOfMemory);
}

// A random puzzle in the console format, from a grid of `rows` x `cols` cells.
std::string randomPuzzle(std::mt19937& random, int rows, int cols) {
  std::vector<std::vector<bool>> grid(rows, std::vector<bool>(cols));
  for (auto& row : grid) {
    for (int c = 0; c < cols; ++c) row[c] = random() % 2 == 0;
  }
  const auto clue = [](const std::vector<bool>& line) {
    std::string text;
    int run = 0;
    for (std::size_t i = 0; i <= line.size(); ++i) {
      if (i < line.size() && line[i]) {
        ++run;
      } else if (run != 0) {
        text += (text.empty() ? "" : " ") + std::to_string(run);
        run = 0;
      }
    }
    return text.empty() ? std::string("0") : text;
  };
  std::string text;
  for (int r = 0; r < rows; ++r) text += (r == 0 ? "" : ",") + clue(grid[r]);
  text += "\n";
  for (int c = 0; c < cols; ++c) {
    std::vector<bool> column(rows);
    for (int r = 0; r < rows; ++r) column[r] = grid[r][c];
    text += (c == 0 ? "" : ",") + clue(column);
  }
  // Now and then a clue too long for its line: a contradiction.
  if (random() % 8 == 0) text += " 9";
  return text + "\n";
}

// Every file, checked on several threads, gives what it gives checked alone, in the order of
// the files; progress counts up to the number of puzzles.
TEST(CheckerBatch, ManyFilesOnThreadsAsOneByOne) {
  const Scratch scratch("many");
  std::mt19937 random(11);
  std::vector<std::string> files;
  for (int i = 0; i < 60; ++i) {
    files.push_back(scratch.write("p" + std::to_string(i) + ".txt",
                                  randomPuzzle(random, 1 + static_cast<int>(random() % 6),
                                               1 + static_cast<int>(random() % 6))));
    if (i % 17 == 3) files.push_back((scratch.path / "missing.txt").string());
    if (i % 23 == 5) files.push_back(scratch.path.string());
  }
  std::vector<Outcome> alone;
  for (const std::string& file : files) {
    std::string text;
    try {
      text = checker::readFile(file);
    } catch (const checker::FormatError& failure) {
      Outcome outcome;
      outcome.file = file;
      outcome.error = failure.what();
      alone.push_back(std::move(outcome));
      continue;
    }
    for (Outcome& outcome : checker::checkText(file, text, std::chrono::hours(1))) {
      alone.push_back(std::move(outcome));
    }
  }
  for (const unsigned threads : {1U, 3U, 8U}) {
    SCOPED_TRACE(threads);
    checker::BatchSettings settings;
    settings.threads = threads;
    std::vector<Outcome> together;
    std::size_t lastFinished = 0;
    std::size_t lastKnown = 0;
    const bool stopped = checker::checkFiles(
        files, settings,
        [&](std::size_t index, Outcome&& outcome) {
          EXPECT_EQ(index, together.size());
          together.push_back(std::move(outcome));
        },
        [&](std::size_t finished, std::size_t known) {
          EXPECT_GE(finished, lastFinished);
          EXPECT_LE(finished, known);
          lastFinished = finished;
          lastKnown = known;
        });
    EXPECT_FALSE(stopped);
    EXPECT_EQ(lastFinished, alone.size());
    EXPECT_EQ(lastKnown, alone.size());
    ASSERT_EQ(together.size(), alone.size());
    for (std::size_t i = 0; i < alone.size(); ++i) {
      SCOPED_TRACE(alone[i].file);
      EXPECT_EQ(together[i].file, alone[i].file);
      EXPECT_EQ(together[i].error, alone[i].error);
      EXPECT_EQ(together[i].result.verdict, alone[i].result.verdict);
      EXPECT_EQ(together[i].result.solutions, alone[i].result.solutions);
      EXPECT_EQ(together[i].result.failedLine, alone[i].result.failedLine);
    }
  }
}

// Once a stop is asked for, no puzzle is started and none reported.
TEST(CheckerBatch, StopRequested) {
  checker::stopRequested = true;
  std::size_t reports = 0;
  const bool stopped = checker::checkFiles({"a.txt", "b.txt"}, checker::BatchSettings{},
                                           [&](std::size_t, Outcome&&) { ++reports; });
  checker::stopRequested = false;
  EXPECT_TRUE(stopped);
  EXPECT_EQ(reports, 0U);
}

// The thread clock never goes back, and where the system tells a thread's processor time, it
// shows at least that time and runs ahead of it by less than the millisecond between its
// readings of the system's count.
TEST(CheckerBatch, ThreadClockFollowsTheThreadsProcessorTime) {
  using checker::ThreadClock;
  static_assert(std::is_same_v<ThreadClock::duration::period, ThreadClock::period>);
  static_assert(std::is_same_v<ThreadClock::time_point::clock, ThreadClock>);
  static_assert(ThreadClock::is_steady);
#if defined(CLOCK_THREAD_CPUTIME_ID) && !defined(_WIN32)
  const auto system = [] {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::nanoseconds(static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 +
                                    now.tv_nsec);
  };
#endif
  auto last = ThreadClock::now();
  volatile std::uint64_t sink = 0;
  for (int i = 0; i < 200000; ++i) {
    sink = sink + static_cast<std::uint64_t>(i);
#if defined(CLOCK_THREAD_CPUTIME_ID) && !defined(_WIN32)
    const auto before = system();
    const auto now = ThreadClock::now();
    const auto after = system();
    ASSERT_GE(now.time_since_epoch(), before);
    ASSERT_LT(now.time_since_epoch(), after + std::chrono::milliseconds(1));
#else
    const auto now = ThreadClock::now();
#endif
    ASSERT_LE(last, now);
    last = now;
  }
}

// Files of several puzzles: each puzzle its own report, FILE#N, in the order of the files and
// then of the puzzles, a puzzle that cannot be read among them and a file of none.
TEST(CheckerBatch, SetsReportedInOrder) {
  std::vector<std::string> files;
  std::vector<std::string> expected;
  for (int f = 0; f < 30; ++f) {
    files.push_back("set" + std::to_string(f));
    const int count = f % 7;
    if (count == 0) expected.push_back(files.back() + ": the file holds no puzzle");
    for (int e = 1; e <= count; ++e) {
      expected.push_back(files.back() + "#" + std::to_string(e) +
                         (e == 3 ? ": bad" : ": " + std::to_string(e % 2 == 0 ? 2 : 1)));
    }
  }
  checker::BatchSettings settings;
  // Puzzle N of a set: one row of one cell (N odd) or of two (N even), the third unreadable;
  // set F holds F % 7 puzzles.
  settings.reader = [](const std::string& file) {
    std::vector<checker::Entry> entries;
    const int count = std::stoi(file.substr(3)) % 7;
    for (int e = 1; e <= count; ++e) {
      checker::Entry entry;
      entry.label = "#" + std::to_string(e);
      if (e == 3) {
        entry.error = "bad";
      } else {
        entry.puzzle = checker::readConsole(e % 2 == 0 ? "1\n1,0\n" : "1\n1\n");
      }
      entries.push_back(std::move(entry));
    }
    return entries;
  };
  for (const unsigned threads : {1U, 4U}) {
    SCOPED_TRACE(threads);
    settings.threads = threads;
    std::vector<std::string> reports;
    checker::checkFiles(files, settings, [&](std::size_t, Outcome&& outcome) {
      reports.push_back(
          outcome.file + ": " +
          (outcome.puzzle ? std::to_string(outcome.puzzle->cols.size()) : outcome.error));
    });
    EXPECT_EQ(reports, expected);
  }
}

// Files are read only so far ahead of the reports: outcomes waiting for the ones before them
// stay few, however many files there are.
TEST(CheckerBatch, FilesReadShortlyBeforeTheirReports) {
  constexpr int kFiles = 5000;
  std::vector<std::string> files;
  files.reserve(kFiles);
  for (int f = 0; f < kFiles; ++f) files.push_back(std::to_string(f));
  std::atomic<std::size_t> reported{0};
  std::atomic<std::size_t> furthestAhead{0};
  checker::BatchSettings settings;
  settings.threads = 3;
  settings.reader = [&](const std::string& file) {
    const std::size_t ahead = std::stoul(file) - std::min(std::stoul(file), reported.load());
    std::size_t furthest = furthestAhead.load();
    while (ahead > furthest && !furthestAhead.compare_exchange_weak(furthest, ahead)) {
    }
    std::vector<checker::Entry> entries(1);
    entries[0].puzzle = checker::readConsole("1\n1\n");
    return entries;
  };
  checker::checkFiles(files, settings, [&](std::size_t, Outcome&&) { ++reported; });
  EXPECT_EQ(reported.load(), files.size());
  // 256 waiting outcomes, twice (those taken to report count until reported), and a file being
  // read on each thread.
  EXPECT_LE(furthestAhead.load(), 2 * 256 + 3U);
}

}  // namespace
