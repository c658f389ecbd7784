// Solve mode's line solver: the clue text (or a file's bytes) solved in a worker by the console
// program's code, Solve and Cancel, the progress, the summary or the program's failure message,
// and the solved grid's board, copied as text or saved as PNG.
import {boardCanvas, boardFromResult} from './drawing.js';
import {download} from './exporting.js';
import {showProgress, showStatus} from './status.js';

const $ = (id) => document.getElementById(id);

// The share of decided cells, rounded down, so that 100% means every cell.
export function shareText(decided, cells) {
  const share = cells === 0 ? 100 : (100 * decided) / cells;
  return `${Math.floor(share * 10) / 10}%`;
}

// The longest clue text (in characters, or a file's bytes) the clue area shows: a text area
// holding megabytes takes the page's thread for as long to lay out.
const MAX_SHOWN_CHARS = 256 * 1024;

// The size of a text or a file, in words.
function sizeText(input) {
  const size = typeof input === 'string' ? input.length : input.size;
  const unit = typeof input === 'string' ? 'characters' : 'bytes';
  return size >= 1e6 ? `${(size / 1e6).toFixed(1)} M${unit === 'bytes' ? 'B' : ' characters'}` :
                       `${size.toLocaleString('en')} ${unit}`;
}

function formatTime(ms) {
  return ms < 1000 ? `${ms.toFixed(1)} ms` : `${(ms / 1000).toFixed(2)} s`;
}

// The page's own words for the console program's failure messages.
function failureWords(message) {
  if (message.startsWith('Line has no possible solution')) {
    return 'No solution: some row or column cannot be completed from what the others decide';
  }
  if (message.startsWith('Prelude.read')) return 'A clue is not whole numbers separated by spaces';
  if (message.includes('Irrefutable pattern')) {
    return 'The clues need two lines: the row clues, then the column clues';
  }
  if (message.startsWith('The solver could not')) return '';
  return 'The solver stopped';
}

export class Solver {
  // view: the BoardView; stats: what the tests read (solving, solveTime, moduleTime, ...);
  // onResult(result, failure): told of each solve's end (result null after a failure or a
  // cancel; failure the program's message, if any).
  constructor(view, stats, onResult) {
    this.view = view;
    this.stats = stats;
    this.onResult = onResult;
    this.worker = null;
    this.workerReady = false;
    this.pending = null;      // input waiting for the worker to start
    this.unavailable = null;  // why the solver cannot be loaded, once that is known
    this.loadedFile = null;   // {text, bytes} of the last file loaded
    this.result = null;
    this.board = null;
    this.active = false;
    this.shown = null;  // the status of the last solve: [words, detail, failed]
    this.clues = $('clues');
    this.placeholder = this.clues.placeholder;
    this.startWorker();
    this.listen();
  }

  activate() {
    this.active = true;
    this.view.tool = null;
    this.view.setBoard(this.board, true);
    if (this.shown) showStatus(...this.shown);
  }

  deactivate() {
    this.active = false;
  }

  // Solves a puzzle from a file or a link: `text` shown in the clue area unless too long to
  // show (null: not read at all), and `input` (the text, or a File the worker reads, so that
  // its bytes are solved as they are) solved while the clue area is left as it was put; the
  // notice naming the file stays. `name` names it in the clue area when it is not shown.
  load(text, input = text, name = 'The puzzle') {
    const shown = text !== null && text.length <= MAX_SHOWN_CHARS;
    this.clues.value = shown ? text : '';
    // On lines of their own: the clue area does not wrap.
    this.clues.placeholder = shown ? this.placeholder :
                                     `${name} (${sizeText(input)}):\ntoo long to show here.\n` +
            'Solve solves it;\nclues typed here replace it.';
    this.loadedFile = {text: this.clues.value, input, hidden: !shown};
    this.solve();
  }

  // Solves `file` (a File): read by the worker, and shown in the clue area when short.
  async loadFile(file) {
    this.load(file.size <= MAX_SHOWN_CHARS ? await file.text() : null, file, file.name);
  }

  // What Solve solves now: the file or text loaded, while the clue area is as it was put, or
  // the clue area's text.
  input() {
    return this.fromFile() ? this.loadedFile.input : this.clues.value;
  }

  fromFile() {
    return this.loadedFile !== null && this.clues.value === this.loadedFile.text;
  }

  // Whether what Solve solves now is a puzzle too long to show in the clue area.
  hidden() {
    return this.fromFile() && this.loadedFile.hidden;
  }

  startWorker() {
    this.workerReady = false;
    this.worker = new Worker('worker.js');
    this.worker.onmessage = (event) => this.onMessage(event.data);
    // A worker that failed outside the solver's own failures (which it reports) cannot be
    // trusted with another solve: a fresh one replaces it, unless it never got ready, in which
    // case a fresh one would fail the same way.
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.worker.terminate();
      if (!this.workerReady) {
        this.solverUnavailable(event.message);
        return;
      }
      this.pending = null;
      this.finish();
      this.showFailure(`The solver could not run: ${event.message}`);
      this.startWorker();
    };
  }

  // The solver cannot be loaded here: a solve waiting for it, and every later one, ends with why.
  solverUnavailable(message) {
    this.unavailable = `The solver could not start: ${message}`;
    this.pending = null;
    if (this.stats.solving) {
      this.finish();
      this.showFailure(this.unavailable);
    }
  }

  onMessage(message) {
    if (message.type === 'unavailable') {
      this.solverUnavailable(message.message);
    } else if (message.type === 'ready') {
      this.workerReady = true;
      if (this.pending !== null) {
        this.worker.postMessage({input: this.pending});
        this.pending = null;
      }
    } else if (message.type === 'progress') {
      showProgress(
          `Solving… ${message.cellsDecided.toLocaleString('en')} of ` +
          `${message.cells.toLocaleString('en')} cells decided ` +
          `(${shareText(message.cellsDecided, message.cells)}), ` +
          `${message.linesSolved.toLocaleString('en')} lines solved, ` +
          `${(message.elapsed / 1000).toFixed(1)} s`);
    } else if (message.type === 'done') {
      this.finish();
      if (message.ok) {
        this.showResult(message);
      } else {
        this.showFailure(message.message);
      }
    }
  }

  solve() {
    if (this.stats.solving) return;
    const input = this.input();
    if (!this.fromFile()) $('notice').textContent = '';
    this.stats.solving = true;
    $('solve').disabled = true;
    $('cancel').disabled = false;
    showProgress('Solving…');
    // The previous grid stays in view, dimmed, until the new one replaces it.
    this.view.canvas.classList.add('stale');
    if (this.board !== null) {
      this.view.canvas.setAttribute('aria-label', 'Previous grid, while a new one is solved');
    }
    showStatus('', '');
    if (this.unavailable !== null) {
      this.finish();
      this.showFailure(this.unavailable);
    } else if (this.workerReady) {
      this.worker.postMessage({input});
    } else {
      this.pending = input;
    }
  }

  finish() {
    this.stats.solving = false;
    const cancelHadFocus = document.activeElement === $('cancel');
    $('solve').disabled = false;
    $('cancel').disabled = true;
    if (cancelHadFocus) $('solve').focus();  // a disabled button would drop keyboard focus
    showProgress('');
    this.view.canvas.classList.remove('stale');
  }

  // Cancel: the worker is stopped where it stands and a fresh one takes its place.
  cancel() {
    if (!this.stats.solving) return;
    this.worker.terminate();
    this.pending = null;
    this.finish();
    this.showNoGrid('', 'Cancelled', false);
    this.onResult(null, null);
    this.startWorker();
  }

  showResult(result) {
    this.result = result;
    this.stats.solveTime = result.time;
    this.stats.moduleTime = result.solveTime;
    const start = performance.now();
    this.board = boardFromResult(result);
    this.stats.prepareTime = performance.now() - start;
    const total = result.rows * result.cols;
    const decided = this.board.cells.reduce((count, cell) => count + (cell !== 2), 0);
    const summary = `${result.rows} × ${result.cols}: ${decided.toLocaleString('en')} ` +
        `of ${total.toLocaleString('en')} cells decided ` +
        `(${shareText(decided, total)}), solved in ${formatTime(result.time)}`;
    this.shown = ['', summary, false];
    showStatus(...this.shown);
    this.view.canvas.setAttribute('aria-label', `Solved grid, ${summary}`);
    $('copy').disabled = false;
    $('save').disabled = false;
    if (this.active) this.view.setBoard(this.board);
    this.onResult(result, null);
  }

  // No grid: after a failure (shown as the failure) or a cancelled solve (not a failure).
  showNoGrid(words, text, failed) {
    this.result = null;
    this.board = null;
    this.shown = [words, text, failed];
    showStatus(...this.shown);
    this.view.canvas.setAttribute('aria-label', 'No grid');
    $('copy').disabled = true;
    $('save').disabled = true;
    if (this.active) this.view.setBoard(null);
  }

  showFailure(message) {
    this.showNoGrid(failureWords(message), message, true);
    this.onResult(null, message);
  }

  listen() {
    $('solve').addEventListener('click', () => this.solve());
    $('cancel').addEventListener('click', () => this.cancel());
    $('copy').addEventListener('click', async () => {
      if (this.result === null) return;
      const text = new TextDecoder().decode(this.result.grid);
      try {
        await navigator.clipboard.writeText(text);
        $('notice').textContent = 'Grid text copied';
      } catch {
        $('notice').textContent = 'The browser did not allow copying';
      }
    });
    // The whole grid with its clues, at the current cell size or smaller.
    $('save').addEventListener('click', () => {
      if (this.board === null) return;
      boardCanvas(this.board, this.view.view.cellSize)
          .toBlob((blob) => download(blob, 'nonogram.png'), 'image/png');
    });
  }
}
