// Checking files: the puzzles of one file into outcomes, and many files on several threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/Formats.h"
#include "checker/Puzzle.h"
#include "checker/explain/Explain.h"
#include "checker/explain/Suggest.h"
#include "checker/search/ColourSearch.h"
#include "checker/search/Verdict.h"

namespace checker {

// What checking one puzzle gives: the puzzle and its verdict, or the reason there is none.
struct Outcome {
  std::string file;          // as named on the command line ("-" for standard input), "#N" appended
                             // for the N-th puzzle of a set
  std::string error;         // empty when the puzzle was read and checked
  bool outOfMemory = false;  // the error is that memory ran out (the puzzle, if read, is kept)
  bool interrupted = false;  // stopRequested ended the check or the reading before its end
  std::optional<Puzzle> puzzle;
  CheckResult result;                 // of a colour puzzle: the verdict and nodes of `colour` alone
  std::optional<ColourCheck> colour;  // the check of a colour puzzle
  // What was asked for that colour puzzles do not have (steps, suggestions); empty otherwise.
  std::string unavailable;
  double seconds = 0;                // wall-clock time of the check, reading excluded
  double cpuSeconds = 0;             // processor time of the checking thread in that time
  explain::Explanation explanation;  // the grade, and what BatchSettings::explain asks for
  // With suggestions asked for and a verdict that wants them: the picture edits found, best first.
  std::optional<std::vector<explain::Suggestion>> suggestions;
};

// The name that stands for standard input.
inline constexpr const char* kStandardInput = "-";

// The limit that means none.
inline constexpr Clock::duration kNoTimeLimit = Clock::duration::max();

// What a batch is checked with.
struct BatchSettings {
  unsigned threads = 1;
  // Processor time of its thread allowed per puzzle; kNoTimeLimit for none.
  Clock::duration timeout = std::chrono::seconds(10);
  // What every file is; none: each told by its content, and standard input the console format.
  std::optional<Format> format;
  // The puzzles of a file; when empty, readFile and readPuzzles with `format`, a file that
  // cannot be read giving one entry with the reason. Called on the checking threads.
  std::function<std::vector<Entry>(const std::string& file)> reader;
  explain::Request explain;  // steps, hints and suggestions beyond the grade
};

// Checks one puzzle read as `entry` of file `file` on up to `threads` threads (CheckOptions)
// and explains it as `request` asks (with `timeout` again for that; the suggestions share the
// check's); never throws but std::bad_alloc from nowhere else than the check itself is caught
// and reported as outOfMemory.
Outcome checkEntry(const std::string& file, Entry&& entry, Clock::duration timeout,
                   const explain::Request& request = {}, unsigned threads = 1);

// Checks every puzzle in `text` as if read from `file`; never throws.
std::vector<Outcome> checkText(const std::string& file, std::string_view text,
                               Clock::duration timeout,
                               std::optional<Format> format = std::nullopt);

// The most bytes a file may hold: far more than any puzzle the checker takes (2^24 cells) is
// written in, and a bound on what an endless file (/dev/zero, say) makes it keep.
inline constexpr std::size_t kMaxFileBytes = std::size_t{256} << 20;

// The bytes of `file`, or of standard input for "-". Throws FormatError naming the reason:
// "is a directory", "cannot open: " or "cannot read: " and the system's message, or "the file
// is larger than N bytes" past `maxBytes`.
std::string readFile(const std::string& file, std::size_t maxBytes = kMaxFileBytes);

// Checks every puzzle of `files` on up to `settings.threads` threads (fewer when the system
// starts fewer; the calling thread alone when it starts none), the puzzles of one file spread
// over all of them; a puzzle started when no other waits may use the threads no check holds
// for a second search (CheckOptions::threads); a file is read when a thread needs work and its text
// dropped once parsed. `done` is called on the calling thread for every puzzle, files in the order
// of `files` and the puzzles of a file in its order, as soon as it and all before it are checked;
// `progress` (if given) before that, whenever puzzles finished, with the number finished and
// the number known so far (a file not yet read counts as one). Once stopRequested is set,
// no more puzzles are started and the reports end before the first puzzle not finished; then
// it returns true.
bool checkFiles(const std::vector<std::string>& files, const BatchSettings& settings,
                const std::function<void(std::size_t, Outcome&&)>& done,
                const std::function<void(std::size_t, std::size_t)>& progress = {});

}  // namespace checker
