// Design mode: the author's picture painted on the grid, its clues worked out live, undo and
// redo, clear, invert, shift and resize, the checker run on every edit (its verdict, the cells
// line logic leaves open, where two solutions differ) and its suggestions applied on a click.
import {errorText, getChecker, isAbort, verdictText} from './checking.js';
import {DIFFER, EMPTY, FILLED, findOpenLines, makeBoard, OPEN, readColours, setCell, setColumnClue, setRowClue} from './drawing.js';
import {History} from './history.js';
import {cluesOf, columnClue, goalRows, MAX_SIDE, pictureFragment, rowClue} from './puzzle.js';
import {showProgress, showStatus} from './status.js';

const $ = (id) => document.getElementById(id);

// Milliseconds without an edit before the address and the share link follow the picture.
const LINK_DELAY = 300;
// The longest link the share-link field shows whole.
const MAX_SHOWN_LINK = 2000;

export class Designer {
  // view: the BoardView; stats: what the tests read (checking, verdict, checks).
  constructor(view, stats) {
    this.view = view;
    this.stats = stats;
    this.history = new History();
    this.board = null;
    this.stroke = null;  // the cells a stroke has changed: index -> value before
    this.strokeValue = FILLED;
    this.generation = 0;  // of the picture: a report of an older one is dropped
    this.report = null;
    this.active = false;
    this.linkTimer = 0;
    this.linkStale = false;
    this.newPicture(10, 10, new Uint8Array(100));
    this.listen();
  }

  // The puzzle as the checker takes it.
  puzzle() {
    const {rows, cols, cells} = this.board;
    const clues = cluesOf(cells, rows, cols);
    const puzzle = {rows: clues.rows, columns: clues.columns, goal: goalRows(cells, rows, cols)};
    for (const field of ['title', 'author', 'license']) {
      const value = $(field).value.trim();
      if (value !== '') puzzle[field] = value;
    }
    return puzzle;
  }

  // Makes the view show this mode's board and its tool (and, with `check`, checks it again when
  // its report is missing).
  activate(check = true) {
    this.active = true;
    this.view.tool = this.tool();
    this.view.setBoard(this.board, true);
    this.showReport();
    if (this.linkStale) this.linkLater();
    // A check the other mode cancelled (the checker runs one at a time) is made again.
    if (check && this.report === null) this.check();
  }

  deactivate() {
    this.active = false;
  }

  // A new picture of rows x cols cells (1 filled), replacing the board.
  newPicture(rows, cols, cells) {
    const clues = cluesOf(cells, rows, cols);
    this.board = makeBoard(rows, cols, cells, clues.rows, clues.columns);
    this.board.growingClues = true;
    $('design-rows').value = rows;
    $('design-cols').value = cols;
    if (this.active) this.view.setBoard(this.board, true);
  }

  snapshot() {
    const {rows, cols, cells} = this.board;
    return {rows, cols, cells: cells.slice()};
  }

  // Replaces the whole picture as one edit that undo takes back.
  replacePicture(rows, cols, cells) {
    const before = this.snapshot();
    this.newPicture(rows, cols, cells);
    this.history.push({before, after: this.snapshot()});
    this.edited();
  }

  // --- Painting ---

  tool() {
    return {
      down: (index, erase) => {
        this.stroke = new Map();
        this.strokeValue = erase || this.board.cells[index] === FILLED ? EMPTY : FILLED;
        this.clearOverlays();
        this.paint(index, this.strokeValue);
      },
      move: (index) => {
        if (this.stroke !== null) this.paint(index, this.strokeValue);
      },
      up: () => this.endStroke(),
      key: (action, index) => {
        const value = action === 'fill'        ? FILLED :
            action === 'empty'                 ? EMPTY :
            this.board.cells[index] === FILLED ? EMPTY :
                                                 FILLED;
        this.stroke = new Map();
        this.clearOverlays();
        this.paint(index, value);
        this.endStroke();
      },
    };
  }

  paint(index, value) {
    const {board} = this;
    if (board.cells[index] === value) return;
    if (!this.stroke.has(index)) this.stroke.set(index, board.cells[index]);
    this.setCells([index], [value]);
  }

  // Sets cells and their lines' clues, and draws them.
  setCells(indices, values) {
    const {board} = this;
    const colours = readColours(this.view.canvas);
    const rows = new Set();
    const cols = new Set();
    for (let i = 0; i < indices.length; ++i) {
      setCell(board, indices[i], values[i], colours);
      rows.add(Math.floor(indices[i] / board.cols));
      cols.add(indices[i] % board.cols);
    }
    for (const r of rows) setRowClue(board, r, rowClue(board.cells, board.cols, r));
    for (const c of cols)
      setColumnClue(board, c, columnClue(board.cells, board.rows, board.cols, c));
    if (this.active) this.view.cellsChanged(indices, true);
  }

  endStroke() {
    if (this.stroke === null) return;
    const changed = [...this.stroke.keys()];
    if (changed.length > 0) {
      const before = Uint8Array.from(changed, (index) => this.stroke.get(index));
      const after = Uint8Array.from(changed, (index) => this.board.cells[index]);
      this.history.push({indices: changed, before, after});
      this.edited();
    }
    this.stroke = null;
  }

  // --- Undo, redo and the whole-picture edits ---

  apply(edit, forward) {
    if (edit.indices) {
      this.clearOverlays();
      this.setCells(edit.indices, forward ? edit.after : edit.before);
    } else {
      const {rows, cols, cells} = forward ? edit.after : edit.before;
      this.newPicture(rows, cols, cells.slice());
    }
    this.edited();
  }

  undo() {
    const edit = this.history.undo();
    if (edit !== null) this.apply(edit, false);
  }

  redo() {
    const edit = this.history.redo();
    if (edit !== null) this.apply(edit, true);
  }

  clear() {
    const {rows, cols} = this.board;
    this.replacePicture(rows, cols, new Uint8Array(rows * cols));
  }

  invert() {
    const {rows, cols, cells} = this.board;
    this.replacePicture(rows, cols, cells.map((cell) => 1 - cell));
  }

  // Moves every cell by (dr, dc); what falls off one edge comes back at the other.
  shift(dr, dc) {
    const {rows, cols, cells} = this.board;
    const out = new Uint8Array(rows * cols);
    for (let r = 0; r < rows; ++r) {
      const to = ((r + dr + rows) % rows) * cols;
      for (let c = 0; c < cols; ++c) out[to + ((c + dc + cols) % cols)] = cells[r * cols + c];
    }
    this.replacePicture(rows, cols, out);
  }

  // Changes the size, keeping the cells of the top left corner.
  resize(rows, cols) {
    if (!(rows >= 1 && cols >= 1 && rows <= MAX_SIDE && cols <= MAX_SIDE)) {
      showStatus(
          `The size must be 1 to ${MAX_SIDE} rows and columns, not ${rows} x ${cols}`, '', true);
      return;
    }
    const old = this.board;
    const out = new Uint8Array(rows * cols);
    for (let r = 0; r < Math.min(rows, old.rows); ++r) {
      for (let c = 0; c < Math.min(cols, old.cols); ++c)
        out[r * cols + c] = old.cells[r * old.cols + c];
    }
    this.replacePicture(rows, cols, out);
    if (this.active) this.view.fit();
  }

  // --- After each edit: the buttons, the share link and a new check ---

  edited() {
    $('undo').disabled = !this.history.canUndo();
    $('redo').disabled = !this.history.canRedo();
    ++this.generation;
    this.report = null;
    this.stats.verdict = null;
    if (this.active) this.linkLater();
    this.check();
  }

  // The address and the share link follow the picture once painting pauses: a link of 40,000
  // cells takes tens of milliseconds to make and to lay out, too long for every stroke.
  linkLater() {
    this.linkStale = true;
    clearTimeout(this.linkTimer);
    this.linkTimer = setTimeout(() => {
      if (this.stroke !== null) {
        this.linkLater();  // after the stroke
      } else if (this.active) {
        this.updateLink();
      }
    }, LINK_DELAY);
  }

  // The picture's link, now; `null` when it is too large for one.
  updateLink() {
    clearTimeout(this.linkTimer);
    this.linkStale = false;
    const {rows, cols, cells} = this.board;
    // A link of a quarter million cells is as long as browsers take comfortably.
    if (rows * cols > 250000) {
      $('share-link').value = 'Too large for a link: export a file instead';
      return null;
    }
    const link = `${location.href.split('#')[0]}#${pictureFragment(cells, rows, cols)}`;
    history.replaceState(null, '', link);
    // A long link in the field would be laid out at every change: its length is shown instead.
    $('share-link').value = link.length <= MAX_SHOWN_LINK ?
        link :
        `${link.slice(0, 40)}… (${link.length.toLocaleString('en')} characters: Copy link)`;
    return link;
  }

  // The link Copy link copies (or the words saying there is none).
  shareLink() {
    const link = this.updateLink();
    return link === null ? $('share-link').value : link;
  }

  clearOverlays() {
    if (!this.board.anyMarks) return;
    this.board.marks.fill(0);
    findOpenLines(this.board);
    if (this.active) this.view.redraw();
  }

  async check() {
    const generation = this.generation;
    this.stats.checking = true;
    showProgress('Checking…');
    let report;
    try {
      const checker = await getChecker();
      if (generation !== this.generation) return;
      report = await checker.check(
          this.puzzle(), {suggest: 3, grid: true, steps: false, hint: null, timeout: 10});
    } catch (error) {
      if (isAbort(error) || generation !== this.generation) return;
      this.stats.checking = false;
      showProgress('');
      if (this.active)
        showStatus('The checker could not check the picture', errorText(error), true);
      return;
    }
    if (generation !== this.generation) return;
    this.stats.checking = false;
    ++this.stats.checks;
    this.report = report;
    if (this.active) this.showReport();
  }

  // The last report on the board and in the status line and the suggestions.
  showReport() {
    const list = $('suggestions');
    list.replaceChildren();
    const {report, board} = this;
    if (report === null) {
      showProgress(this.stats.checking ? 'Checking…' : '');
      return;
    }
    showProgress('');
    this.stats.verdict = report.verdict;
    if (report.error) {
      showStatus('The checker could not read the picture', report.error, true);
      return;
    }
    showStatus(verdictText(report), `${board.rows} × ${board.cols}`);
    board.marks.fill(0);
    if (report.grid && report.verdict !== 'line') {
      report.grid.forEach((row, r) => {
        for (let c = 0; c < row.length; ++c)
          if (row[c] === '?') board.marks[r * board.cols + c] |= OPEN;
      });
    }
    for (const [r, c] of report.differing || [])
      board.marks[(r - 1) * board.cols + c - 1] |= DIFFER;
    findOpenLines(board);
    this.view.redraw();
    for (const suggestion of report.suggestions || []) {
      const item = document.createElement('li');
      const button = document.createElement('button');
      button.type = 'button';
      const flips = suggestion.flip.length === 0 ?
          'the picture as it is' :
          suggestion.flip.length <= 6 ?
          `flip ${suggestion.flip.map(([r, c]) => `(${r},${c})`).join(' ')}` :
          `flip ${suggestion.flip.length} cells`;
      const level = suggestion.level ? `, level ${suggestion.level}` : '';
      button.textContent = `${flips} → ${suggestion.verdict}${level}`;
      button.addEventListener('click', () => this.applySuggestion(suggestion));
      item.append(button);
      list.append(item);
    }
  }

  // A suggestion's flips toggled in the picture, as one edit.
  applySuggestion(suggestion) {
    const {board} = this;
    const indices = suggestion.flip.map(([r, c]) => (r - 1) * board.cols + c - 1);
    if (indices.length === 0) return;
    const before = Uint8Array.from(indices, (index) => board.cells[index]);
    const after = before.map((cell) => 1 - cell);
    this.clearOverlays();
    this.setCells(indices, after);
    this.history.push({indices, before, after});
    this.edited();
  }

  listen() {
    $('undo').addEventListener('click', () => this.undo());
    $('redo').addEventListener('click', () => this.redo());
    $('clear').addEventListener('click', () => this.clear());
    $('invert').addEventListener('click', () => this.invert());
    $('shift-left').addEventListener('click', () => this.shift(0, -1));
    $('shift-right').addEventListener('click', () => this.shift(0, 1));
    $('shift-up').addEventListener('click', () => this.shift(-1, 0));
    $('shift-down').addEventListener('click', () => this.shift(1, 0));
    $('resize').addEventListener(
        'click', () => this.resize(Number($('design-rows').value), Number($('design-cols').value)));
    for (const field of ['title', 'author', 'license'])
      $(field).addEventListener('change', () => this.check());
  }
}
