// The worker that runs the solver, so that the page stays responsive during a long solve.
// Messages in: {input} (a string, or the bytes of a puzzle file). Messages out:
// {type: 'ready'}; {type: 'progress', linesSolved, cellsDecided, cells, elapsed}; and
// {type: 'done', ok, time, ...} with the fields of solvePuzzleText's result (the grid bytes
// transferred, not copied).
'use strict';

importScripts('nonogram.js', 'solve.js');

let started = null;  // when the page's solve started; null while none runs
const ready = createNonogramModule({
  onProgress: (progress) => {
    if (started !== null) postMessage({type: 'progress', ...progress, elapsed: performance.now() - started});
  },
}).then((module) => {
  warmUp(module);
  return module;
});
ready.then(() => postMessage({type: 'ready'}));

onmessage = async (event) => {
  const module = await ready;
  started = performance.now();
  const result = solvePuzzleText(module, event.data.input);
  result.time = performance.now() - started;
  started = null;
  result.type = 'done';
  postMessage(result, result.ok ? [result.grid.buffer] : []);
};
