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

if (typeof module !== 'undefined' && module.exports) module.exports = {solvePuzzleText};
