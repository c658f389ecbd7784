// Solve mode's play: a person fills the cells of the solved puzzle's grid; a cell that contradicts
// what line logic decides is crossed out at once, and Hint asks the checker for the next step of
// the hint trail from the person's grid.
import {errorText, getChecker, hintText, isAbort} from './checking.js';
import {EMPTY, FILLED, findOpenLines, HINT, makeBoard, readColours, setCell, UNKNOWN, WRONG} from './drawing.js';
import {showStatus} from './status.js';

const $ = (id) => document.getElementById(id);

export class Player {
  // view: the BoardView; stats: what the tests read (hinting).
  constructor(view, stats) {
    this.view = view;
    this.stats = stats;
    this.solved = null;  // the line solve's board: what the cells are checked against
    this.board = null;   // the person's grid
    this.puzzle = null;  // {rows, columns} for the checker
    this.stroke = null;
    this.active = false;
  }

  // Starts play on the solved board `solved` of `puzzle`; a fresh grid of unknown cells.
  start(solved, puzzle) {
    this.solved = solved;
    this.puzzle = puzzle;
    const cells = new Uint8Array(solved.rows * solved.cols).fill(UNKNOWN);
    this.board = makeBoard(solved.rows, solved.cols, cells, solved.rowClues, solved.colClues);
    this.board.playing = true;  // unknown cells plain, empty ones dotted
    this.board.openRows.fill(0);
    this.board.openCols.fill(0);
    this.active = true;
    this.view.tool = this.tool();
    this.view.setBoard(this.board, true);
    $('hint').disabled = false;
    showStatus('Play: fill the cells; wrong ones are crossed out', this.progressText());
  }

  stop() {
    this.active = false;
    $('hint').disabled = true;
  }

  tool() {
    return {
      down: (index, erase) => {
        const now = this.board.cells[index];
        this.value = erase  ? (now === EMPTY ? UNKNOWN : EMPTY) :
            now === UNKNOWN ? FILLED :
            now === FILLED  ? EMPTY :
                              UNKNOWN;
        this.stroke = true;
        this.set(index, this.value);
      },
      move: (index) => {
        if (this.stroke) this.set(index, this.value);
      },
      up: () => {
        this.stroke = null;
        this.after();
      },
      key: (action, index) => {
        const now = this.board.cells[index];
        this.set(
            index,
            action === 'fill'      ? FILLED :
                action === 'empty' ? EMPTY :
                now === UNKNOWN    ? FILLED :
                now === FILLED     ? EMPTY :
                                     UNKNOWN);
        this.after();
      },
    };
  }

  // Sets a cell, crossed out when line logic decided it the other way; hint frames go.
  set(index, value) {
    const {board, solved} = this;
    this.clearHint();
    setCell(board, index, value, readColours(this.view.canvas));
    const known = solved.cells[index];
    const wrong = value !== UNKNOWN && known !== UNKNOWN && known !== value;
    board.marks[index] = wrong ? WRONG : 0;
    board.anyMarks = board.anyMarks || wrong;
    this.view.cellsChanged([index], false);
  }

  clearHint() {
    const {board} = this;
    if (!this.hinted) return;
    this.hinted = false;
    const changed = [];
    for (let i = 0; i < board.marks.length; ++i) {
      if (board.marks[i] & HINT) {
        board.marks[i] &= ~HINT;
        changed.push(i);
      }
    }
    this.view.cellsChanged(changed, false);
  }

  progressText() {
    const {cells, marks} = this.board;
    let set = 0;
    let wrong = 0;
    for (let i = 0; i < cells.length; ++i) {
      if (cells[i] !== UNKNOWN) ++set;
      if (marks[i] & WRONG) ++wrong;
    }
    return `${set.toLocaleString('en')} of ${cells.length.toLocaleString('en')} cells set, ` +
        `${wrong.toLocaleString('en')} wrong`;
  }

  after() {
    const {cells} = this.board;
    const done = this.solved.cells.every((cell, i) => cell !== UNKNOWN && cell === cells[i]);
    showStatus(
        done ? 'Solved: every cell is right' : 'Play: fill the cells; wrong ones are crossed out',
        this.progressText());
  }

  // The next step from the person's grid, its cells framed (or the wrong cells crossed out).
  async hint() {
    if (!this.active) return;
    const {board} = this;
    const rows = [];
    for (let r = 0; r < board.rows; ++r) {
      let row = '';
      for (let c = 0; c < board.cols; ++c) row += '#.?'[board.cells[r * board.cols + c]];
      rows.push(row);
    }
    this.stats.hinting = true;
    let report;
    try {
      const checker = await getChecker();
      report = await checker.check(
          this.puzzle, {suggest: 0, grid: false, steps: false, hint: rows, timeout: 10});
    } catch (error) {
      this.stats.hinting = false;
      if (!isAbort(error)) showStatus('The checker could not give a hint', errorText(error), true);
      return;
    }
    this.stats.hinting = false;
    if (!this.active || report.error) {
      if (report.error) showStatus('The checker could not give a hint', report.error, true);
      return;
    }
    const hint = report.hint;
    const changed = [];
    for (const [r, c] of (hint && (hint.cells || hint.wrong)) || []) {
      const index = (r - 1) * board.cols + c - 1;
      board.marks[index] |= hint.wrong ? WRONG : HINT;
      changed.push(index);
    }
    this.hinted = true;
    findOpenLines(board);
    board.openRows.fill(0);
    board.openCols.fill(0);
    this.view.cellsChanged(changed, false);
    showStatus(hintText(hint), this.progressText());
  }
}
