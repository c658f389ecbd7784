// The page's puzzle helpers under Node: the clues of random pictures against a slow reading of
// their rows as text, share-link fragments written and read back, and the exact words for a
// broken link.
// usage: node --test web/tests/puzzle_test.js
'use strict';

const assert = require('node:assert/strict');
const path = require('node:path');
const test = require('node:test');

const load = () => import(path.join(__dirname, '..', 'site', 'puzzle.js'));

// A small seeded generator (mulberry32).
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

function randomPicture(next) {
  const rows = 1 + Math.floor(next() * 7);
  const cols = 1 + Math.floor(next() * 7);
  const density = next();
  const cells = Uint8Array.from({length: rows * cols}, () => (next() < density ? 1 : 0));
  return {rows, cols, cells};
}

// The clue of a line as text: the lengths of its runs of "1".
const slowClue = (text) => (text.match(/1+/g) || []).map((run) => run.length);

test('clues and share links of 2000 random pictures', async () => {
  const {cluesOf, clueText, pictureFragment, readFragment, goalRows, cellsOfRows} = await load();
  const next = random(5);
  for (let i = 0; i < 2000; ++i) {
    const {rows, cols, cells} = randomPicture(next);
    const lines = [];
    for (let r = 0; r < rows; ++r) lines.push([...cells.slice(r * cols, (r + 1) * cols)].join(''));
    const columns = [];
    for (let c = 0; c < cols; ++c) columns.push(lines.map((line) => line[c]).join(''));
    const what = lines.join('-');
    const clues = cluesOf(cells, rows, cols);
    assert.deepEqual(clues, {rows: lines.map(slowClue), columns: columns.map(slowClue)}, what);
    assert.equal(
        clueText(clues),
        `${clues.rows.map((c) => c.join(' ')).join(',')}\n` +
            `${clues.columns.map((c) => c.join(' ')).join(',')}\n`,
        what);
    assert.equal(pictureFragment(cells, rows, cols), `picture=${what}`);
    assert.deepEqual(readFragment(`#picture=${what}`), {picture: {rows, cols, cells}}, what);
    assert.deepEqual(cellsOfRows(goalRows(cells, rows, cols)), {rows, cols, cells}, what);
  }
});

test('links: clues, no puzzle, and what is wrong with a broken one', async () => {
  const {readFragment, cluesFragment} = await load();
  const text = '3,1,3\n1 1,3,1 1\n';
  const cases = [
    [`#${cluesFragment(text)}`, {clues: text}],
    ['#clues=3%2C1', {clues: '3,1'}],
    ['', null],
    ['#top', null],
    ['#clues=%E0%A4%A', {error: 'the clues of the link are not properly URL-encoded'}],
    ['#picture=', {error: 'the picture of the link has no cells'}],
    ['#picture=101-01', {error: 'row 2 of the link\'s picture has 2 cells, row 1 has 3'}],
    ['#picture=101-0x1', {error: 'row 2 of the link\'s picture has "x" at cell 2, not 1 or 0'}],
    [
      `#picture=${'1'.repeat(1001)}`,
      {error: 'the picture of the link is larger than 1000 cells a side'}
    ],
    ['#picture=1', {picture: {rows: 1, cols: 1, cells: Uint8Array.of(1)}}],
  ];
  for (const [hash, expected] of cases) assert.deepEqual(readFragment(hash), expected, hash);
});
