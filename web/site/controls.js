// The page's entry: the two modes (Design and Solve) on one canvas, the theme, files opened or
// dropped, share links, the keys that work everywhere, and what the tests read.
import {errorText, getChecker, isAbort, verdictText} from './checking.js';
import {Designer} from './design.js';
import {DIFFER, findOpenLines} from './drawing.js';
import {exportPng, exportSvg, exportText} from './exporting.js';
import {EntryList, isPicture, PictureImport} from './importing.js';
import {Player} from './play.js';
import {cellsOfRows, cluesFragment, cluesOf, clueText, readFragment} from './puzzle.js';
import {Solver} from './solving.js';
import {showProgress, showStatus} from './status.js';
import {BoardView} from './view.js';

const $ = (id) => document.getElementById(id);

// What the tests and benchmarks read: whether a solve, a check or a hint runs, the last
// verdict, how many checks ended, and the durations (ms) of the last solve (in the worker, and
// of that the module's own work), of preparing its board and of the last drawing.
const page = {
  mode: 'design',
  solving: false,
  checking: false,
  hinting: false,
  verdict: null,
  checks: 0,
  solveTime: 0,
  moduleTime: 0,
  prepareTime: 0,
  drawTime: 0,
  redraw: () => view.setBoard(view.board, true),  // the whole grid, at once
};
window.nonogramPage = page;

const view = new BoardView($('grid'), page);
const designer = new Designer(view, page);
const player = new Player(view, page);
const solver = new Solver(view, page, (result, failure) => {
  stopPlay();
  if (failure && failure.startsWith('Line has no possible solution')) locateContradiction();
});

// --- Modes ---

// Shows `mode` ('design' or 'solve'); `check`: whether Design checks its picture if it must.
function setMode(mode, check = true) {
  page.mode = mode;
  for (const name of ['design', 'solve']) {
    const tab = $(`tab-${name}`);
    tab.setAttribute('aria-selected', String(name === mode));
    tab.tabIndex = name === mode ? 0 : -1;
    $(`${name}-panel`).hidden = name !== mode;
  }
  showStatus('', '');
  showProgress('');
  if (mode === 'design') {
    stopPlay();
    solver.deactivate();
    designer.activate(check);
  } else {
    designer.deactivate();
    solver.activate();
  }
}

for (const name of ['design', 'solve']) {
  $(`tab-${name}`).addEventListener('click', () => setMode(name));
  $(`tab-${name}`).addEventListener('keydown', (event) => {
    if (event.key === 'ArrowLeft' || event.key === 'ArrowRight') {
      const other = name === 'design' ? 'solve' : 'design';
      setMode(other);
      $(`tab-${other}`).focus();
    }
  });
}

// --- Theme: the system's, or light or dark by choice (remembered) ---

function setTheme(theme) {
  if (theme === '') {
    delete document.documentElement.dataset.theme;
  } else {
    document.documentElement.dataset.theme = theme;
  }
  view.redraw();
}
try {
  $('theme').value = localStorage.getItem('nonogram-theme') || '';
} catch {
  // storage may be refused; the system's theme it is
}
setTheme($('theme').value);
$('theme').addEventListener('change', () => {
  try {
    localStorage.setItem('nonogram-theme', $('theme').value);
  } catch {
    // not remembered
  }
  setTheme($('theme').value);
});
window.matchMedia('(prefers-color-scheme: dark)').addEventListener('change', () => view.redraw());

// --- Solve mode: the checker's verdict, play and hints ---

// The clue text as the checker takes it, read by the checker itself.
async function solvePuzzle(checker) {
  const [entry] = await checker.read(solver.input(), {format: 'console', name: 'clues'});
  if (entry.error) throw new Error(entry.error);
  return {rows: entry.rows, columns: entry.columns};
}

async function checkSolvePuzzle() {
  page.checking = true;
  showProgress('Checking…');
  try {
    const checker = await getChecker();
    const report = await checker.check(
        await solvePuzzle(checker),
        {suggest: 0, grid: true, steps: false, hint: null, timeout: 10});
    page.checking = false;
    page.verdict = report.verdict;
    showProgress('');
    if (report.error) {
      showStatus('The checker could not read the clues', report.error, true);
      return;
    }
    showStatus(verdictText(report), $('summary').textContent);
    const board = solver.board;
    if (board !== null && !player.active && report.differing) {
      for (const [r, c] of report.differing) board.marks[(r - 1) * board.cols + c - 1] |= DIFFER;
      findOpenLines(board);
      view.redraw();
    }
  } catch (error) {
    page.checking = false;
    showProgress('');
    if (!isAbort(error))
      showStatus('The checker could not check the clues', errorText(error), true);
  }
}

// The console program says only that some line fails; the checker says which, and from what.
async function locateContradiction() {
  const text = $('clues').value;
  try {
    const checker = await getChecker();
    const report = await checker.check(
        await solvePuzzle(checker),
        {suggest: 0, grid: false, steps: false, hint: null, timeout: 10});
    if (page.mode !== 'solve' || $('clues').value !== text || solver.result !== null ||
        !report.failedLine)
      return;
    $('verdict').textContent =
        `No solution: ${verdictText(report).replace(/^contradiction: no solution; /, '')}`;
  } catch {
    // the program's message stays on its own
  }
}

function stopPlay() {
  if (!player.active) return;
  player.stop();
  $('play').setAttribute('aria-pressed', 'false');
  if (page.mode === 'solve') solver.activate();
}

$('check').addEventListener('click', checkSolvePuzzle);
$('play').addEventListener('click', async () => {
  if (player.active) {
    stopPlay();
    return;
  }
  if (solver.board === null) {
    showStatus(
        'Solve the clues first: play checks the cells against what line logic decides', '', true);
    return;
  }
  const list = (clues) => clues.map((clue) => clue.map(Number));
  player.start(
      solver.board, {rows: list(solver.board.rowClues), columns: list(solver.board.colClues)});
  $('play').setAttribute('aria-pressed', 'true');
});
$('hint').addEventListener('click', () => player.hint());
$('share-clues').addEventListener('click', () => {
  if (solver.hidden()) {
    $('notice').textContent = 'Too long for a link: share the file instead';
    return;
  }
  const link = `${location.href.split('#')[0]}#${cluesFragment($('clues').value)}`;
  history.replaceState(null, '', link);
  copyText(link, 'Link copied');
});

// --- Design mode: exports and the share link ---

async function exportWith(format) {
  try {
    await exportText(await getChecker(), designer.puzzle(), format);
  } catch (error) {
    showStatus(`The puzzle could not be written as ${format}`, errorText(error), true);
  }
}
$('export-non').addEventListener('click', () => exportWith('non'));
$('export-xml').addEventListener('click', () => exportWith('xml'));
$('export-console').addEventListener('click', () => exportWith('console'));
$('export-png').addEventListener('click', () => exportPng(designer.board, $('title').value));
$('export-svg').addEventListener('click', () => {
  const {rows, cols, cells} = designer.board;
  exportSvg(
      cluesOf(cells, rows, cols),
      {title: $('title').value.trim(), author: $('author').value.trim()});
});
$('copy-link').addEventListener('click', () => copyText(designer.shareLink(), 'Link copied'));

async function copyText(text, done) {
  try {
    await navigator.clipboard.writeText(text);
    $('notice').textContent = done;
  } catch {
    $('notice').textContent = 'The browser did not allow copying';
  }
}

// --- Files: opened or dropped, in the mode shown ---

const pictureImport = new PictureImport((rows, cols, cells, name) => {
  $('notice').textContent = `Loaded ${name}`;
  if (page.mode === 'design') {
    designer.replacePicture(rows, cols, cells);
    view.fit();
  } else {
    solver.load(clueText(cluesOf(cells, rows, cols)));
  }
});

const entryList = new EntryList((entry) => openEntry(entry));

// Opens one puzzle the checker read: in Design its goal (or, without one, the first solution
// the checker finds), in Solve its clues.
async function openEntry(entry) {
  if (entry.error) {
    showStatus(`The checker could not read ${entry.name}`, entry.error, true);
    return;
  }
  $('notice').textContent = `Loaded ${entry.name}`;
  if (page.mode === 'solve') {
    solver.load(clueText(entry));
    return;
  }
  for (const field of ['title', 'author', 'license']) $(field).value = entry[field] || '';
  let goal = entry.goal;
  if (!goal) {
    showProgress('Finding a solution…');
    try {
      const report = await (await getChecker())
                         .check(
                             {rows: entry.rows, columns: entry.columns},
                             {suggest: 0, grid: true, steps: false, hint: null, timeout: 10});
      goal = report.solutions && report.solutions[0];
    } catch (error) {
      if (isAbort(error)) return;
    }
    showProgress('');
    if (!goal) {
      showStatus(
          `${entry.name} has no picture and the checker found no solution to draw`, '', true);
      return;
    }
  }
  const {rows, cols, cells} = cellsOfRows(goal);
  designer.replacePicture(rows, cols, cells);
  view.fit();
}

async function openFile(file) {
  entryList.hide();
  if (isPicture(file)) {
    try {
      await pictureImport.open(file);
    } catch (error) {
      showStatus(`The browser could not decode the picture ${file.name}`, errorText(error), true);
    }
    return;
  }
  let entries = null;
  try {
    entries = await (await getChecker()).read(file, {name: file.name});
  } catch (error) {
    if (page.mode === 'design') {
      showStatus(`${file.name} could not be read`, errorText(error), true);
      return;
    }
  }
  // The console program reads its own format byte for byte, and says what is wrong with it.
  if (page.mode === 'solve' &&
      (entries === null ||
       (entries.length === 1 && (entries[0].format === 'console' || entries[0].error)))) {
    $('notice').textContent = `Loaded ${file.name}`;
    await solver.loadFile(file);
    return;
  }
  if (entries.length === 1) {
    openEntry(entries[0]);
  } else {
    $('notice').textContent = `${file.name}: ${entries.length} puzzles`;
    entryList.show(entries);
  }
}

const fileInput = $('file');
const dropZone = $('drop-zone');
fileInput.addEventListener('change', () => {
  if (fileInput.files.length > 0) openFile(fileInput.files[0]);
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
  if (event.dataTransfer.files.length > 0) openFile(event.dataTransfer.files[0]);
});

// --- Keys that work everywhere (but undo in a text field stays the field's) ---

document.addEventListener('keydown', (event) => {
  const inField =
      event.target instanceof HTMLInputElement || event.target instanceof HTMLTextAreaElement;
  const command = event.ctrlKey || event.metaKey;
  if (event.key === 'Enter' && command && page.mode === 'solve') {
    event.preventDefault();
    solver.solve();
  } else if (event.key === 'Escape' && page.solving) {
    solver.cancel();
  } else if (command && !inField && page.mode === 'design' && event.key.toLowerCase() === 'z') {
    event.preventDefault();
    if (event.shiftKey)
      designer.redo();
    else
      designer.undo();
  } else if (command && !inField && page.mode === 'design' && event.key.toLowerCase() === 'y') {
    event.preventDefault();
    designer.redo();
  } else if (event.altKey && !inField && page.mode === 'design' && event.key.startsWith('Arrow')) {
    event.preventDefault();
    const [dr, dc] = {ArrowLeft: [0, -1], ArrowRight: [0, 1], ArrowUp: [-1, 0], ArrowDown: [
                        1, 0
                      ]}[event.key];
    designer.shift(dr, dc);
  }
});

$('zoom-in').addEventListener('click', () => view.zoomCentre(1.5));
$('zoom-out').addEventListener('click', () => view.zoomCentre(1 / 1.5));
$('fit').addEventListener('click', () => view.fit());
$('pan').addEventListener('click', () => {
  view.panning = !view.panning;
  $('pan').setAttribute('aria-pressed', String(view.panning));
});

// --- Share links: the puzzle in the fragment, shown with its verdict without a click ---

function openFragment() {
  const found = readFragment(location.hash);
  if (found === null) return false;
  if (found.error) {
    setMode('design', false);
    showStatus(`This link holds no puzzle: ${found.error}`, '', true);
    return true;
  }
  if (found.picture) {
    setMode('design');
    const {rows, cols, cells} = found.picture;
    designer.replacePicture(rows, cols, cells);
    view.fit();
  } else {
    setMode('solve');
    solver.load(found.clues);
    checkSolvePuzzle();
  }
  return true;
}
window.addEventListener('hashchange', openFragment);

if (!openFragment()) {
  setMode('design');
  designer.edited();
}
