// The module under Node: real puzzles byte for byte, the program's failure messages, and the
// number forms of the clues.
// usage: node --test web/tests/module_test.js   (NONOGRAM_WEB_SITE: the built site folder,
// default build-wasm/web/site; NONOGRAM_PUZZLES_DIR: default ../shared/puzzles next to the
// checkout)
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');

const {noisePuzzle} = require('./puzzles.js');

const checkout = path.resolve(__dirname, '..', '..');
const site = path.resolve(process.env.NONOGRAM_WEB_SITE || path.join(checkout, 'build-wasm/web/site'));
const puzzles = path.resolve(process.env.NONOGRAM_PUZZLES_DIR || path.join(checkout, '../shared/puzzles'));

const createNonogramModule = require(path.join(site, 'nonogram.js'));
const {solvePuzzleText} = require(path.join(site, 'solve.js'));
const ready = createNonogramModule();

// The grid text on success, else "failure: MESSAGE".
async function solve(input) {
  const result = solvePuzzleText(await ready, input);
  return result.ok ? new TextDecoder().decode(result.grid) : `failure: ${result.message}`;
}

const tooFewLines =
    'failure: Main:33:9-60: Irrefutable pattern failed for pattern (rowDefsLine : colDefsLine : _)\n';
const noSolution = 'failure: Line has no possible solution';
const noParse = 'failure: Prelude.read: no parse';
const example = '...\n#.#\n...\n';

test('the worked example, its variants and the failures, with the exact messages', async () => {
  const cases = [
    ['3,1,3\n1 1,3,1 1\n', example],
    ['3,1,3\n1 1,3,1 1', example],
    ['3,1,3\r\n1 1,3,1 1\r\nanything\n', example],
    ['3\t,1,\u00a03\u3000\n 1 1 , 3 , 1 1 \n', example],
    ['0 3 0,1,3\n1 0 1,3,1 1\n', example],
    ['3,,3\n1 1,1 1,1 1\n', '...\n###\n...\n'],
    ['3,1,3\n1 1,3,1 1,\n', '...#\n#.##\n...#\n'],
    ['\n\n', '#\n'],
    [',\n,\n', '##\n##\n'],
    ['1,1\n1,1\n', '??\n??\n'],
    ['1 1\n1,0,1\n', '.#.\n'],
    ['', tooFewLines],
    ['3,1,3', tooFewLines],
    ['3,1,3\n', tooFewLines],
    ['\n', tooFewLines],
    ['x\n', tooFewLines],
    ['1,1\n2,2\n', noSolution],
    ['2147483648,1,3\n1 1,3,1 1\n', noSolution],
    ['3,1,+3\n1 1,3,1 1\n', noParse],
    ['\ufeff3,1,3\n1 1,3,1 1\n', noParse],
    // More cells than 32-bit WebAssembly can address: reported as the program reports it.
    [`${','.repeat(70000)}\n${','.repeat(70000)}\n`, 'failure: out of memory'],
    // Bytes that are not UTF-8, as a file may hold them.
    [Uint8Array.from([0xff, 0x0a, 0x31, 0x0a]),
     'failure: <stdin>: hGetContents: invalid argument (invalid UTF-8 byte sequence)'],
    [Uint8Array.from([0x31, 0x0a, 0xe2, 0x80]),
     'failure: <stdin>: hGetContents: invalid argument (invalid byte sequence for this encoding)'],
  ];
  for (const [input, expected] of cases) {
    assert.equal(await solve(input), expected, `input ${JSON.stringify(input).slice(0, 80)}`);
  }
});

test('number forms: the value read is the width of a one-row puzzle', async () => {
  // [token, value]: a positive value v is checked with v columns of clue 1 (all filled); 0 is
  // dropped, so the row is empty; a negative value matches no line.
  const forms = [
    ['3', 3], ['007', 7], ['0x1F', 31], ['0XaB', 171], ['0o17', 15], ['0O7', 7], ['1e2', 100],
    ['2e+1', 20], ['5e-0', 5], ['3e0', 3], ['((3))', 3], ['(0x3)', 3], ['4294967299', 3],
    ['-4294967293', 3], ['0', 0], ['-0', 0], ['4294967296', 0], ['0x100000000', 0], ['1e32', 0],
    ['1e40', 0], ['-3', -1], ['(-3)', -1], ['-0x10', -1], ['2147483648', -1],
  ];
  const rejected = ['+3', '3.0', '3.', '2.5e1', '30e-1', '0.3e1', '-(3)', '--3', '3)', '(3',
                    '0x', '0o8', '3a', '1e', '\u0663'];
  for (const [token, value] of forms) {
    let input;
    let expected;
    if (value > 0) {
      input = `${token}\n${Array(value).fill('1').join(',')}\n`;
      expected = `${'.'.repeat(value)}\n`;
    } else {
      input = `${token}\n\n`;
      expected = value === 0 ? '#\n' : noSolution;
    }
    assert.equal(await solve(input), expected, `token ${JSON.stringify(token)}`);
  }
  for (const token of rejected) {
    assert.equal(await solve(`3,1,3\n1 1,${token},1 1\n`), noParse, `token ${JSON.stringify(token)}`);
  }
});

test('the clues come back in decimal for the page to draw', async () => {
  const result = solvePuzzleText(await ready, '0x3,(1),0o3\n1 1,3e0,(1) 1 0\n');
  assert.equal(result.ok, true);
  assert.equal(result.clues, '3,1,3\n1 1,3,1 1\n');
  assert.deepEqual([result.rows, result.cols], [3, 3]);
});

test('progress during a solve: cells decided and lines solved only grow', async () => {
  const reports = [];
  // Reports at every chance rather than every 100 ms, so that their number does not depend on
  // how fast the solve is: ten rows of 2,000 random cells give dozens.
  const module = await createNonogramModule(
      {onProgress: (progress) => reports.push(progress), progressInterval: 0});
  const result = solvePuzzleText(module, noisePuzzle(10, 2000, 2));
  assert.equal(result.ok, true);
  const decided = result.grid.filter((byte) => byte === 46 || byte === 35).length;
  assert.ok(reports.length >= 2, `${reports.length} progress reports`);
  let last = {linesSolved: 0, cellsDecided: 0};
  for (const report of reports) {
    assert.equal(report.cells, 20000);
    assert.ok(report.linesSolved >= last.linesSolved && report.cellsDecided >= last.cellsDecided &&
              report.cellsDecided <= decided, JSON.stringify([last, report, decided]));
    last = report;
  }
  assert.ok(last.linesSolved > reports[0].linesSolved, JSON.stringify([reports[0], last]));
});

test('every real puzzle gives its expected grid byte for byte', async (t) => {
  if (!fs.existsSync(puzzles)) {
    t.skip(`no puzzle folder ${puzzles}`);
    return;
  }
  const names = fs.readdirSync(puzzles).filter((name) => name.endsWith('.txt')).sort();
  let checked = 0;
  for (const name of names) {
    const expectedFile = path.join(puzzles, name.replace(/\.txt$/, '.out'));
    if (!fs.existsSync(expectedFile)) continue;
    const input = fs.readFileSync(path.join(puzzles, name));
    const expected = fs.readFileSync(expectedFile, 'latin1');
    assert.equal(await solve(new Uint8Array(input)), expected, name);
    ++checked;
  }
  assert.ok(checked > 0, `no puzzle with an expected grid in ${puzzles}`);
  t.diagnostic(`${checked} puzzles`);
});
