// The worker that runs the checker (nonogram-check.js) for check.js, so that the page stays
// responsive during a check; check.js ends a check early by ending the worker.
// Messages in: {id, op: 'check', puzzle, options}, {id, op: 'read', source (File, Blob, string
// or bytes), name, format}, {id, op: 'readXml', name, parts}, {id, op: 'write', puzzle, format}.
// Messages out: {type: 'ready'}, or {type: 'unavailable', message} when the checker cannot be
// loaded (no other message follows); then for each request {type: 'done', id, ok: true,
// value} or {type: 'done', id, ok: false, message, broken}: `broken` when the module itself
// failed, so that check.js uses this worker no more.
'use strict';

// As the program reads a file: at most 256 MiB.
const maxFileBytes = 256 * 1024 * 1024;

const ready = new Promise((resolve) => {
  importScripts('nonogram-check.js');
  resolve(createNonogramCheckModule());
}).then((module) => {
  warmUp(module);
  return module;
});
ready.then(() => postMessage({type: 'ready'}),
           (error) => postMessage({type: 'unavailable', message: errorText(error)}));

function errorText(error) {
  return error instanceof Error ? error.message : String(error);
}

// A failure the request's own data caused, which leaves the module fit for the next one.
class RequestError extends Error {}

// Calls the module's `name` with the byte arrays `inputs` copied into its memory; the text it
// left on success, else a RequestError with it.
function call(module, name, inputs) {
  const pointers = [];
  try {
    const args = [];
    for (const bytes of inputs) {
      const pointer = module._malloc(Math.max(bytes.length, 1));
      if (pointer === 0) throw new RequestError('out of memory');
      pointers.push(pointer);
      module.HEAPU8.set(bytes, pointer);
      args.push(pointer, bytes.length);
    }
    const status = module[name](...args);
    const text = new TextDecoder().decode(
        module.HEAPU8.subarray(module._resultData(), module._resultData() + module._resultSize()));
    if (status !== 0) throw new RequestError(text);
    return text;
  } finally {
    for (const pointer of pointers) module._free(pointer);
  }
}

const encode = (text) => new TextEncoder().encode(text);

// So that the first check the page asks for runs at full speed.
function warmUp(module) {
  call(module, '_checkRequest',
       [encode(JSON.stringify({puzzle: {rows: [[3], [1], [3]], columns: [[1, 1], [3], [1, 1]]},
                               options: {suggest: 1, grid: true, steps: true}}))]);
}

// The bytes of `source`, or why there are none, as the program says it of a file.
async function bytesOf(source) {
  if (typeof source === 'string') return encode(source);
  if (source instanceof Uint8Array) return source;
  if (source instanceof ArrayBuffer) return new Uint8Array(source);
  if (source.size > maxFileBytes) return `the file is larger than ${maxFileBytes} bytes`;
  try {
    return new Uint8Array(await source.arrayBuffer());
  } catch (error) {
    return `cannot read: ${errorText(error)}`;  // a file removed or changed since it was chosen
  }
}

async function answer(module, request) {
  switch (request.op) {
    case 'check':
      return JSON.parse(call(module, '_checkRequest', [
        encode(JSON.stringify({puzzle: request.puzzle, options: request.options ?? {}})),
      ]));
    case 'read': {
      const bytes = await bytesOf(request.source);
      if (typeof bytes === 'string') return [{name: request.name, error: bytes}];
      return JSON.parse(call(module, '_readRequest', [
        bytes, encode(JSON.stringify({name: request.name, format: request.format ?? null})),
      ]));
    }
    case 'readXml':
      return JSON.parse(call(module, '_readXmlRequest', [
        encode(JSON.stringify({name: request.name, parts: request.parts})),
      ]));
    case 'write':
      return call(module, '_writeRequest',
                  [encode(JSON.stringify({puzzle: request.puzzle, format: request.format}))]);
    default:
      throw new RequestError(`unknown request ${request.op}`);
  }
}

onmessage = async (event) => {
  let module;
  try {
    module = await ready;
  } catch {
    return;  // the page has been told
  }
  const request = event.data;
  try {
    postMessage({type: 'done', id: request.id, ok: true, value: await answer(module, request)});
  } catch (error) {
    const broken = !(error instanceof RequestError || error instanceof SyntaxError ||
                     error instanceof DOMException);
    postMessage({type: 'done', id: request.id, ok: false, message: errorText(error), broken});
  }
};
