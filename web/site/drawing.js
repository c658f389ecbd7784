// Drawing a solved grid on a canvas: cells, grid lines every 5 cells, the clues along the edges
// while they fit, and marks in the margin for the rows and columns that hold undecided cells.

const FILLED = 46;     // "."
const EMPTY = 35;      // "#"
const UNDECIDED = 63;  // "?"

// Width of the margin band that marks rows and columns with undecided cells, in CSS pixels.
const MARK_BAND = 8;
// The smallest cell, in CSS pixels, beside which clue numbers are still readable.
const MIN_CLUE_CELL = 11;
// Clues take at most this share of the canvas on each axis.
const MAX_CLUE_SHARE = 0.45;
// The largest cell a fitted view uses, so that a small grid does not fill a whole screen.
export const MAX_FIT_CELL = 48;

// The colours of the page, from its CSS custom properties (so that dark mode follows the CSS).
export function readColours(element) {
  const style = getComputedStyle(element);
  const colour = (name) => style.getPropertyValue(name).trim();
  return {
    background: colour('--canvas-background'),
    filled: colour('--cell-filled'),
    empty: colour('--cell-empty'),
    undecided: colour('--cell-undecided'),
    hatch: colour('--cell-hatch'),
    line: colour('--grid-line'),
    major: colour('--grid-line-major'),
    text: colour('--clue-text'),
    mark: colour('--mark'),
  };
}

// [r, g, b] of a CSS colour in #rrggbb form.
function rgb(hex) {
  const value = parseInt(hex.slice(1), 16);
  return [(value >> 16) & 255, (value >> 8) & 255, value & 255];
}

// What drawing needs from a solve result ({rows, cols, grid: the grid text's bytes, clues: the
// clue lines in decimal}): one pixel per cell in a canvas of its own, the rows and columns that
// hold undecided cells, the clues as strings, and the count of decided cells.
export function preparePicture(result, colours) {
  const {rows, cols, grid} = result;
  return {
    rows, cols, grid, ...openLines(rows, cols, grid), cells: cellImage(rows, cols, grid, colours),
    ...clueLists(result.clues), rowClueText: null, widestRowClue: null,
  };
}

// A canvas with one pixel per cell, or null when the browser cannot make one that large (the
// limits of common browsers: 32767 pixels a side, 2^28 pixels).
function cellImage(rows, cols, grid, colours) {
  if (rows > 32767 || cols > 32767 || rows * cols > 2 ** 28) return null;
  let image;
  const cells = document.createElement('canvas');
  try {
    image = new ImageData(cols, rows);
    cells.width = cols;
    cells.height = rows;
  } catch {
    return null;
  }
  const pixels = new Uint32Array(image.data.buffer);
  // ImageData bytes are R, G, B, A in memory: little-endian words hold them as 0xAABBGGRR.
  const word = ([r, g, b]) => ((255 << 24) | (b << 16) | (g << 8) | r) >>> 0;
  const colourOf = new Uint32Array(256);  // by the byte of the grid text
  colourOf[FILLED] = word(rgb(colours.filled));
  colourOf[EMPTY] = word(rgb(colours.empty));
  colourOf[UNDECIDED] = word(rgb(colours.undecided));
  for (let r = 0, at = 0, p = 0; r < rows; ++r, ++at) {  // ++at skips the line feed
    for (const end = at + cols; at < end; ++at, ++p) pixels[p] = colourOf[grid[at]];
  }
  const context = cells.getContext('2d');
  if (context === null) return null;
  context.putImageData(image, 0, 0);
  return cells;
}

// The rows and columns that hold undecided cells, and the count of decided cells.
function openLines(rows, cols, grid) {
  const openRows = new Uint8Array(rows);
  const openCols = new Uint8Array(cols);
  let undecided = 0;
  for (let at = grid.indexOf(UNDECIDED); at !== -1; at = grid.indexOf(UNDECIDED, at + 1)) {
    const r = Math.floor(at / (cols + 1));
    openRows[r] = 1;
    openCols[at - r * (cols + 1)] = 1;
    ++undecided;
  }
  return {openRows, openCols, decided: rows * cols - undecided};
}

function clueLists(clues) {
  const [rowLine, colLine] = clues.split('\n');
  const clueList = (line) => line.split(',').map((piece) => (piece === '' ? [] : piece.split(' ')));
  return {rowClues: clueList(rowLine), colClues: clueList(colLine)};
}

function clueFontSize(cellSize) {
  return Math.max(9, Math.min(14, Math.floor(cellSize * 0.62)));
}

// Where the grid starts on the canvas for cells of `cellSize` CSS pixels: the margins hold the
// clues when they fit, and always the band of undecided marks.
export function layout(picture, cellSize, width, height, context) {
  let left = MARK_BAND;
  let top = MARK_BAND;
  let fontSize = 0;
  if (cellSize >= MIN_CLUE_CELL) {
    fontSize = clueFontSize(cellSize);
    if (picture.rowClueText === null) {
      picture.rowClueText = picture.rowClues.map((clue) => clue.join(' '));
      picture.widestRowClue =
          picture.rowClueText.reduce((a, b) => (b.length > a.length ? b : a), '');
    }
    context.font = `${fontSize}px system-ui, sans-serif`;
    const clueWidth = context.measureText(picture.widestRowClue).width + 6;
    const deepest = picture.colClues.reduce((depth, clue) => Math.max(depth, clue.length), 0);
    const clueHeight = deepest * Math.ceil(fontSize * 1.2) + 4;
    if (clueWidth <= width * MAX_CLUE_SHARE && clueHeight <= height * MAX_CLUE_SHARE) {
      left += clueWidth;
      top += clueHeight;
    } else {
      fontSize = 0;
    }
  }
  return {left, top, fontSize};
}

// The view that shows the whole grid as large as the canvas allows, cells at most MAX_FIT_CELL.
export function fitView(picture, width, height, context) {
  const fits = (cellSize) => {
    const {left, top} = layout(picture, cellSize, width, height, context);
    return left + picture.cols * cellSize <= width && top + picture.rows * cellSize <= height;
  };
  let cellSize = Math.min(MAX_FIT_CELL, (width - MARK_BAND) / picture.cols,
                          (height - MARK_BAND) / picture.rows);
  // Clue margins shrink the room for cells: step down until the whole grid fits.
  while (cellSize > 0.05 && !fits(cellSize)) {
    cellSize = cellSize > 2 ? Math.floor(cellSize - 1) : cellSize * 0.9;
  }
  return {cellSize, x: 0, y: 0};
}

// Draws `picture` seen through `view` ({cellSize, x, y}: cell size and the grid point at the top
// left corner of the grid area, in CSS pixels) on a context whose CSS size is width x height,
// with the margins of `place` (by default the layout for that size). Returns the layout used.
export function drawPicture(context, picture, view, width, height, colours,
                            place = layout(picture, view.cellSize, width, height, context)) {
  const {cellSize} = view;
  const {left, top} = place;
  context.fillStyle = colours.background;
  context.fillRect(0, 0, width, height);

  // The visible range of cells.
  const firstCol = Math.max(0, Math.floor(view.x / cellSize));
  const firstRow = Math.max(0, Math.floor(view.y / cellSize));
  const lastCol = Math.min(picture.cols, Math.ceil((view.x + width - left) / cellSize));
  const lastRow = Math.min(picture.rows, Math.ceil((view.y + height - top) / cellSize));
  const cellX = (c) => left + c * cellSize - view.x;
  const cellY = (r) => top + r * cellSize - view.y;

  context.save();
  context.beginPath();
  context.rect(left, top, width - left, height - top);
  context.clip();
  if (picture.cells === null) {
    context.fillStyle = colours.text;
    context.textAlign = 'left';
    context.textBaseline = 'top';
    context.font = '14px system-ui, sans-serif';
    context.fillText('Too large for this browser to draw: copy the grid text instead', left + 8,
                     top + 8);
  } else if (lastCol > firstCol && lastRow > firstRow) {
    // Shrunk below a pixel per cell, averaging keeps undecided areas visible as grey.
    context.imageSmoothingEnabled = cellSize < 1;
    context.drawImage(picture.cells, firstCol, firstRow, lastCol - firstCol, lastRow - firstRow,
                      cellX(firstCol), cellY(firstRow), (lastCol - firstCol) * cellSize,
                      (lastRow - firstRow) * cellSize);
  }
  if (cellSize >= 6 && picture.cells !== null) hatchUndecided(context, picture, firstRow, lastRow, firstCol, lastCol,
                                    cellX, cellY, cellSize, colours);
  drawGridLines(context, picture, firstRow, lastRow, firstCol, lastCol, cellX, cellY, cellSize,
                colours);
  context.restore();

  drawMargins(context, picture, place, firstRow, lastRow, firstCol, lastCol, cellX, cellY,
              cellSize, width, height, colours);
  return place;
}

// Undecided cells get a diagonal stroke across their grey, so that they differ from filled
// and empty cells by pattern as well as by shade.
function hatchUndecided(context, picture, firstRow, lastRow, firstCol, lastCol, cellX, cellY,
                        cellSize, colours) {
  const {grid, cols, openRows} = picture;
  context.beginPath();
  for (let r = firstRow; r < lastRow; ++r) {
    if (!openRows[r]) continue;
    const y = cellY(r);
    for (let c = firstCol, at = r * (cols + 1) + firstCol; c < lastCol; ++c, ++at) {
      if (grid[at] !== UNDECIDED) continue;
      const x = cellX(c);
      context.moveTo(x + 1, y + cellSize - 1);
      context.lineTo(x + cellSize - 1, y + 1);
      if (cellSize >= 14) {
        context.moveTo(x + 1, y + cellSize / 2);
        context.lineTo(x + cellSize / 2, y + 1);
        context.moveTo(x + cellSize / 2, y + cellSize - 1);
        context.lineTo(x + cellSize - 1, y + cellSize / 2);
      }
    }
  }
  context.strokeStyle = colours.hatch;
  context.lineWidth = Math.max(1, cellSize / 12);
  context.stroke();
}

// Thin lines between cells when cells are large enough, stronger ones every 5 cells, and the
// grid's outline.
function drawGridLines(context, picture, firstRow, lastRow, firstCol, lastCol, cellX, cellY,
                       cellSize, colours) {
  const x0 = cellX(firstCol);
  const x1 = cellX(lastCol);
  const y0 = cellY(firstRow);
  const y1 = cellY(lastRow);
  const lines = (every, style, lineWidth) => {
    context.beginPath();
    const offset = lineWidth % 2 === 1 ? 0.5 : 0;
    for (let c = Math.ceil(firstCol / every) * every; c <= lastCol; c += every) {
      const x = Math.round(cellX(c)) + offset;
      context.moveTo(x, y0);
      context.lineTo(x, y1);
    }
    for (let r = Math.ceil(firstRow / every) * every; r <= lastRow; r += every) {
      const y = Math.round(cellY(r)) + offset;
      context.moveTo(x0, y);
      context.lineTo(x1, y);
    }
    context.strokeStyle = style;
    context.lineWidth = lineWidth;
    context.stroke();
  };
  if (cellSize >= 5) lines(1, colours.line, 1);
  if (cellSize * 5 >= 8) lines(5, colours.major, cellSize >= 16 ? 2 : 1);
  context.strokeStyle = colours.major;
  context.lineWidth = 2;
  context.strokeRect(cellX(0), cellY(0), picture.cols * cellSize, picture.rows * cellSize);
}

// The left and top margins: the band of marks next to the grid and, when they fit, the clues.
function drawMargins(context, picture, place, firstRow, lastRow, firstCol, lastCol, cellX, cellY,
                     cellSize, width, height, colours) {
  const {left, top, fontSize} = place;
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
    if (picture.openRows[r]) {
      context.fillRect(left - MARK_BAND + 1, cellY(r) + offset, MARK_BAND - 3, span);
    }
  }
  for (let c = firstCol; c < lastCol; ++c) {
    if (picture.openCols[c]) {
      context.fillRect(cellX(c) + offset, top - MARK_BAND + 1, span, MARK_BAND - 3);
    }
  }

  if (fontSize > 0) {
    context.font = `${fontSize}px system-ui, sans-serif`;
    context.fillStyle = colours.text;
    context.textBaseline = 'middle';
    context.textAlign = 'right';
    for (let r = firstRow; r < lastRow; ++r) {
      context.fillText(picture.rowClueText[r], left - MARK_BAND - 3, cellY(r) + cellSize / 2);
    }
    context.textAlign = 'center';
    const lineHeight = Math.ceil(fontSize * 1.2);
    for (let c = firstCol; c < lastCol; ++c) {
      const clue = picture.colClues[c];
      const x = cellX(c) + cellSize / 2;
      for (let i = 0; i < clue.length; ++i) {
        const y = top - MARK_BAND - 2 - (clue.length - i - 0.5) * lineHeight;
        context.fillText(clue[i], x, y, cellSize - 1);
      }
    }
  }
  context.restore();
}
