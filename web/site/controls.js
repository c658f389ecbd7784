// The page's controls: the clue text and file, Solve and Cancel, the worker that solves, the
// summary, and the canvas view (zoom, pan, copy, save).
import {MAX_FIT_CELL, drawPicture, fitView, layout, preparePicture, readColours} from './drawing.js';

const $ = (id) => document.getElementById(id);
const clues = $('clues');
const fileInput = $('file');
const dropZone = $('drop-zone');
const solveButton = $('solve');
const cancelButton = $('cancel');
const progress = $('progress');
const summary = $('summary');
const canvas = $('grid');
const copyButton = $('copy');
const saveButton = $('save');
const notice = $('notice');
const context = canvas.getContext('2d');

// What the tests and benchmarks read: whether a solve runs, and the durations of the last solve
// (in the worker, and of that the module's own work), of preparing its picture and of the last
// drawing, in milliseconds.
const page = {
  solving: false, solveTime: 0, moduleTime: 0, prepareTime: 0, drawTime: 0, redraw: () => draw(),
};
window.nonogramPage = page;

// --- Input: the text area, or a file whose bytes are solved as long as its text is unchanged ---

let loadedFile = null;  // {text, bytes} of the last file loaded

async function loadFile(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const text = new TextDecoder().decode(bytes);
  clues.value = text;
  loadedFile = {text, bytes};
  notice.textContent = `Loaded ${file.name}`;
  solve();
}

fileInput.addEventListener('change', () => {
  if (fileInput.files.length > 0) loadFile(fileInput.files[0]);
  fileInput.value = '';
});
dropZone.addEventListener('dragover', (event) => {
  event.preventDefault();
  dropZone.classList.add('over');
});
dropZone.addEventListener('dragleave', () => dropZone.classList.remove('over'));
dropZone.addEventListener('drop', (event) => {
  event.preventDefault();
  dropZone.classList.remove('over');
  if (event.dataTransfer.files.length > 0) loadFile(event.dataTransfer.files[0]);
});

// --- The worker ---

let worker = null;
let workerReady = false;
let pending = null;  // input waiting for the worker to start
let unavailable = null;  // why the solver cannot be loaded, once that is known

function startWorker() {
  workerReady = false;
  worker = new Worker('worker.js');
  worker.onmessage = (event) => onWorkerMessage(event.data);
  // A worker that failed outside the solver's own failures (which it reports) cannot be
  // trusted with another solve: a fresh one replaces it, unless it never got ready, in which
  // case a fresh one would fail the same way.
  worker.onerror = (event) => {
    event.preventDefault();
    worker.terminate();
    if (!workerReady) {
      solverUnavailable(event.message);
      return;
    }
    pending = null;
    finishSolve();
    showFailure(`The solver could not run: ${event.message}`);
    startWorker();
  };
}

// The solver cannot be loaded here: a solve waiting for it, and every later one, ends with why.
function solverUnavailable(message) {
  unavailable = `The solver could not start: ${message}`;
  pending = null;
  if (page.solving) {
    finishSolve();
    showFailure(unavailable);
  }
}

function onWorkerMessage(message) {
  if (message.type === 'unavailable') {
    solverUnavailable(message.message);
  } else if (message.type === 'ready') {
    workerReady = true;
    if (pending !== null) {
      worker.postMessage({input: pending});
      pending = null;
    }
  } else if (message.type === 'progress') {
    progress.textContent =
        `Solving… ${message.cellsDecided.toLocaleString('en')} of ` +
        `${message.cells.toLocaleString('en')} cells decided ` +
        `(${shareText(message.cellsDecided, message.cells)}), ` +
        `${message.linesSolved.toLocaleString('en')} lines solved, ` +
        `${(message.elapsed / 1000).toFixed(1)} s`;
  } else if (message.type === 'done') {
    finishSolve();
    if (message.ok) {
      showResult(message);
    } else {
      showFailure(message.message);
    }
  }
}

function solve() {
  if (page.solving) return;
  const fromFile = loadedFile !== null && clues.value === loadedFile.text;
  const input = fromFile ? loadedFile.bytes : clues.value;
  if (!fromFile) notice.textContent = '';
  page.solving = true;
  solveButton.disabled = true;
  cancelButton.disabled = false;
  progress.textContent = 'Solving…';
  // The previous grid stays in view, dimmed, until the new one replaces it.
  canvas.classList.add('stale');
  if (picture !== null) {
    canvas.setAttribute('aria-label', 'Previous grid, while a new one is solved');
  }
  summary.textContent = '';
  summary.classList.remove('failure');
  if (unavailable !== null) {
    finishSolve();
    showFailure(unavailable);
  } else if (workerReady) {
    worker.postMessage({input});
  } else {
    pending = input;
  }
}

function finishSolve() {
  page.solving = false;
  const cancelHadFocus = document.activeElement === cancelButton;
  solveButton.disabled = false;
  cancelButton.disabled = true;
  if (cancelHadFocus) solveButton.focus();  // a disabled button would drop keyboard focus
  progress.textContent = '';
  canvas.classList.remove('stale');
}

// Cancel: the worker is stopped where it stands and a fresh one takes its place.
function cancel() {
  if (!page.solving) return;
  worker.terminate();
  pending = null;
  finishSolve();
  showNoGrid('Cancelled', false);
  startWorker();
}

solveButton.addEventListener('click', solve);
cancelButton.addEventListener('click', cancel);
document.addEventListener('keydown', (event) => {
  if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
    event.preventDefault();
    solve();
  } else if (event.key === 'Escape' && page.solving) {
    cancel();
  }
});

// --- The result ---

let result = null;   // the last solve's result
let picture = null;  // what drawing needs of it
let view = null;     // {cellSize, x, y}

// The share of decided cells, rounded down, so that 100% means every cell.
function shareText(decided, cells) {
  const share = cells === 0 ? 100 : (100 * decided) / cells;
  return `${Math.floor(share * 10) / 10}%`;
}

function formatTime(ms) {
  return ms < 1000 ? `${ms.toFixed(1)} ms` : `${(ms / 1000).toFixed(2)} s`;
}

function showResult(message) {
  result = message;
  page.solveTime = message.time;
  page.moduleTime = message.solveTime;
  const colours = readColours(canvas);
  const start = performance.now();
  picture = preparePicture(result, colours);
  page.prepareTime = performance.now() - start;
  const total = result.rows * result.cols;
  summary.textContent = `${result.rows} × ${result.cols}: ${picture.decided.toLocaleString('en')} ` +
                        `of ${total.toLocaleString('en')} cells decided ` +
                        `(${shareText(picture.decided, total)}), ` +
                        `solved in ${formatTime(result.time)}`;
  canvas.setAttribute('aria-label', `Solved grid, ${summary.textContent}`);
  copyButton.disabled = false;
  saveButton.disabled = false;
  const {width, height} = canvasSize();
  view = fitView(picture, width, height, context);
  draw();
}

// No grid: after a failure (shown as the failure) or a cancelled solve (not a failure).
function showNoGrid(text, failed) {
  result = null;
  picture = null;
  summary.classList.toggle('failure', failed);
  summary.textContent = text;
  canvas.setAttribute('aria-label', 'No grid');
  copyButton.disabled = true;
  saveButton.disabled = true;
  draw();
}

function showFailure(text) {
  showNoGrid(text, true);
}

// --- The canvas view ---

function canvasSize() {
  return {width: canvas.clientWidth, height: canvas.clientHeight};
}

function draw() {
  const {width, height} = canvasSize();
  const ratio = window.devicePixelRatio || 1;
  if (canvas.width !== Math.round(width * ratio) || canvas.height !== Math.round(height * ratio)) {
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
  }
  context.setTransform(ratio, 0, 0, ratio, 0, 0);
  const colours = readColours(canvas);
  if (picture === null) {
    context.fillStyle = colours.background;
    context.fillRect(0, 0, width, height);
    delete canvas.dataset.left;
    return;
  }
  const start = performance.now();
  const place = drawPicture(context, picture, view, width, height, colours);
  page.drawTime = performance.now() - start;
  // Where the cells are (the grid's corner, which may lie outside the canvas, and the corner of
  // the area they are drawn in), for tests that read the drawn cells back from the pixels.
  canvas.dataset.left = place.left - view.x;
  canvas.dataset.top = place.top - view.y;
  canvas.dataset.cellSize = view.cellSize;
  canvas.dataset.areaLeft = place.left;
  canvas.dataset.areaTop = place.top;
}

let drawQueued = false;
function queueDraw() {
  if (drawQueued) return;
  drawQueued = true;
  requestAnimationFrame(() => {
    drawQueued = false;
    draw();
  });
}

function zoomAt(factor, pointX, pointY) {
  if (picture === null) return;
  const {width, height} = canvasSize();
  const limit = Math.max(MAX_FIT_CELL * 2, 64);
  const smallest = Math.min(fitView(picture, width, height, context).cellSize, 1);
  const cellSize = Math.min(limit, Math.max(smallest, view.cellSize * factor));
  // Keep the grid point under (pointX, pointY) where it is: with the margins of the old size.
  const left = Number(canvas.dataset.left) + view.x;
  const top = Number(canvas.dataset.top) + view.y;
  const gridX = (view.x + pointX - left) / view.cellSize;
  const gridY = (view.y + pointY - top) / view.cellSize;
  view = {cellSize, x: gridX * cellSize - (pointX - left), y: gridY * cellSize - (pointY - top)};
  clampView();
  queueDraw();
}

function panBy(dx, dy) {
  if (picture === null) return;
  view.x += dx;
  view.y += dy;
  clampView();
  queueDraw();
}

// Keep some of the grid in sight.
function clampView() {
  const {width, height} = canvasSize();
  const maxX = Math.max(0, picture.cols * view.cellSize - width / 2);
  const maxY = Math.max(0, picture.rows * view.cellSize - height / 2);
  view.x = Math.min(maxX, Math.max(-width / 2, view.x));
  view.y = Math.min(maxY, Math.max(-height / 2, view.y));
}

function fit() {
  if (picture === null) return;
  const {width, height} = canvasSize();
  view = fitView(picture, width, height, context);
  queueDraw();
}

$('zoom-in').addEventListener('click', () => zoomAt(1.5, canvas.clientWidth / 2, canvas.clientHeight / 2));
$('zoom-out').addEventListener('click', () => zoomAt(1 / 1.5, canvas.clientWidth / 2, canvas.clientHeight / 2));
$('fit').addEventListener('click', fit);

canvas.addEventListener('wheel', (event) => {
  if (picture === null) return;
  event.preventDefault();
  const bounds = canvas.getBoundingClientRect();
  zoomAt(Math.exp(-event.deltaY / 300), event.clientX - bounds.left, event.clientY - bounds.top);
}, {passive: false});

let drag = null;
canvas.addEventListener('pointerdown', (event) => {
  canvas.focus();
  if (picture === null) return;
  drag = {x: event.clientX, y: event.clientY};
  canvas.setPointerCapture(event.pointerId);
  canvas.classList.add('dragging');
});
canvas.addEventListener('pointermove', (event) => {
  if (drag === null) return;
  panBy(drag.x - event.clientX, drag.y - event.clientY);
  drag = {x: event.clientX, y: event.clientY};
});
const endDrag = () => {
  drag = null;
  canvas.classList.remove('dragging');
};
canvas.addEventListener('pointerup', endDrag);
canvas.addEventListener('pointercancel', endDrag);

canvas.addEventListener('keydown', (event) => {
  const step = canvas.clientWidth / 8;
  const keys = {
    ArrowLeft: () => panBy(-step, 0),
    ArrowRight: () => panBy(step, 0),
    ArrowUp: () => panBy(0, -step),
    ArrowDown: () => panBy(0, step),
    '+': () => zoomAt(1.5, canvas.clientWidth / 2, canvas.clientHeight / 2),
    '=': () => zoomAt(1.5, canvas.clientWidth / 2, canvas.clientHeight / 2),
    '-': () => zoomAt(1 / 1.5, canvas.clientWidth / 2, canvas.clientHeight / 2),
    '0': fit,
  };
  if (keys[event.key] && !event.ctrlKey && !event.metaKey && !event.altKey) {
    event.preventDefault();
    keys[event.key]();
  }
});

new ResizeObserver(() => queueDraw()).observe(canvas);
window.matchMedia('(prefers-color-scheme: dark)').addEventListener('change', () => {
  if (result !== null) picture = preparePicture(result, readColours(canvas));
  queueDraw();
});

// --- Copy and save ---

copyButton.addEventListener('click', async () => {
  if (result === null) return;
  const text = new TextDecoder().decode(result.grid);
  try {
    await navigator.clipboard.writeText(text);
    notice.textContent = 'Grid text copied';
  } catch {
    notice.textContent = 'The browser did not allow copying';
  }
});

// The whole grid with its clues, at the current cell size or smaller, so that the picture
// stays within what browsers can encode.
saveButton.addEventListener('click', () => {
  if (picture === null) return;
  const largest = 8192;
  const colours = readColours(canvas);
  const out = document.createElement('canvas');
  const outContext = out.getContext('2d');
  const cellSize = Math.max(1, Math.min(view.cellSize, largest / Math.max(picture.rows, picture.cols)));
  const whole = {cellSize, x: 0, y: 0};
  const place = layout(picture, cellSize, Infinity, Infinity, outContext);
  out.width = Math.ceil(place.left + picture.cols * cellSize + 2);
  out.height = Math.ceil(place.top + picture.rows * cellSize + 2);
  drawPicture(outContext, picture, whole, out.width, out.height, colours, place);
  out.toBlob((blob) => {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = 'nonogram.png';
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }, 'image/png');
});

startWorker();
draw();
