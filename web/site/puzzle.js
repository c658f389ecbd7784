// A picture and its puzzle, without the page: clues of a picture, the console program's clue
// text, goal rows, and the share-link fragments (#picture=, #clues=). Pure functions, so that
// Node runs them in the tests as the page does.

// The clue of the `count` cells at start, start + step, ...: the lengths of their runs of ones.
export function lineClue(cells, start, step, count) {
  const runs = [];
  let run = 0;
  for (let i = 0, at = start; i < count; ++i, at += step) {
    if (cells[at]) {
      ++run;
    } else if (run > 0) {
      runs.push(run);
      run = 0;
    }
  }
  if (run > 0) runs.push(run);
  return runs;
}

export function rowClue(cells, cols, row) {
  return lineClue(cells, row * cols, 1, cols);
}

export function columnClue(cells, rows, cols, col) {
  return lineClue(cells, col, cols, rows);
}

// The clues of a rows x cols picture (cells: 1 filled, 0 empty, row by row).
export function cluesOf(cells, rows, cols) {
  const rowClues = [];
  for (let r = 0; r < rows; ++r) rowClues.push(rowClue(cells, cols, r));
  const columnClues = [];
  for (let c = 0; c < cols; ++c) columnClues.push(columnClue(cells, rows, cols, c));
  return {rows: rowClues, columns: columnClues};
}

// The two clue lines the console program reads, each ended by a line feed.
export function clueText(clues) {
  const line = (list) => list.map((clue) => clue.join(' ')).join(',');
  return `${line(clues.rows)}\n${line(clues.columns)}\n`;
}

// The picture as rows of '.' (filled) and '#' (empty), as the checker takes a goal.
export function goalRows(cells, rows, cols) {
  const out = [];
  for (let r = 0; r < rows; ++r) {
    let row = '';
    for (let c = 0; c < cols; ++c) row += cells[r * cols + c] ? '.' : '#';
    out.push(row);
  }
  return out;
}

// The cells of rows of '.' (filled) and anything else (empty).
export function cellsOfRows(lines) {
  const rows = lines.length;
  const cols = rows === 0 ? 0 : lines[0].length;
  const cells = new Uint8Array(rows * cols);
  for (let r = 0; r < rows; ++r) {
    for (let c = 0; c < cols; ++c) cells[r * cols + c] = lines[r][c] === '.' ? 1 : 0;
  }
  return {rows, cols, cells};
}

// The largest picture a share link or the designer takes, a side.
export const MAX_SIDE = 1000;

// The fragment of a share link for a picture: "picture=" then the rows, top to bottom, each
// row's cells as 1 (filled) and 0 (empty), rows separated by "-".
export function pictureFragment(cells, rows, cols) {
  const parts = [];
  for (let r = 0; r < rows; ++r) {
    let row = '';
    for (let c = 0; c < cols; ++c) row += cells[r * cols + c] ? '1' : '0';
    parts.push(row);
  }
  return `picture=${parts.join('-')}`;
}

// The fragment for clue text: "clues=" then the two clue lines, URL-encoded.
export function cluesFragment(text) {
  return `clues=${encodeURIComponent(text)}`;
}

// What a location's fragment (with or without its "#") holds: null when it holds no puzzle,
// {picture: {rows, cols, cells}}, {clues: text}, or {error} saying what is wrong and where.
export function readFragment(hash) {
  const fragment = hash.startsWith('#') ? hash.slice(1) : hash;
  if (fragment.startsWith('clues=')) {
    try {
      return {clues: decodeURIComponent(fragment.slice(6))};
    } catch {
      return {error: 'the clues of the link are not properly URL-encoded'};
    }
  }
  if (!fragment.startsWith('picture=')) return null;
  const lines = fragment.slice(8).split('-');
  const cols = lines[0].length;
  if (cols === 0) return {error: 'the picture of the link has no cells'};
  if (lines.length > MAX_SIDE || cols > MAX_SIDE) {
    return {error: `the picture of the link is larger than ${MAX_SIDE} cells a side`};
  }
  const cells = new Uint8Array(lines.length * cols);
  for (let r = 0; r < lines.length; ++r) {
    const line = lines[r];
    if (line.length !== cols) {
      return {
        error: `row ${r + 1} of the link's picture has ${line.length} cells, row 1 has ${cols}`
      };
    }
    for (let c = 0; c < cols; ++c) {
      const cell = line[c];
      if (cell !== '0' && cell !== '1') {
        return {
          error: `row ${r + 1} of the link's picture has "${cell}" at cell ${c + 1}, not 1 or 0`
        };
      }
      cells[r * cols + c] = cell === '1' ? 1 : 0;
    }
  }
  return {picture: {rows: lines.length, cols, cells}};
}
