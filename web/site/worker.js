// The worker that runs the solver, so that the page stays responsive during a long solve.
// Messages in: {input} (a string, or the bytes of a puzzle file, or the File itself, read
// here). Messages out: {type: 'ready'}; {type: 'unavailable', message} when the solver cannot be
// loaded (no other message follows); {type: 'progress', linesSolved, cellsDecided, cells, elapsed};
// and {type: 'done', ok, time, ...} with the fields of solvePuzzleText's result (the grid bytes
// transferred, not copied), or ok false and a message when the solve itself broke down.
'use strict';

let started = null;  // when the page's solve started; null while none runs

// The module, once loaded and warmed up. A failure to load it is reported to the page once, as
// a message: a rejected promise in a worker never reaches the page's error handler.
const ready =
    new Promise((resolve) => {
      importScripts('nonogram.js', 'solve.js');
      resolve(createNonogramModule({
        onProgress: (progress) => {
          if (started !== null)
            postMessage({type: 'progress', ...progress, elapsed: performance.now() - started});
        },
      }));
    }).then((module) => {
      warmUp(module);
      return module;
    });
ready.then(
    () => postMessage({type: 'ready'}),
    (error) => postMessage({type: 'unavailable', message: errorText(error)}));

function errorText(error) {
  return error instanceof Error ? error.message : String(error);
}

onmessage = async (event) => {
  let module;
  try {
    module = await ready;
  } catch {
    return;  // the page has been told
  }
  started = performance.now();
  let result;
  try {
    // A file is read here, so that the page never holds up its thread for it.
    const {input} = event.data;
    result = solvePuzzleText(
        module,
        typeof input === 'string' || input instanceof Uint8Array ?
            input :
            new Uint8Array(new FileReaderSync().readAsArrayBuffer(input)));
  } catch (error) {
    result = {ok: false, message: `The solver could not run: ${errorText(error)}`};
  }
  result.time = performance.now() - started;
  started = null;
  result.type = 'done';
  postMessage(result, result.ok ? [result.grid.buffer] : []);
};
