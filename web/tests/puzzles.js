// Seeded puzzles for the page tests and benchmarks: a picture of filled shapes on an empty
// background or of random cells, and its clues in the program's input format.
'use strict';

// A small seeded generator (mulberry32), so that a seed always gives the same picture.
function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// rows x cols cells (1 filled), made of rectangles and ellipses of many sizes.
function shapesPicture(rows, cols, seed) {
  const next = random(seed);
  const cells = new Uint8Array(rows * cols);
  const shapes = Math.max(1, Math.round((rows * cols) / 400));
  for (let s = 0; s < shapes; ++s) {
    const height = 1 + Math.floor(next() * Math.max(2, rows / 8));
    const width = 1 + Math.floor(next() * Math.max(2, cols / 8));
    const top = Math.floor(next() * rows);
    const left = Math.floor(next() * cols);
    const ellipse = next() < 0.5;
    const value = next() < 0.75 ? 1 : 0;  // some shapes cut holes into others
    for (let r = top; r < Math.min(rows, top + height); ++r) {
      for (let c = left; c < Math.min(cols, left + width); ++c) {
        if (ellipse) {
          const y = (r - top + 0.5) / height - 0.5;
          const x = (c - left + 0.5) / width - 0.5;
          if (x * x + y * y > 0.25) continue;
        }
        cells[r * cols + c] = value;
      }
    }
  }
  return cells;
}

// The clue of the cells at start, start + step, ... (count of them).
function clueOf(cells, start, step, count) {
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
  return runs.join(' ');
}

// The two clue lines of a shapes picture, each ended by a line feed.
function shapesPuzzle(rows, cols, seed) {
  const cells = shapesPicture(rows, cols, seed);
  const rowClues = [];
  for (let r = 0; r < rows; ++r) rowClues.push(clueOf(cells, r * cols, 1, cols));
  const colClues = [];
  for (let c = 0; c < cols; ++c) colClues.push(clueOf(cells, c, cols, rows));
  return `${rowClues.join(',')}\n${colClues.join(',')}\n`;
}

// The two clue lines of a picture whose cells are filled at random, each with probability 1/2:
// with long rows, seconds of line logic in few lines.
function noisePuzzle(rows, cols, seed) {
  const next = random(seed);
  const cells = new Uint8Array(rows * cols);
  for (let i = 0; i < cells.length; ++i) cells[i] = next() < 0.5 ? 1 : 0;
  const rowClues = [];
  for (let r = 0; r < rows; ++r) rowClues.push(clueOf(cells, r * cols, 1, cols));
  const colClues = [];
  for (let c = 0; c < cols; ++c) colClues.push(clueOf(cells, c, cols, rows));
  return `${rowClues.join(',')}\n${colClues.join(',')}\n`;
}

module.exports = {noisePuzzle, shapesPicture, shapesPuzzle};
