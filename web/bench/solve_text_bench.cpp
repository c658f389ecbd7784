// The native side of the web page's speed comparison: times in-process exactly the work of the
// module's solveText (reading and solving the puzzle text held in memory, rendering the grid
// text and the clues), built by the host's compiler.
// usage: web_solve_bench [--repeat N] [PUZZLE.txt]   (standard input without a file)
// Solves twice to warm up, then N times (default 5); prints for each timed solve its wall-clock
// time and the process's processor time (std::clock) in milliseconds, on a line of its own.
// Exits 1 with the failure message when the puzzle does not solve.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "web/SolveText.h"

namespace {

int usage() {
  std::cerr << "usage: web_solve_bench [--repeat N] [PUZZLE.txt]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 5;
  std::string file;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--repeat" && i + 1 < argc) {
      repeat = std::atoi(argv[++i]);
      if (repeat < 1) return usage();
    } else if (!argument.empty() && argument[0] == '-') {
      return usage();
    } else if (file.empty()) {
      file = argument;
    } else {
      return usage();
    }
  }
  std::ostringstream contents;
  if (file.empty()) {
    contents << std::cin.rdbuf();
  } else {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
      std::cerr << "web_solve_bench: cannot open " << file << '\n';
      return 2;
    }
    contents << stream.rdbuf();
  }
  const std::string input = std::move(contents).str();

  // Twice, so that the memory allocator has settled on what a solve takes.
  const web::SolveResult warmUp = web::solveText(input);
  if (!warmUp.ok) {
    std::cerr << "web_solve_bench: " << warmUp.text << '\n';
    return 1;
  }
  web::solveText(input);
  for (int i = 0; i < repeat; ++i) {
    const std::clock_t cpuStart = std::clock();
    const auto start = std::chrono::steady_clock::now();
    const web::SolveResult result = web::solveText(input);
    const std::chrono::duration<double, std::milli> time = std::chrono::steady_clock::now() - start;
    const double cpu = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    if (!result.ok || result.text != warmUp.text) {
      std::cerr << "web_solve_bench: a timed solve gave another answer\n";
      return 1;
    }
    std::printf("%.3f %.3f\n", time.count(), cpu);
  }
  return 0;
}
