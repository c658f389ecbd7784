// The canvas and what it shows: one board at a time, zoom, pan and fit, drawing coalesced into
// animation frames (an edit redraws only its cells), and pointer and keys handed to the mode's
// tool (painting) as cells.
import {drawBoard, drawCells, fitView, layout, MAX_FIT_CELL, readColours} from './drawing.js';

export class BoardView {
  // canvas: the <canvas>; stats: an object that gets drawTime (ms of the last drawing).
  constructor(canvas, stats) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d');
    this.stats = stats;
    this.board = null;
    this.view = null;
    this.place = null;
    this.tool = null;        // {down(index, erase), move(index), up(), key(action, index)} or null
    this.panning = false;    // drag pans even with a tool
    this.full = true;        // the next frame draws everything
    this.dirty = new Set();  // else the cells it draws
    this.dirtyClues = false;
    this.queued = false;
    this.listen();
  }

  size() {
    return {width: this.canvas.clientWidth, height: this.canvas.clientHeight};
  }

  // Shows `board` (null: none), fitted unless `keepView` and the size is unchanged.
  setBoard(board, keepView = false) {
    const same = keepView && this.board !== null && board !== null && this.view !== null &&
        board.rows === this.board.rows && board.cols === this.board.cols;
    this.board = board;
    if (board !== null && !same) {
      const {width, height} = this.size();
      this.view = fitView(board, width, height, this.context);
    }
    // Drawn at once, so that what is shown and what is reported agree.
    this.full = true;
    this.draw();
  }

  redraw() {
    this.full = true;
    this.queue();
  }

  // The cells at `indices` changed (and their lines' clues, with `clues`).
  cellsChanged(indices, clues) {
    for (const index of indices) this.dirty.add(index);
    this.dirtyClues = this.dirtyClues || clues;
    // A wider clue may need wider margins: then all moves.
    if (clues && this.board && this.view) {
      const {width, height} = this.size();
      const place = layout(
          this.board, this.view.cellSize, width, height, this.context, this.view.clues !== false);
      if (!this.place || place.left !== this.place.left || place.top !== this.place.top)
        this.full = true;
    }
    this.queue();
  }

  queue() {
    if (this.queued) return;
    this.queued = true;
    requestAnimationFrame(() => {
      this.queued = false;
      this.draw();
    });
  }

  draw() {
    const {canvas, context} = this;
    const {width, height} = this.size();
    const ratio = window.devicePixelRatio || 1;
    if (canvas.width !== Math.round(width * ratio) ||
        canvas.height !== Math.round(height * ratio)) {
      canvas.width = Math.round(width * ratio);
      canvas.height = Math.round(height * ratio);
      this.full = true;
    }
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    const colours = readColours(canvas);
    const start = performance.now();
    if (this.board === null) {
      context.fillStyle = colours.background;
      context.fillRect(0, 0, width, height);
      delete canvas.dataset.left;
    } else if (this.full || this.dirty.size > 2000 || this.view.cellSize < 2) {
      this.place = drawBoard(context, this.board, this.view, width, height, colours);
    } else {
      drawCells(
          context, this.board, this.view, width, height, colours, this.place, this.dirty,
          this.dirtyClues);
    }
    this.stats.drawTime = performance.now() - start;
    this.full = false;
    this.dirty.clear();
    this.dirtyClues = false;
    if (this.board === null) return;
    // Where the cells are (the grid's corner, which may lie outside the canvas, and the corner
    // of the area they are drawn in), for tests that read the drawn cells back from the pixels.
    canvas.dataset.left = this.place.left - this.view.x;
    canvas.dataset.top = this.place.top - this.view.y;
    canvas.dataset.cellSize = this.view.cellSize;
    canvas.dataset.areaLeft = this.place.left;
    canvas.dataset.areaTop = this.place.top;
    canvas.dataset.clueFont = this.place.fontSize;
  }

  zoomAt(factor, pointX, pointY) {
    if (this.board === null) return;
    const {width, height} = this.size();
    const limit = Math.max(MAX_FIT_CELL * 2, 64);
    const smallest = Math.min(fitView(this.board, width, height, this.context).cellSize, 1);
    const cellSize = Math.min(limit, Math.max(smallest, this.view.cellSize * factor));
    // Keep the grid point under (pointX, pointY) where it is: with the margins of the old size.
    const {view, place} = this;
    const gridX = (view.x + pointX - place.left) / view.cellSize;
    const gridY = (view.y + pointY - place.top) / view.cellSize;
    this.view = {
      cellSize,
      x: gridX * cellSize - (pointX - place.left),
      y: gridY * cellSize - (pointY - place.top)
    };
    this.clamp();
    this.redraw();
  }

  zoomCentre(factor) {
    this.zoomAt(factor, this.canvas.clientWidth / 2, this.canvas.clientHeight / 2);
  }

  panBy(dx, dy) {
    if (this.board === null) return;
    this.view.x += dx;
    this.view.y += dy;
    this.clamp();
    this.redraw();
  }

  // Keep some of the grid in sight.
  clamp() {
    const {width, height} = this.size();
    const maxX = Math.max(0, this.board.cols * this.view.cellSize - width / 2);
    const maxY = Math.max(0, this.board.rows * this.view.cellSize - height / 2);
    this.view.x = Math.min(maxX, Math.max(-width / 2, this.view.x));
    this.view.y = Math.min(maxY, Math.max(-height / 2, this.view.y));
  }

  fit() {
    if (this.board === null) return;
    const {width, height} = this.size();
    this.view = fitView(this.board, width, height, this.context);
    this.redraw();
  }

  // The index of the cell under a pointer at (clientX, clientY), or -1.
  cellAt(clientX, clientY) {
    if (this.board === null || this.place === null) return -1;
    const bounds = this.canvas.getBoundingClientRect();
    const x = clientX - bounds.left - this.place.left + this.view.x;
    const y = clientY - bounds.top - this.place.top + this.view.y;
    if (clientX - bounds.left < this.place.left || clientY - bounds.top < this.place.top) return -1;
    const c = Math.floor(x / this.view.cellSize);
    const r = Math.floor(y / this.view.cellSize);
    if (r < 0 || c < 0 || r >= this.board.rows || c >= this.board.cols) return -1;
    return r * this.board.cols + c;
  }

  // Moves the keyboard cursor to `index` and keeps it in sight.
  moveCursor(index) {
    const {board} = this;
    const old = board.cursor;
    board.cursor = index;
    const r = Math.floor(index / board.cols);
    const c = index - r * board.cols;
    const {width, height} = this.size();
    const size = this.view.cellSize;
    const x = c * size - this.view.x;
    const y = r * size - this.view.y;
    if (x < 0 || y < 0 || x + size > width - this.place.left ||
        y + size > height - this.place.top) {
      this.view.x = c * size - (width - this.place.left) / 2;
      this.view.y = r * size - (height - this.place.top) / 2;
      this.clamp();
      this.redraw();
    } else {
      this.cellsChanged(old >= 0 ? [old, index] : [index], false);
    }
  }

  listen() {
    const {canvas} = this;
    canvas.addEventListener('wheel', (event) => {
      if (this.board === null) return;
      event.preventDefault();
      const bounds = canvas.getBoundingClientRect();
      this.zoomAt(
          Math.exp(-event.deltaY / 300), event.clientX - bounds.left, event.clientY - bounds.top);
    }, {passive: false});
    canvas.addEventListener('contextmenu', (event) => {
      if (this.tool) event.preventDefault();
    });

    let drag = null;  // {pan: true, x, y} or {pan: false, last: index}
    canvas.addEventListener('pointerdown', (event) => {
      canvas.focus();
      if (this.board === null) return;
      canvas.setPointerCapture(event.pointerId);
      const paint = this.tool !== null && !this.panning && event.button !== 1;
      if (!paint) {
        drag = {pan: true, x: event.clientX, y: event.clientY};
        canvas.classList.add('dragging');
        return;
      }
      const index = this.cellAt(event.clientX, event.clientY);
      const erase = event.button === 2 || event.shiftKey || event.altKey;
      drag = {pan: false, last: index};
      if (index >= 0) this.tool.down(index, erase);
    });
    canvas.addEventListener('pointermove', (event) => {
      if (drag === null) return;
      if (drag.pan) {
        this.panBy(drag.x - event.clientX, drag.y - event.clientY);
        drag = {pan: true, x: event.clientX, y: event.clientY};
        return;
      }
      const events = event.getCoalescedEvents ? event.getCoalescedEvents() : [event];
      for (const each of events.length > 0 ? events : [event]) {
        const index = this.cellAt(each.clientX, each.clientY);
        if (index < 0 || index === drag.last) continue;
        // A fast stroke skips cells between two events: the cells on the line between are
        // painted too.
        for (const cell of this.cellsBetween(drag.last, index)) this.tool.move(cell);
        drag.last = index;
      }
    });
    const end = () => {
      if (drag !== null && !drag.pan && this.tool) this.tool.up();
      drag = null;
      canvas.classList.remove('dragging');
    };
    canvas.addEventListener('pointerup', end);
    canvas.addEventListener('pointercancel', end);

    canvas.addEventListener('keydown', (event) => this.onKey(event));
    new ResizeObserver(() => this.redraw()).observe(canvas);
  }

  // The cells on a straight line from `from` (excluded; -1: none) to `to` (included).
  cellsBetween(from, to) {
    if (from < 0) return [to];
    const cols = this.board.cols;
    const [r0, c0, r1, c1] =
        [Math.floor(from / cols), from % cols, Math.floor(to / cols), to % cols];
    const steps = Math.max(Math.abs(r1 - r0), Math.abs(c1 - c0));
    const cells = [];
    for (let i = 1; i <= steps; ++i) {
      const r = Math.round(r0 + ((r1 - r0) * i) / steps);
      const c = Math.round(c0 + ((c1 - c0) * i) / steps);
      cells.push(r * cols + c);
    }
    return cells;
  }

  onKey(event) {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    const step = this.canvas.clientWidth / 8;
    const arrows = {ArrowLeft: [0, -1], ArrowRight: [0, 1], ArrowUp: [-1, 0], ArrowDown: [1, 0]};
    let done = true;
    if (arrows[event.key] && this.tool && !event.shiftKey && this.board) {
      const [dr, dc] = arrows[event.key];
      const {rows, cols} = this.board;
      const at = Math.max(0, this.board.cursor);
      const r = Math.min(rows - 1, Math.max(0, Math.floor(at / cols) + dr));
      const c = Math.min(cols - 1, Math.max(0, (at % cols) + dc));
      this.moveCursor(this.board.cursor < 0 ? 0 : r * cols + c);
    } else if (arrows[event.key]) {
      const [dr, dc] = arrows[event.key];
      this.panBy(dc * step, dr * step);
    } else if (['+', '='].includes(event.key)) {
      this.zoomCentre(1.5);
    } else if (event.key === '-') {
      this.zoomCentre(1 / 1.5);
    } else if (event.key === '0') {
      this.fit();
    } else if (this.tool && this.board && this.board.cursor >= 0 && [
                 ' ', 'Enter', 'x', 'Delete', 'Backspace', '.', 'f'
               ].includes(event.key)) {
      const action = [' ', 'Enter'].includes(event.key) ? 'toggle' :
          ['.', 'f'].includes(event.key)                ? 'fill' :
                                                          'empty';
      this.tool.key(action, this.board.cursor);
    } else {
      done = false;
    }
    if (done) event.preventDefault();
  }
}
