// The verdict on a puzzle: what line logic decides and, past it, how many solutions there are
// (none, one, or at least two), from the probing and the learning search taking turns.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "checker/search/ThreadClock.h"
#include "solver/Nonogram.h"

namespace checker {

// In the order they are decided.
enum class Verdict {
  Contradiction,  // line logic fails: no solution, and logic alone shows it
  Line,           // line logic decides every cell: one solution, found without guessing
  Unique,         // exactly one solution, but line logic alone does not find it
  Multiple,       // two solutions or more
  None,           // no solution, but line logic alone does not show it
  Timeout,        // the limit passed before the search ended
};

// "contradiction", "line", "unique", "multiple", "none", "timeout".
const char* verdictName(Verdict verdict);

// The clock of the time limits: the processor time of the checking thread, so that a puzzle's
// limit does not run out while other threads or programs hold the processor.
using Clock = ThreadClock;

// A cell that a line without a completion held when it failed, and the line that had decided it
// (rows, then columns, from 0).
struct Received {
  nonogram::Index cell;
  nonogram::Cell value;
  nonogram::Index from;
};

struct CheckResult {
  Verdict verdict = Verdict::Timeout;
  // What line logic decides from the empty grid; empty (0 x 0) after a contradiction or when
  // the limit passed during line logic.
  nonogram::Grid lineGrid;
  // Unique and Line: the solution. Multiple: two different solutions.
  std::vector<nonogram::Grid> solutions;
  std::uint64_t nodes = 0;   // search nodes visited
  std::uint64_t probes = 0;  // cells tried one way during probing
  // Contradiction: the first line that line logic from the empty grid finds with no completion,
  // rows first (row r is r, column c is rows + c), both counted from 0, and the cells its
  // crossing lines had decided in it then.
  std::optional<std::size_t> failedLine;
  std::vector<Received> received;
};

// How the search past line logic goes: probing at every node with restarts, learning from
// conflicts, or both taking turns (each is fast on puzzles where the other is slow); or the
// clauses of the lines handed to the SAT solver. Learning needs both sides of at most 64 cells;
// wider grids are probed alone. Sat needs the checker built with CaDiCaL
// (search::satAvailable()) and a grid whose clauses fit its bound, else it is Both. Best is
// Both, with the SAT search on a thread of its own beside it when CheckOptions::threads allows.
enum class Method { Best, Both, Probing, Learning, Sat };

// A side of the search with two threads (for tests).
enum class Side { None, Sat, Others };

struct CheckOptions {
  Method method = Method::Best;
  // The threads the check may keep busy. With two or more, Best runs the SAT search on a thread
  // of its own while the calling thread runs the other two; the first to end gives the verdict
  // and stops the other. Each thread counts its own processor time against the deadline's
  // time left, and the verdict is Timeout only when both sides run out.
  unsigned threads = 1;
  // For tests: a side of the two threads that starts stopped, so that the other must give the
  // verdict.
  Side held = Side::None;
};

// Decides the verdict for the puzzle, giving up with Timeout once `deadline` passes or
// stopRequested is set (both checked between line solves). Never throws for any clues, however
// contradictory (std::bad_alloc may pass).
CheckResult checkPuzzle(std::span<const nonogram::LineDefinition> rows,
                        std::span<const nonogram::LineDefinition> cols, Clock::time_point deadline,
                        const CheckOptions& options);

// The same on the calling thread alone.
CheckResult checkPuzzle(std::span<const nonogram::LineDefinition> rows,
                        std::span<const nonogram::LineDefinition> cols, Clock::time_point deadline,
                        Method method = Method::Best);

// Whether `grid` is complete and every row and column shows exactly its clue.
bool solves(const nonogram::Grid& grid, std::span<const nonogram::LineDefinition> rows,
            std::span<const nonogram::LineDefinition> cols);

}  // namespace checker
