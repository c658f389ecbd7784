// Drawing a board on a canvas: cells, grid lines every 5 cells, the clues along the edges while
// they fit, marks in the margin for the rows and columns with open cells, and the overlays (open
// cells hatched, cells where two solutions differ, wrong cells, a hint's cells, the cursor).
// A whole board is drawn from a one-pixel-per-cell image; an edit redraws only its cells.

// Cell values.
export const EMPTY = 0;
export const FILLED = 1;
export const UNKNOWN = 2;
// Overlay bits, per cell.
export const OPEN = 1;    // line logic leaves it open
export const DIFFER = 2;  // two solutions differ here
export const WRONG = 4;   // the player's value contradicts what is known
export const HINT = 8;    // a cell of the hint shown

// Width of the margin band that marks rows and columns with open cells, in CSS pixels.
const MARK_BAND = 8;
// The smallest cell, in CSS pixels, beside which clue numbers are still readable: a row's clue
// in the smallest font fits its row.
const MIN_CLUE_CELL = 10;
// Clues take at most this share of the canvas on each axis.
const MAX_CLUE_SHARE = 0.45;
// The largest cell a fitted view uses, so that a small grid does not fill a whole screen.
export const MAX_FIT_CELL = 48;

// The colours of the page, from its CSS custom properties (so that the theme follows the CSS).
// Cells keep their colours in every theme: a picture is never shown as its negative.
export function readColours(element) {
  const style = getComputedStyle(element);
  const colour = (name) => style.getPropertyValue(name).trim();
  return {
    background: colour('--canvas-background'),
    filled: colour('--cell-filled'),
    empty: colour('--cell-empty'),
    undecided: colour('--cell-undecided'),
    hatch: colour('--cell-hatch'),
    hatchOnFilled: colour('--cell-hatch-on-filled'),
    line: colour('--grid-line'),
    major: colour('--grid-line-major'),
    text: colour('--clue-text'),
    mark: colour('--mark'),
    wrong: colour('--wrong'),
    cursor: colour('--accent'),
  };
}

// The colours of an exported picture: as printed on paper, whatever the page's theme.
export const PRINT_COLOURS = {
  background: '#ffffff',
  filled: '#1a1a1a',
  empty: '#ffffff',
  undecided: '#b4b4b4',
  hatch: '#5c5c5c',
  hatchOnFilled: '#c8c8c8',
  line: '#c0c0c0',
  major: '#404040',
  text: '#1a1a1a',
  mark: '#e08000',
  wrong: '#d01010',
  cursor: '#0060b0',
};

// [r, g, b] of a CSS colour in #rrggbb form.
function rgb(hex) {
  const value = parseInt(hex.slice(1), 16);
  return [(value >> 16) & 255, (value >> 8) & 255, value & 255];
}

// A board of rows x cols `cells` (EMPTY, FILLED, UNKNOWN) with no overlays, and its clues as
// arrays of numbers (or strings) per row and column.
export function makeBoard(rows, cols, cells, rowClues, colClues) {
  const board = {
    rows,
    cols,
    cells,
    marks: new Uint8Array(rows * cols),
    anyMarks: false,
    cursor: -1,
    openRows: new Uint8Array(rows),
    openCols: new Uint8Array(cols),
    image: null,
    rowClues: [],
    colClues: [],
    rowClueText: [],
    widestRowClue: '',
    deepestColClue: 0,
  };
  setClues(board, rowClues, colClues);
  findOpenLines(board);
  return board;
}

// The board of a line solve's result ({rows, cols, grid: the grid text's bytes, clues: the clue
// lines in decimal}).
export function boardFromResult(result) {
  const {rows, cols, grid} = result;
  const cells = new Uint8Array(rows * cols);
  const valueOf = new Uint8Array(256);
  valueOf[46] = FILLED;  // "."
  valueOf[35] = EMPTY;   // "#"
  valueOf[63] = UNKNOWN;
  for (let r = 0, at = 0, i = 0; r < rows; ++r, ++at) {  // ++at skips the line feed
    for (const end = at + cols; at < end; ++at, ++i) cells[i] = valueOf[grid[at]];
  }
  const [rowLine, colLine] = result.clues.split('\n');
  const clueList = (line) => line.split(',').map((piece) => (piece === '' ? [] : piece.split(' ')));
  return makeBoard(rows, cols, cells, clueList(rowLine), clueList(colLine));
}

// Replaces the clues of the whole board.
export function setClues(board, rowClues, colClues) {
  board.rowClues = rowClues;
  board.colClues = colClues;
  // An empty line's clue is written 0, as on paper.
  board.rowClueText = rowClues.map((clue) => (clue.length === 0 ? '0' : clue.join(' ')));
  board.widestRowClue = board.rowClueText.reduce((a, b) => (b.length > a.length ? b : a), '');
  board.deepestColClue = colClues.reduce((depth, clue) => Math.max(depth, clue.length), 0);
}

// Replaces the clue of one row or one column.
export function setRowClue(board, row, clue) {
  board.rowClues[row] = clue;
  board.rowClueText[row] = clue.length === 0 ? '0' : clue.join(' ');
  if (board.rowClueText[row].length > board.widestRowClue.length) {
    board.widestRowClue = board.rowClueText[row];
  }
}

export function setColumnClue(board, col, clue) {
  board.colClues[col] = clue;
  board.deepestColClue = Math.max(board.deepestColClue, clue.length);
}

// The rows and columns that hold open or unknown cells, after a change of cells or overlays.
export function findOpenLines(board) {
  const {rows, cols, cells, marks, openRows, openCols} = board;
  openRows.fill(0);
  openCols.fill(0);
  board.anyMarks = marks.some((mark) => mark !== 0);
  for (let r = 0, i = 0; r < rows; ++r) {
    for (let c = 0; c < cols; ++c, ++i) {
      if (cells[i] === UNKNOWN || (marks[i] & OPEN) !== 0) {
        openRows[r] = 1;
        openCols[c] = 1;
      }
    }
  }
}

// The board's one-pixel-per-cell image, made when first needed; null when the browser cannot
// make one that large (the limits of common browsers: 32767 pixels a side, 2^28 pixels).
function cellImage(board, colours) {
  if (board.image !== undefined && board.image !== null &&
      board.image.colours === colours.filled + colours.empty) {
    return board.image.canvas;
  }
  const {rows, cols, cells} = board;
  board.image = null;
  if (rows > 32767 || cols > 32767 || rows * cols > 2 ** 28) return null;
  let image;
  const canvas = document.createElement('canvas');
  try {
    image = new ImageData(cols, rows);
    canvas.width = cols;
    canvas.height = rows;
  } catch {
    return null;
  }
  const pixels = new Uint32Array(image.data.buffer);
  // ImageData bytes are R, G, B, A in memory: little-endian words hold them as 0xAABBGGRR.
  const word = ([r, g, b]) => ((255 << 24) | (b << 16) | (g << 8) | r) >>> 0;
  const colourOf = [
    word(rgb(colours.empty)), word(rgb(colours.filled)),
    word(rgb(board.playing ? colours.empty : colours.undecided))
  ];
  for (let i = 0; i < cells.length; ++i) pixels[i] = colourOf[cells[i]];
  const context = canvas.getContext('2d');
  if (context === null) return null;
  context.putImageData(image, 0, 0);
  board.image = {canvas, context, colours: colours.filled + colours.empty, fills: colourOf};
  return canvas;
}

// Sets cell `index` to `value` in the board and its image (the screen is drawn apart).
export function setCell(board, index, value, colours) {
  board.cells[index] = value;
  if (board.image) {
    const {context} = board.image;
    context.fillStyle =
        [colours.empty, colours.filled, board.playing ? colours.empty : colours.undecided][value];
    context.fillRect(index % board.cols, Math.floor(index / board.cols), 1, 1);
  }
}

// Forgets the image, so that the next drawing makes it again from the cells.
export function invalidateImage(board) {
  board.image = null;
}

// Clue numbers are this share of a cell's side, from MIN_CLUE_FONT to MAX_CLUE_FONT pixels.
const CLUE_FONT_SHARE = 0.62;
const MIN_CLUE_FONT = 9;
const MAX_CLUE_FONT = 14;

function clueFontSize(cellSize) {
  return Math.max(MIN_CLUE_FONT, Math.min(MAX_CLUE_FONT, Math.floor(cellSize * CLUE_FONT_SHARE)));
}

// Where the grid starts on the canvas for cells of `cellSize` CSS pixels: the margins hold the
// clues when they fit (and `clues` allows them), and always the band of open-line marks.
export function layout(board, cellSize, width, height, context, clues = true) {
  if (!clues || cellSize < MIN_CLUE_CELL) return {left: MARK_BAND, top: MARK_BAND, fontSize: 0};
  return margins(board, clueFontSize(cellSize), width, height, context);
}

// The margins for clues in `fontSize` pixels, or the band of marks alone (fontSize 0) when the
// clues would take more than their share of the canvas.
function margins(board, fontSize, width, height, context) {
  context.font = `${fontSize}px system-ui, sans-serif`;
  // While the clues follow edits, room for one more number than today's widest and deepest
  // clues, so that painting does not move the grid.
  const more = board.growingClues ? 1 : 0;
  const clueWidth = context.measureText(`${board.widestRowClue}${more ? ' 0' : ''}`).width + 6;
  const clueHeight = (board.deepestColClue + more) * Math.ceil(fontSize * 1.2) + 4;
  if (clueWidth > width * MAX_CLUE_SHARE || clueHeight > height * MAX_CLUE_SHARE)
    return {left: MARK_BAND, top: MARK_BAND, fontSize: 0};
  // On whole pixels: a cell redrawn alone is clipped there, as the whole grid is.
  return {left: Math.ceil(MARK_BAND + clueWidth), top: MARK_BAND + clueHeight, fontSize};
}

// The view that shows the whole grid, its clues too whenever they fit at a readable size, as
// large as the canvas allows, cells at most MAX_FIT_CELL; `clues: false` in it when they do not.
export function fitView(board, width, height, context) {
  const {rows, cols} = board;
  // The grid's outline reaches a pixel past its last cells.
  width -= 1;
  height -= 1;
  const fits = (cellSize) => {
    const place = layout(board, cellSize, width, height, context);
    return place.fontSize > 0 && place.left + cols * cellSize <= width &&
        place.top + rows * cellSize <= height;
  };
  // With clues: each font size has margins of its own, the cells take the room they leave, in
  // the range of cell sizes that use that font.
  let best = 0;
  for (let fontSize = MIN_CLUE_FONT; fontSize <= MAX_CLUE_FONT; ++fontSize) {
    const place = margins(board, fontSize, width, height, context);
    if (place.fontSize === 0) continue;
    const smallest = fontSize === MIN_CLUE_FONT ? MIN_CLUE_CELL : fontSize / CLUE_FONT_SHARE;
    const largest = fontSize === MAX_CLUE_FONT ? Infinity : (fontSize + 1) / CLUE_FONT_SHARE - 1e-6;
    const cellSize =
        Math.min(MAX_FIT_CELL, largest, (width - place.left) / cols, (height - place.top) / rows);
    if (cellSize >= smallest && cellSize > best && fits(cellSize)) best = cellSize;
  }
  if (best > 0) return {cellSize: best, x: 0, y: 0};
  // Without: only the band of marks beside the cells.
  return {
    cellSize: Math.min(MAX_FIT_CELL, (width - MARK_BAND) / cols, (height - MARK_BAND) / rows),
    x: 0,
    y: 0,
    clues: false,
  };
}

// Where things are for `view` ({cellSize, x, y}: cell size and the grid point at the top left
// corner of the grid area, in CSS pixels) with the margins of `place`.
function geometry(board, view, place, width, height) {
  const {cellSize} = view;
  const {left, top} = place;
  return {
    cellSize,
    left,
    top,
    width,
    height,
    firstCol: Math.max(0, Math.floor(view.x / cellSize)),
    firstRow: Math.max(0, Math.floor(view.y / cellSize)),
    lastCol: Math.min(board.cols, Math.ceil((view.x + width - left) / cellSize)),
    lastRow: Math.min(board.rows, Math.ceil((view.y + height - top) / cellSize)),
    cellX: (c) => left + c * cellSize - view.x,
    cellY: (r) => top + r * cellSize - view.y,
  };
}

// Draws `board` seen through `view` on a context whose CSS size is width x height, with the
// margins of `place` (by default the layout for that size). Returns the layout used.
export function drawBoard(
    context, board, view, width, height, colours,
    place = layout(board, view.cellSize, width, height, context, view.clues !== false)) {
  const g = geometry(board, view, place, width, height);
  context.fillStyle = colours.background;
  context.fillRect(0, 0, width, height);
  context.save();
  context.beginPath();
  context.rect(g.left, g.top, width - g.left, height - g.top);
  context.clip();
  const image = cellImage(board, colours);
  if (image === null) {
    context.fillStyle = colours.text;
    context.textAlign = 'left';
    context.textBaseline = 'top';
    context.font = '14px system-ui, sans-serif';
    context.fillText(
        'Too large for this browser to draw: copy the grid text instead', g.left + 8, g.top + 8);
  } else {
    drawArea(context, board, g, colours, image, g.firstRow, g.lastRow, g.firstCol, g.lastCol);
  }
  context.restore();
  drawMargins(context, board, place, g, colours);
  return place;
}

// Draws only the cells at `indices` (and their clues' margins when `clues` is set), after an
// edit of a board drawn by drawBoard with the same view and place.
export function drawCells(context, board, view, width, height, colours, place, indices, clues) {
  const g = geometry(board, view, place, width, height);
  const image = cellImage(board, colours);
  if (image === null) return;
  const {cellSize} = g;
  const {cols} = board;
  const ratio = context.getTransform().a;  // device pixels a CSS pixel
  for (const index of indices) {
    const r = Math.floor(index / cols);
    const c = index - r * cols;
    if (r < g.firstRow || r >= g.lastRow || c < g.firstCol || c >= g.lastCol) continue;
    // The cell and 2 pixels around it (its lines), the clip's edges on whole device pixels:
    // a clip edge across a pixel would blend the new drawing with the old.
    const x0 = Math.floor(Math.max(g.left, g.cellX(c) - 2) * ratio) / ratio;
    const y0 = Math.floor(Math.max(g.top, g.cellY(r) - 2) * ratio) / ratio;
    const x1 = Math.ceil((g.cellX(c) + cellSize + 2) * ratio) / ratio;
    const y1 = Math.ceil((g.cellY(r) + cellSize + 2) * ratio) / ratio;
    context.save();
    context.beginPath();
    context.rect(x0, y0, x1 - x0, y1 - y0);
    context.clip();
    context.fillStyle = colours.background;
    context.fillRect(x0, y0, x1 - x0, y1 - y0);
    // Two cells either way cover the clip for cells down to 2 pixels.
    drawArea(
        context, board, g, colours, image, Math.max(0, r - 2), Math.min(board.rows, r + 3),
        Math.max(0, c - 2), Math.min(cols, c + 3));
    context.restore();
  }
  if (clues) drawMargins(context, board, place, g, colours);
}

// The cells of rows r0..r1-1 and columns c0..c1-1, their overlays and their grid lines.
function drawArea(context, board, g, colours, image, r0, r1, c0, c1) {
  if (r1 <= r0 || c1 <= c0) return;
  const {cellSize} = g;
  // Shrunk below a pixel per cell, averaging keeps open areas visible as grey.
  context.imageSmoothingEnabled = cellSize < 1;
  context.drawImage(
      image, c0, r0, c1 - c0, r1 - r0, g.cellX(c0), g.cellY(r0), (c1 - c0) * cellSize,
      (r1 - r0) * cellSize);
  if (cellSize >= 6) drawOverlays(context, board, g, colours, r0, r1, c0, c1);
  drawGridLines(context, board, g, colours, r0, r1, c0, c1);
  if (board.cursor >= 0) {
    const r = Math.floor(board.cursor / board.cols);
    const c = board.cursor - r * board.cols;
    if (r >= r0 && r < r1 && c >= c0 && c < c1) {
      context.strokeStyle = colours.cursor;
      context.lineWidth = Math.max(2, cellSize / 8);
      const inset = context.lineWidth / 2;
      context.strokeRect(
          g.cellX(c) + inset, g.cellY(r) + inset, cellSize - 2 * inset, cellSize - 2 * inset);
    }
  }
}

// Open cells get diagonal strokes (so that they differ from filled and empty cells by pattern as
// well as by shade), cells where solutions differ a ringed dot, wrong cells a cross, hint cells
// a frame.
function drawOverlays(context, board, g, colours, r0, r1, c0, c1) {
  const {cells, marks, cols, openRows} = board;
  const {cellSize} = g;
  const hatches = [new Path2D(), new Path2D()];  // on light cells, on filled cells
  const dots = new Path2D();
  const emptyDots = new Path2D();  // a person's empty cells, in play
  const crosses = new Path2D();
  const frames = [];
  let any = false;
  for (let r = r0; r < r1; ++r) {
    if (!openRows[r] && !board.anyMarks && !board.playing) continue;
    const y = g.cellY(r);
    for (let c = c0, i = r * cols + c0; c < c1; ++c, ++i) {
      const mark = marks[i];
      if (board.playing ? cells[i] !== EMPTY && mark === 0 : cells[i] !== UNKNOWN && mark === 0)
        continue;
      any = true;
      const x = g.cellX(c);
      if (board.playing && cells[i] === EMPTY) {
        // A square on whole pixels: a round dot's edge pixels come out a shade apart when the
        // cell is drawn alone and when drawn with the whole grid.
        const side = Math.max(2, Math.round(cellSize * 0.16));
        emptyDots.rect(
            Math.round(x + (cellSize - side) / 2), Math.round(y + (cellSize - side) / 2), side,
            side);
      }
      if ((cells[i] === UNKNOWN && !board.playing) || (mark & OPEN)) {
        const path = hatches[cells[i] === FILLED ? 1 : 0];
        path.moveTo(x + 1, y + cellSize - 1);
        path.lineTo(x + cellSize - 1, y + 1);
        if (cellSize >= 14) {
          path.moveTo(x + 1, y + cellSize / 2);
          path.lineTo(x + cellSize / 2, y + 1);
          path.moveTo(x + cellSize / 2, y + cellSize - 1);
          path.lineTo(x + cellSize - 1, y + cellSize / 2);
        }
      }
      if (mark & DIFFER) {
        dots.moveTo(x + cellSize * 0.78, y + cellSize / 2);
        dots.arc(x + cellSize / 2, y + cellSize / 2, cellSize * 0.28, 0, 2 * Math.PI);
      }
      if (mark & WRONG) {
        crosses.moveTo(x + cellSize * 0.2, y + cellSize * 0.2);
        crosses.lineTo(x + cellSize * 0.8, y + cellSize * 0.8);
        crosses.moveTo(x + cellSize * 0.8, y + cellSize * 0.2);
        crosses.lineTo(x + cellSize * 0.2, y + cellSize * 0.8);
      }
      if (mark & HINT) frames.push([x, y]);
    }
  }
  if (!any) return;
  context.lineWidth = Math.max(1, cellSize / 12);
  context.strokeStyle = colours.hatch;
  context.stroke(hatches[0]);
  context.strokeStyle = colours.hatchOnFilled;
  context.stroke(hatches[1]);
  context.fillStyle = colours.hatch;
  context.fill(emptyDots);
  context.fillStyle = colours.mark;
  context.fill(dots);
  context.lineWidth = Math.max(1, cellSize / 14);
  context.strokeStyle = colours.filled;
  context.stroke(dots);
  context.lineWidth = Math.max(2, cellSize / 7);
  context.strokeStyle = colours.wrong;
  context.stroke(crosses);
  context.strokeStyle = colours.mark;
  context.lineWidth = Math.max(2, cellSize / 6);
  for (const [x, y] of frames) {
    const inset = context.lineWidth / 2 + 1;
    context.strokeRect(x + inset, y + inset, cellSize - 2 * inset, cellSize - 2 * inset);
  }
}

// Thin lines between cells when cells are large enough, stronger ones every 5 cells, and the
// grid's outline.
function drawGridLines(context, board, g, colours, r0, r1, c0, c1) {
  const {cellSize} = g;
  const x0 = g.cellX(c0);
  const x1 = g.cellX(c1);
  const y0 = g.cellY(r0);
  const y1 = g.cellY(r1);
  // Lines as filled rectangles on whole pixels rather than strokes, so that a line covers each
  // pixel alike however long the piece of it drawn (a cell's redraw draws a short piece).
  const lines = (every, style, lineWidth) => {
    context.beginPath();
    const back = lineWidth === 1 ? 0 : lineWidth / 2;
    for (let c = Math.ceil(c0 / every) * every; c <= c1; c += every) {
      context.rect(Math.round(g.cellX(c)) - back, y0, lineWidth, y1 - y0);
    }
    for (let r = Math.ceil(r0 / every) * every; r <= r1; r += every) {
      context.rect(x0, Math.round(g.cellY(r)) - back, x1 - x0, lineWidth);
    }
    context.fillStyle = style;
    context.fill();
  };
  if (cellSize >= 5) lines(1, colours.line, 1);
  if (cellSize * 5 >= 8) lines(5, colours.major, cellSize >= 16 ? 2 : 1);
  context.strokeStyle = colours.major;
  context.lineWidth = 2;
  context.strokeRect(g.cellX(0), g.cellY(0), board.cols * cellSize, board.rows * cellSize);
}

// The left and top margins: the band of marks next to the grid and, when they fit, the clues.
function drawMargins(context, board, place, g, colours) {
  const {left, top, fontSize} = place;
  const {width, height, cellSize, firstRow, lastRow, firstCol, lastCol} = g;
  context.fillStyle = colours.background;
  context.fillRect(0, 0, left, height);
  context.fillRect(0, 0, width, top);

  context.save();
  context.beginPath();
  context.rect(0, top, left, height - top);
  context.rect(left, 0, width - left, top);
  context.clip();
  // A mark spans its row or column, and at least 3 pixels, centred on it, so that a single open
  // line of a big grid stays in sight.
  const span = cellSize >= 4 ? cellSize - 2 : 3;
  const offset = (cellSize - span) / 2;
  context.fillStyle = colours.mark;
  for (let r = firstRow; r < lastRow; ++r) {
    if (board.openRows[r])
      context.fillRect(left - MARK_BAND + 1, g.cellY(r) + offset, MARK_BAND - 3, span);
  }
  for (let c = firstCol; c < lastCol; ++c) {
    if (board.openCols[c])
      context.fillRect(g.cellX(c) + offset, top - MARK_BAND + 1, span, MARK_BAND - 3);
  }

  if (fontSize > 0) {
    context.font = `${fontSize}px system-ui, sans-serif`;
    context.fillStyle = colours.text;
    context.textBaseline = 'middle';
    context.textAlign = 'right';
    for (let r = firstRow; r < lastRow; ++r) {
      context.fillText(board.rowClueText[r], left - MARK_BAND - 3, g.cellY(r) + cellSize / 2);
    }
    context.textAlign = 'center';
    const lineHeight = Math.ceil(fontSize * 1.2);
    for (let c = firstCol; c < lastCol; ++c) {
      const clue = board.colClues[c].length === 0 ? ['0'] : board.colClues[c];
      const x = g.cellX(c) + cellSize / 2;
      for (let i = 0; i < clue.length; ++i) {
        const y = top - MARK_BAND - 2 - (clue.length - i - 0.5) * lineHeight;
        context.fillText(String(clue[i]), x, y, cellSize - 1);
      }
    }
  }
  context.restore();
}

// The whole board with its clues on a canvas of its own, cells of at most `cellSize` pixels and
// the picture at most 8192 pixels a side (what browsers can encode), for saving as PNG.
export function boardCanvas(board, cellSize, colours = PRINT_COLOURS) {
  const largest = 8192;
  const out = document.createElement('canvas');
  const context = out.getContext('2d');
  const size = Math.max(1, Math.min(cellSize, largest / Math.max(board.rows, board.cols)));
  const place = layout(board, size, Infinity, Infinity, context);
  out.width = Math.ceil(place.left + board.cols * size + 2);
  out.height = Math.ceil(place.top + board.rows * size + 2);
  const saved = board.image;
  board.image = null;  // the image of the print colours
  const cursor = board.cursor;
  board.cursor = -1;
  drawBoard(context, board, {cellSize: size, x: 0, y: 0}, out.width, out.height, colours, place);
  board.image = saved;
  board.cursor = cursor;
  return out;
}
