// Checking files: one file into an outcome, and many files on several threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "checker/Puzzle.h"
#include "checker/search/Verdict.h"

namespace checker {

// What checking one file gives: the puzzle and its verdict, or the reason it could not be read.
struct Outcome {
  std::string file;   // as named on the command line; "-" for standard input
  std::string error;  // empty when the file was read
  std::optional<Puzzle> puzzle;
  CheckResult result;
  double seconds = 0;     // checking time, reading excluded
  double cpuSeconds = 0;  // processor time of the checking thread in that time
};

// The name that stands for standard input.
inline constexpr const char* kStandardInput = "-";

// Reads and checks one puzzle file (standard input for "-"); never throws.
Outcome checkFile(const std::string& file, std::chrono::duration<double> timeout);

// Checks the puzzle in `text` as if read from `file`; never throws.
Outcome checkText(const std::string& file, const std::string& text,
                  std::chrono::duration<double> timeout);

// Checks `files` on `threads` threads, each file on one thread. `done` is called on the calling
// thread for every file, in the order of `files`, as soon as it and all before it are checked;
// `progress` (if given) before that, whenever files finished, with the number finished so far.
void checkFiles(const std::vector<std::string>& files, unsigned threads,
                std::chrono::duration<double> timeout,
                const std::function<void(std::size_t, Outcome&&)>& done,
                const std::function<void(std::size_t)>& progress = {});

}  // namespace checker
