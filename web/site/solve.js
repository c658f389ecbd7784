// Calls the module: the puzzle text in, the grid or the program's failure message out. Loaded
// by the worker (importScripts) and by the tests under Node (require).
'use strict';

// Solves `input` (the program's input: two clue lines; a string, or the bytes of a file) with
// `module`, an instance made by createNonogramModule. Returns {ok: true, rows, cols, grid,
// clues, solveTime} where grid holds the bytes of the grid text exactly as the console program
// writes them (one line per row, "." filled, "#" empty, "?" undecided, LF line ends) and clues
// the clue lines in decimal, or {ok: false, message, solveTime} with the message the program
// reports after "nonogram: ". solveTime is the time (ms) of the module's own work, without
// the copies in and out.
function solvePuzzleText(module, input) {
  const bytes = typeof input === 'string' ? new TextEncoder().encode(input) : input;
  const address = module._malloc(Math.max(bytes.length, 1));
  if (address === 0) return {ok: false, message: 'out of memory'};
  let failed;
  let solveTime;
  try {
    module.HEAPU8.set(bytes, address);
    const start = performance.now();
    failed = module._solveText(address, bytes.length);
    solveTime = performance.now() - start;
  } finally {
    module._free(address);
  }
  // Read HEAPU8 only now: memory may have grown during the solve.
  const data = module._resultData();
  const result = module.HEAPU8.slice(data, data + module._resultSize());
  if (failed) return {ok: false, message: new TextDecoder().decode(result), solveTime};
  const clues = module._cluesData();
  return {
    ok: true,
    rows: module._resultRows(),
    cols: module._resultCols(),
    grid: result,
    clues: new TextDecoder().decode(module.HEAPU8.subarray(clues, clues + module._cluesSize())),
    solveTime,
  };
}

// The two clue lines of a side x side picture of overlapping discs, some of them cut out of
// others, from a fixed seed: a puzzle that line logic decides for the most part, not wholly.
function discsPuzzle(side) {
  const cells = new Uint8Array(side * side);
  let seed = 1;
  const next = (limit) => {  // a whole number below limit
    seed = (seed + 0x6d2b79f5) >>> 0;
    let t = Math.imul(seed ^ (seed >>> 15), seed | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return Math.floor((((t ^ (t >>> 14)) >>> 0) / 4294967296) * limit);
  };
  for (let disc = 0; disc < side / 3; ++disc) {
    const [row, col, radius, value] = [next(side), next(side), 1 + next(side / 6), next(4) > 0];
    for (let r = Math.max(0, row - radius); r <= Math.min(side - 1, row + radius); ++r) {
      for (let c = Math.max(0, col - radius); c <= Math.min(side - 1, col + radius); ++c) {
        if ((r - row) ** 2 + (c - col) ** 2 <= radius ** 2) cells[r * side + c] = value;
      }
    }
  }
  const clues = (at) => {
    const lines = [];
    for (let i = 0; i < side; ++i) {
      const runs = [];
      let run = 0;
      for (let j = 0; j <= side; ++j) {
        if (j < side && cells[at(i, j)]) {
          ++run;
        } else if (run > 0) {
          runs.push(run);
          run = 0;
        }
      }
      lines.push(runs.join(' '));
    }
    return lines.join(',');
  };
  return `${clues((i, j) => i * side + j)}\n${clues((i, j) => j * side + i)}\n`;
}

// Solves a few small puzzles so that the solver's code is compiled for speed before the first
// real solve. A browser first compiles WebAssembly quickly into slow code and recompiles the
// functions that run much; a function runs the faster code only from its next call on, and the
// grid solve, called once per puzzle, would run a whole big first puzzle in the slow code
// (ten times slower).
function warmUp(module) {
  const text = discsPuzzle(100);
  for (let i = 0; i < 3; ++i) solvePuzzleText(module, text);
}

if (typeof module !== 'undefined' && module.exports) module.exports = {solvePuzzleText, warmUp};
