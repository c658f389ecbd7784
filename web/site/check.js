// The page's checker: nonogram-check compiled to WebAssembly, run in a worker with a warm spare,
// so that a check the page no longer wants is ended at once and the next one starts at once.
// XML files are parsed here, by the browser's own parser (which workers lack), and read by the
// checker from what it finds.
import {xmlParts, looksLikeXml, writeXml} from './check_xml.js';

// Resolves once the worker has loaded the checker; rejects with an Error saying why it cannot.
export async function createChecker({workerUrl = new URL('./check_worker.js', import.meta.url)} = {}) {
  const checker = new Checker(workerUrl);
  await checker.loaded();
  return checker;
}

// As the program reads a file: at most 256 MiB (the worker says so for other files).
const maxFileBytes = 256 * 1024 * 1024;

function abortError(message) {
  // DOMException where there is one (every browser), so that `name` is 'AbortError' either way.
  if (typeof DOMException === 'function') return new DOMException(message, 'AbortError');
  const error = new Error(message);
  error.name = 'AbortError';
  return error;
}

// One worker and the requests it has not answered yet.
class Helper {
  constructor(url, onDone) {
    this.worker = new Worker(url);
    this.pending = new Map();  // id -> request
    this.failure = null;       // why it cannot check, once it says so
    this.ready = new Promise((resolve, reject) => {
      this.worker.onmessage = (event) => {
        const message = event.data;
        if (message.type === 'ready') {
          resolve();
        } else if (message.type === 'unavailable') {
          this.failure = new Error(`The checker cannot be loaded: ${message.message}`);
          reject(this.failure);
          this.failAll(this.failure);
        } else if (message.type === 'done') {
          onDone(this, message);
        }
      };
      this.worker.onerror = (event) => {
        event.preventDefault?.();
        this.failure = new Error(`The checker stopped: ${event.message || 'its worker failed'}`);
        reject(this.failure);
        this.failAll(this.failure);
      };
    });
    this.ready.catch(() => {});  // told through loaded() and the requests
  }

  post(request) {
    if (this.failure) {
      request.reject(this.failure);
      return;
    }
    this.pending.set(request.id, request);
    this.worker.postMessage(request.message);
  }

  failAll(error) {
    for (const request of this.pending.values()) request.reject(error);
    this.pending.clear();
  }

  // Ends the worker; the requests it had not answered are returned.
  end() {
    this.worker.terminate();
    const left = [...this.pending.values()];
    this.pending.clear();
    return left;
  }
}

class Checker {
  constructor(url) {
    this.url = url;
    this.nextId = 1;
    this.closed = false;
    this.onDone = (helper, message) => this.done(helper, message);
    this.active = new Helper(url, this.onDone);
    this.spare = new Helper(url, this.onDone);
    this.checking = null;  // the request of the check running, if any
  }

  loaded() {
    return this.active.ready;
  }

  done(helper, message) {
    const request = helper.pending.get(message.id);
    if (!request) return;
    helper.pending.delete(message.id);
    if (request === this.checking) this.checking = null;
    if (message.ok) {
      request.resolve(message.value);
    } else {
      request.reject(new Error(message.message));
      if (message.broken) this.replace(helper);
    }
  }

  // Ends `helper` (the active worker, or the spare), a warm spare taking its place; what it
  // had not answered but a check goes to the worker that now takes requests.
  replace(helper) {
    const left = helper.end();
    if (helper === this.active) {
      this.active = this.spare;
    }
    this.spare = new Helper(this.url, this.onDone);
    for (const request of left) {
      if (request.kind === 'check') {
        request.reject(abortError('The check was cancelled'));
        if (request === this.checking) this.checking = null;
      } else {
        this.active.post(request);
      }
    }
  }

  request(kind, message, transfer) {
    if (this.closed) return Promise.reject(new Error('The checker is closed'));
    return new Promise((resolve, reject) => {
      const id = this.nextId++;
      const request = {id, kind, message: {id, ...message}, resolve, reject};
      if (kind === 'check') {
        this.checking = request;
        this.active.post(request);
      } else {
        // Reading and writing need not wait for a check: the spare does them meanwhile.
        (this.checking ? this.spare : this.active).post(request);
      }
    });
  }

  // The report nonogram-check --json gives for `puzzle` ({rows, columns, goal?, title?, ...}).
  // An earlier check still running is cancelled: its promise rejects with an AbortError.
  check(puzzle, options = {}) {
    this.cancel();
    return this.request('check', {op: 'check', puzzle, options});
  }

  // Ends the check running, if any: its promise rejects with an AbortError.
  cancel() {
    if (this.checking && !this.closed) this.replace(this.active);
  }

  // The puzzles of a file (a File, Blob or string) as the checker reads it.
  async read(source, {format, name} = {}) {
    name ??= typeof source === 'object' && typeof source.name === 'string' ? source.name : 'puzzle';
    if (format === 'xml' || (!format && await looksLikeXml(source))) {
      if (typeof source !== 'string' && source.size > maxFileBytes) {
        return [{name, error: `the file is larger than ${maxFileBytes} bytes`}];
      }
      const text = typeof source === 'string' ? source : await source.text();
      return this.request('read', {op: 'readXml', name, parts: xmlParts(text)});
    }
    return this.request('read', {op: 'read', source, name, format: format ?? null});
  }

  // The puzzle written in `format` ('non', 'xml', 'console', ...) by the checker's writers
  // (XML: the same document, written here).
  write(puzzle, format) {
    if (format === 'xml') {
      if (this.closed) return Promise.reject(new Error('The checker is closed'));
      // Checked by the checker's own rules first, through the console writer.
      return this.request('write', {op: 'write', puzzle, format: 'console'}).then(() => writeXml(puzzle));
    }
    return this.request('write', {op: 'write', puzzle, format});
  }

  // Ends both workers; every request not answered rejects with an AbortError.
  close() {
    if (this.closed) return;
    this.closed = true;
    this.checking = null;
    for (const helper of [this.active, this.spare]) {
      for (const request of helper.end()) request.reject(abortError('The checker was closed'));
    }
  }
}
