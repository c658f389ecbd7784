// nonogram-check: verdicts on puzzle files for their authors, one file or a whole collection.
#include <CLI/CLI.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <thread>

#include "checker/Batch.h"
#include "checker/Formats.h"
#include "checker/Report.h"

#ifdef _WIN32
#include <io.h>
#define NONOGRAM_ISATTY(fd) _isatty(fd)
#else
#include <unistd.h>
#define NONOGRAM_ISATTY(fd) isatty(fd)
#endif

namespace {

// A progress bar redrawn in place on standard error.
class ProgressBar {
 public:
  ProgressBar(std::size_t total, bool shown) : total_(total), shown_(shown) {}

  // Redrawn at most every kRedrawInterval, and at the end: a steady bar, however fast puzzles
  // go by. `total` grows as files turn out to hold several puzzles.
  void update(std::size_t finished, std::size_t total) {
    finished_ = finished;
    total_ = total;
    const auto now = std::chrono::steady_clock::now();
    if (finished != total_ && drawn_ && now - lastDrawn_ < kRedrawInterval) return;
    lastDrawn_ = now;
    draw();
  }
  // Clears the bar so that other output starts on an empty line; draw() brings it back.
  void clear() {
    if (shown_ && drawn_) std::fputs("\r\033[K", stderr);
    drawn_ = false;
  }
  void draw() {
    if (!shown_) return;
    constexpr std::size_t kWidth = 40;
    const std::size_t filled = total_ == 0 ? kWidth : finished_ * kWidth / total_;
    std::string bar(filled, '#');
    bar.resize(kWidth, '.');
    std::fprintf(stderr, "\r\033[K[%s] %zu/%zu", bar.c_str(), finished_, total_);
    std::fflush(stderr);
    drawn_ = true;
  }

 private:
  // Not measured; at most 20 redraws a second.
  static constexpr std::chrono::milliseconds kRedrawInterval{50};
  std::size_t total_;
  std::size_t finished_ = 0;
  bool shown_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point lastDrawn_;
};

// Ctrl+C: the checks stop at their next look at the clock and the batch ends with what it has.
// The handler stays: `timeout -s INT` sends the signal twice, to the program and to its group.
extern "C" void onInterrupt(int /*signal*/) { checker::stopRequested.store(true); }

void catchInterrupt() {
#ifdef _WIN32
  std::signal(SIGINT, onInterrupt);
#else
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
#endif
}

// The longest time limit: a year.
constexpr double kMaxTimeout = 365.0 * 24 * 60 * 60;

// The time limit `text` gives: seconds above 0 (at least a nanosecond) up to a year, or
// "none"; none when it is not.
std::optional<checker::Clock::duration> timeLimit(const std::string& text) {
  if (text == "none") return checker::kNoTimeLimit;
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !(seconds > 0) ||
      !(seconds <= kMaxTimeout)) {
    return std::nullopt;
  }
  // Past the clock's resolution: a limit too small to count would be no time at all.
  const auto limit =
      std::chrono::duration_cast<checker::Clock::duration>(std::chrono::duration<double>(seconds));
  if (limit.count() <= 0) return std::nullopt;
  return limit;
}

// The most picture edits --suggest looks for.
constexpr std::size_t kMaxSuggestions = 100;

// The count `text` gives for --suggest: 1 to kMaxSuggestions, the default 5 when empty.
std::optional<std::size_t> suggestionCount(const std::string& text) {
  if (text.empty()) return 5;
  if (text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const auto count = static_cast<std::size_t>(std::stoul(text));
  if (count == 0 || count > kMaxSuggestions) return std::nullopt;
  return count;
}

// The program but for its last line of defence.
int run(int argc, char** argv) {
  CLI::App app{
      "Checks nonogram puzzles: whether line logic solves them, and whether they have exactly "
      "one solution.\nReads the console program's two-line format, .non, .nin, black-and-"
      "white webpbn XML files\nand sets of puzzles; with no FILE, or for -, standard input (the "
      "console format unless --format says otherwise).",
      "nonogram-check"};
  std::vector<std::string> files;
  unsigned jobs = std::max(1U, std::thread::hardware_concurrency());
  std::string timeout = "10";
  std::string formatName;
  bool grid = false;
  bool json = false;
  bool csv = false;
  bool steps = false;
  bool hint = false;
  std::string from;
  app.add_option("FILE", files, "Puzzle files");
  app.add_option("-j,--jobs", jobs, "Puzzles checked at once (default: the number of cores)")
      ->check(CLI::Range(1U, 1024U));
  app.add_option("-t,--timeout", timeout,
                 "Seconds of processor time allowed for each puzzle, up to 31536000 (a year), "
                 "or none (default 10)");
  app.add_option("--format", formatName,
                 "What every file is: console, non, nin, xml, tournament or picture (default: "
                 "told by content; standard input: console)");
  std::string suggest;
  auto* suggestOption =
      app.add_option("--suggest", suggest,
                     "Also look for up to N picture edits (default 5) that make the puzzle "
                     "unique, or a unique one solvable by line logic alone")
          ->expected(0, 1)
          ->type_name("[N]");
  app.add_flag("-g,--grid", grid, "Also show the line-logic grid and the solutions found");
  auto* jsonFlag = app.add_flag("--json", json, "One JSON object per puzzle, one per line");
  app.add_flag("--csv", csv, "One CSV row per puzzle, after a header row")->excludes(jsonFlag);
  app.add_flag("--steps", steps, "Also show the steps of a solve, in the order a person could go");
  auto* fromOption = app.add_option("--from", from,
                                    "With --hint: a partly filled grid (. filled, # empty, "
                                    "? unknown, one row a line)");
  app.add_flag("--hint", hint, "Only the next step from the grid of --from (one puzzle)")
      ->needs(fromOption);
  fromOption->needs("--hint");
  app.set_version_flag("-V,--version", std::string("nonogram-check ") + NONOGRAM_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForVersion& version) {
    return app.exit(version);
  } catch (const CLI::ParseError& failure) {
    std::cerr << "nonogram-check: " << failure.what() << "\n"
              << "Run with --help for more information.\n";
    return 2;
  }
  checker::BatchSettings settings;
  settings.threads = jobs;
  if (const auto limit = timeLimit(timeout)) {
    settings.timeout = *limit;
  } else {
    std::cerr << "nonogram-check: --timeout: \"" << timeout
              << "\" is not seconds above 0 up to 31536000, nor none\n";
    return 2;
  }
  if (!formatName.empty()) {
    settings.format = checker::formatNamed(formatName);
    if (!settings.format) {
      std::cerr << "nonogram-check: --format: \"" << formatName
                << "\" is not one of console, non, nin, xml, tournament, picture\n";
      return 2;
    }
  }
  if (suggestOption->count() != 0) {
    if (const auto count = suggestionCount(suggest)) {
      settings.explain.suggest = *count;
    } else {
      std::cerr << "nonogram-check: --suggest: \"" << suggest << "\" is not a number from 1 to "
                << kMaxSuggestions << "\n";
      return 2;
    }
  }
  if (files.empty()) files.emplace_back(checker::kStandardInput);
  settings.explain.steps = steps;
  if (hint) {
    if (files.size() != 1) {
      std::cerr << "nonogram-check: --hint takes one puzzle file\n";
      return 2;
    }
    try {
      settings.explain.from = checker::explain::readGrid(checker::readFile(from));
    } catch (const std::exception& failure) {
      std::cerr << "nonogram-check: --from " << from << ": " << failure.what() << "\n";
      return 2;
    }
  }
  bool hintFailed = false;
  if (std::count(files.begin(), files.end(), checker::kStandardInput) > 1) {
    std::cerr << "nonogram-check: standard input (-) can be read only once\n";
    return 2;
  }

  ProgressBar bar(files.size(), files.size() > 1 && NONOGRAM_ISATTY(2) != 0);
  // Reports on the same terminal as the bar go on lines of their own.
  const bool sharedTerminal = NONOGRAM_ISATTY(1) != 0;
  checker::Tally tally;
  if (csv) std::cout << checker::csvHeader();
  const auto done = [&](std::size_t, checker::Outcome&& outcome) {
    if (!outcome.explanation.hintError.empty()) {
      std::cerr << "nonogram-check: " << outcome.explanation.hintError << "\n";
      hintFailed = true;
      return;
    }
    tally.add(outcome);
    if (sharedTerminal) bar.clear();
    if (json) {
      // File names and a file's title and author are bytes as they come; JSON holds UTF-8
      // only, so a byte sequence that is not UTF-8 shows as U+FFFD instead of stopping the batch.
      std::cout << checker::jsonReport(outcome, grid)
                       .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                << "\n";
    } else if (csv) {
      std::cout << checker::csvRow(outcome);
    } else if (hint && outcome.error.empty()) {
      std::cout << outcome.file << ": " << checker::explain::hintLine(outcome.explanation);
    } else {
      std::cout << checker::humanReport(outcome, grid);
    }
    std::cout.flush();
    if (sharedTerminal) bar.draw();
  };
  catchInterrupt();
  const auto start = std::chrono::steady_clock::now();
  const bool interrupted = checker::checkFiles(
      files, settings, done,
      [&](std::size_t finished, std::size_t total) { bar.update(finished, total); });
  const double wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  bar.clear();
  if (files.size() > 1 || tally.reports() > 1 || interrupted) {
    // Machine-readable output stays one record per line; the summary goes beside it.
    (json || csv ? std::cerr : std::cout) << checker::summary(tally, wallSeconds, interrupted);
  }
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "nonogram-check: cannot write the report\n";
    return 2;
  }
  // As a shell reports a program that SIGINT ended.
  constexpr int kInterruptedStatus = 130;
  if (hintFailed) return 2;
  return interrupted ? kInterruptedStatus : checker::exitStatus(tally);
}

}  // namespace

int main(int argc, char** argv) {
  // What nothing below handles (memory running out, a stream that throws) is still a failure
  // with a message, never an abort.
  try {
    return run(argc, argv);
  } catch (const std::exception& failure) {
    std::cerr << "nonogram-check: " << failure.what() << "\n";
  } catch (...) {
    std::cerr << "nonogram-check: unexpected failure\n";
  }
  return 2;
}
