// The checker's module under Node, on real bytes: its reports against the native
// nonogram-check's --json for the same files, the readers of every format, the writers read
// back, and the failures with their exact messages. Every check goes through the program's own
// batch, which here starts no thread and checks on the calling one.
// usage: node --test web/tests/check_module_test.js   (NONOGRAM_WEB_SITE: the built site folder,
// default build-wasm/web/site; NONOGRAM_CHECK: the native program, default
// build-rel/nonogram-check or build/nonogram-check, the comparison skipped without one;
// NONOGRAM_SHARED: the shared test data, default ../shared next to the checkout)
'use strict';

const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const test = require('node:test');

const checkout = path.resolve(__dirname, '..', '..');
const site = path.resolve(process.env.NONOGRAM_WEB_SITE || path.join(checkout, 'build-wasm/web/site'));
const shared = path.resolve(process.env.NONOGRAM_SHARED || path.join(checkout, '../shared'));
const native = [process.env.NONOGRAM_CHECK, path.join(checkout, 'build-rel/nonogram-check'),
                path.join(checkout, 'build/nonogram-check')].find((file) => file && fs.existsSync(file));

const createNonogramCheckModule = require(path.join(site, 'nonogram-check.js'));
const ready = createNonogramCheckModule();

// Calls the module's `name` as check_worker.js does: the text it left, or an Error with it.
async function call(name, ...inputs) {
  const module = await ready;
  const pointers = [];
  try {
    const args = [];
    for (const input of inputs) {
      const bytes = typeof input === 'string' ? new TextEncoder().encode(input) : input;
      const pointer = module._malloc(Math.max(bytes.length, 1));
      pointers.push(pointer);
      module.HEAPU8.set(bytes, pointer);
      args.push(pointer, bytes.length);
    }
    const status = module[name](...args);
    const text = new TextDecoder().decode(
        module.HEAPU8.subarray(module._resultData(), module._resultData() + module._resultSize()));
    if (status !== 0) throw new Error(text);
    return text;
  } finally {
    for (const pointer of pointers) module._free(pointer);
  }
}

const check = async (puzzle, options = {}) =>
  JSON.parse(await call('_checkRequest', JSON.stringify({puzzle, options})));
const read = async (bytes, name = 'puzzle', format = null) =>
  JSON.parse(await call('_readRequest', bytes, JSON.stringify({name, format})));
const write = (puzzle, format) => call('_writeRequest', JSON.stringify({puzzle, format}));

// The puzzle of an entry as the page passes it on to check().
function puzzleOf(entry) {
  const {error, ...puzzle} = entry;
  assert.equal(error, undefined, `${entry.name}: ${error}`);
  return puzzle;
}

// A report without its timings, which no two runs share.
function untimed(report) {
  const {seconds, cpuSeconds, ...rest} = report;
  return rest;
}

// Nor the suggestions: each edit tried gets a share of time from the puzzle's own check, so
// what is found depends on the machine's speed. Whether there are any to look for does not.
function unsuggested(report) {
  const {suggestions, ...rest} = untimed(report);
  return suggestions === undefined ? rest : {...rest, suggestions: 'looked for'};
}

// Files of the shared data for the comparison: console puzzles of every kind of verdict, .non
// files from two collections (with titles, goals and licences), .nin files.
function sharedFiles() {
  const pick = (folder, pattern, count) => {
    const dir = path.join(shared, folder);
    if (!fs.existsSync(dir)) return [];
    return fs.readdirSync(dir).filter((name) => pattern.test(name)).sort().slice(0, count)
        .map((name) => path.join(dir, name));
  };
  return [
    ...pick('puzzles', /^jwilk-data0[0-4]\d\.txt$/, 12),
    ...pick('puzzles', /^tourn-taai2011.*\.txt$/, 3),
    ...pick('puzzles', /^(mikix|pbnsolve|survey).*\.txt$/, 8),
    ...pick('formats/nonny', /\.non$/, 6),
    ...pick('formats/nonogram-db', /\.non$/, 8),
    ...pick('formats/jwilk', /\.nin$/, 6),
  ];
}

test('the module reports as nonogram-check --json does, member for member but the times', async (t) => {
  const files = sharedFiles();
  if (files.length === 0) return t.skip(`no shared puzzles in ${shared}`);
  if (!native) return t.skip('no native nonogram-check (NONOGRAM_CHECK, build-rel/, build/)');
  const options = {suggest: 3, grid: true, steps: true};
  let compared = 0;
  for (const file of files) {
    let output;
    try {
      output = execFileSync(native, ['--json', '--grid', '--steps', '--suggest', '3', '-j', '1', file],
                            {encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore']});
    } catch (failure) {
      output = failure.stdout;  // exit status 1 for a puzzle that is not unique
    }
    const expected = output.trim().split('\n').map((line) => unsuggested(JSON.parse(line)));
    const entries = await read(fs.readFileSync(file), file);
    const reports = [];
    for (const entry of entries) {
      reports.push(unsuggested(entry.error === undefined ? await check(puzzleOf(entry), options)
                                                     : {file: entry.name, error: entry.error,
                                                        errorKind: 'unreadable'}));
    }
    assert.deepEqual(reports, expected, file);
    compared += reports.length;
  }
  assert.ok(compared >= files.length);
});

test('a hint from a partly filled grid, as nonogram-check --hint --from gives it', async (t) => {
  const files = sharedFiles().filter((file) => /jwilk-data0|nonny/.test(file)).slice(0, 8);
  if (files.length === 0) return t.skip(`no shared puzzles in ${shared}`);
  if (!native) return t.skip('no native nonogram-check (NONOGRAM_CHECK, build-rel/, build/)');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'nonogram-check-hint-'));
  let compared = 0;
  try {
    for (const file of files) {
      const [entry] = await read(fs.readFileSync(file), file);
      if (entry.error !== undefined) continue;
      // The first row and column taken from the line-logic grid, the rest unknown; then a grid
      // with a wrong cell.
      const report = await check(puzzleOf(entry), {grid: true});
      if (!report.grid) continue;
      const partly = report.grid.map((row, r) => (r === 0 ? row : row[0] + '?'.repeat(row.length - 1)));
      const wrong = report.grid.map((row, r) => (r === 0 ? (row[0] === '.' ? '#' : '.') + row.slice(1) : row));
      for (const hint of [partly, wrong]) {
        const grid = path.join(dir, 'from.txt');
        fs.writeFileSync(grid, hint.join('\n') + '\n');
        let output;
        try {
          output = execFileSync(native, ['--json', '--hint', '--from', grid, file],
                                {encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore']});
        } catch (failure) {
          output = failure.stdout;
        }
        assert.deepEqual(untimed(await check(puzzleOf(entry), {hint})), untimed(JSON.parse(output)),
                         `${file}\n${hint.join('\n')}`);
        ++compared;
      }
    }
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
  assert.ok(compared >= 8, `${compared} hints compared`);
});

test('each reader: the entries of a file of every format', async () => {
  const cases = [
    // [file name, bytes, format asked for, entries]
    ['a.txt', '3,1,3\n1 1,3,1 1\n', null,
     [{name: 'a.txt', format: 'console', rows: [[3], [1], [3]], columns: [[1, 1], [3], [1, 1]], goal: null}]],
    ['a.non', 'title "T \\"q\\" &eacute;"\nby "me"\nlicense CC-BY-4.0\nwidth 2\nheight 1\nrows\n2\ncolumns\n1\n1\ngoal "11"\n', null,
     [{name: 'a.non', format: 'non', title: 'T "q" \u00e9', author: 'me', license: 'CC-BY-4.0',
       rows: [[2]], columns: [[1], [1]], goal: ['..']}]],
    ['set.nonpack', 'width 1\nheight 1\nrows\n1\ncolumns\n1\n====\nwidth 1\nheight 1\nrows\n0\ncolumns\n0\n', null,
     [{name: 'set.nonpack#1', format: 'non', rows: [[1]], columns: [[1]], goal: null},
      {name: 'set.nonpack#2', format: 'non', rows: [[]], columns: [[]], goal: null}]],
    ['a.nin', '2 2\n1\n1\n1\n1\n', null,
     [{name: 'a.nin', format: 'nin', rows: [[1], [1]], columns: [[1], [1]], goal: null}]],
    ['t', '$4\n1\n1\n1\n1\n$7\n2\n0\n1\n1\n$8\n2\nx\n1\n1\n', null,
     [{name: 't#4', format: 'tournament', rows: [[1], [1]], columns: [[1], [1]], goal: null},
      {name: 't#7', format: 'tournament', rows: [[1], [1]], columns: [[2], []], goal: null},
      {name: 't#8', error: 'line 13: "x" is not a run length'}]],
    ['p.txt', 'X.\n.X\n', 'picture',
     [{name: 'p.txt', format: 'picture', rows: [[1], [1]], columns: [[1], [1]], goal: ['.#', '#.']}]],
    ['x.xml', '<puzzle/>', null, [{name: 'x.xml', error: 'XML files are not read here'}]],
    ['empty.non', '', 'non', [{name: 'empty.non', error: 'no rows section'}]],
  ];
  for (const [name, text, format, expected] of cases) {
    assert.deepEqual(await read(text, name, format), expected, `${name} ${JSON.stringify(text)}`);
  }
});

test('PNG and GIF pictures are refused with a message, the page decoding pictures itself', async () => {
  const png = Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0]);
  const gif = new TextEncoder().encode('GIF89a\x01\x00\x01\x00');
  for (const [name, bytes, error] of [['a.png', png, 'PNG pictures need libpng, which this build lacks'],
                                      ['a.gif', gif, 'GIF pictures need giflib, which this build lacks']]) {
    assert.deepEqual(await read(bytes, name), [{name, error}]);
  }
});

test('malformed files: one entry each, with the reader\'s exact message', async () => {
  const cases = [
    ['a.non', 'width 2\nheight 1\nrows\n2\ncolumns\n1\n', 'the columns section ends after 1 of 2 lines'],
    ['a.nin', '2 2\n1\nx\n1\n1\n', 'line 3: "x" is not a run length'],
    ['a.non', 'width 0\nheight 1\n', 'line 1: width must be at least 1'],
    ['a.txt', '3,x\n1\n', 'line 1: "x" is not a number'],
  ];
  for (const [name, text, message] of cases) {
    const entries = await read(text, name);
    assert.equal(entries.length, 1, name);
    assert.equal(entries[0].error, message, `${name} ${JSON.stringify(text)}`);
  }
});

// A seeded generator (mulberry32).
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

// A random picture of rows x cols cells as a puzzle object: its clues and the picture as goal.
function randomPuzzle(rows, cols, next) {
  const goal = [];
  for (let r = 0; r < rows; ++r) {
    let row = '';
    for (let c = 0; c < cols; ++c) row += next() < 0.5 ? '.' : '#';
    goal.push(row);
  }
  const runs = (cells) => cells.split(/#+/).filter((run) => run !== '').map((run) => run.length);
  const columns = [];
  for (let c = 0; c < cols; ++c) columns.push(runs(goal.map((row) => row[c]).join('')));
  return {rows: goal.map(runs), columns, goal};
}

test('written then read back: the same clues, goal and metadata, in every format', async () => {
  const next = random(7);
  for (let i = 0; i < 60; ++i) {
    const rows = 1 + Math.floor(next() * 6);
    const cols = 1 + Math.floor(next() * 6);
    const puzzle = randomPuzzle(rows, cols, next);
    const titled = {...puzzle, title: 'A "title" \\ & <b> \u00e9', author: 'me', copyright: '(c) 2026',
                    license: 'CC0-1.0'};
    const formats = [['non', titled, titled], ['nin', puzzle, {...puzzle, goal: null}],
                     ['console', puzzle, {...puzzle, goal: null}], ['picture', puzzle, puzzle]];
    if (rows === cols) formats.push(['tournament', puzzle, {...puzzle, goal: null}]);
    for (const [format, written, expected] of formats) {
      const text = await write(written, format);
      const [entry] = await read(text, 'back', format);
      assert.deepEqual(puzzleOf(entry), {name: format === 'tournament' ? 'back#1' : 'back', format, ...expected},
                       `${format}: ${JSON.stringify(written)}\n${text}`);
    }
  }
});

test('the page\'s XML writer read back by the native checker: the same report', async (t) => {
  if (!native) return t.skip('no native nonogram-check (NONOGRAM_CHECK, build-rel/, build/)');
  const {writeXml} = await import(path.join(site, 'check_xml.js'));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'nonogram-check-xml-'));
  try {
    const next = random(11);
    for (let i = 0; i < 20; ++i) {
      const puzzle = {...randomPuzzle(1 + Math.floor(next() * 5), 1 + Math.floor(next() * 5), next),
                      title: `T&amp; <${i}> "x"`, author: 'A \u00e9', copyright: 'c'};
      const file = path.join(dir, `p${i}.xml`);
      fs.writeFileSync(file, writeXml(puzzle));
      let output;
      try {
        output = execFileSync(native, ['--json', '--grid', file], {encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore']});
      } catch (failure) {
        output = failure.stdout;
      }
      const expected = untimed(JSON.parse(output));
      const report = untimed(await check({...puzzle, name: file, format: 'xml'}, {grid: true}));
      assert.deepEqual(report, expected, writeXml(puzzle));
      assert.equal(expected.title, puzzle.title);
    }
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
});

test('check: puzzles that are not ones are reported, bad requests refused, with exact messages', async () => {
  const reports = [
    [{rows: [], columns: [[1]]}, {file: 'puzzle', error: 'the puzzle has no rows or no columns', errorKind: 'unreadable'}],
    [{rows: [[-1]], columns: [[1]]}, {file: 'puzzle', error: 'rows 1: "-1" is not a run length', errorKind: 'unreadable'}],
    [{rows: [[1.5]], columns: [[1]]}, {file: 'puzzle', error: 'rows 1: "1.5" is not a run length', errorKind: 'unreadable'}],
    [{rows: [[1]], columns: 'x'}, {file: 'puzzle', error: 'columns is not an array of clues', errorKind: 'unreadable'}],
    [{rows: [[1]], columns: [[1]], goal: ['x']}, {file: 'puzzle', error: 'goal: the goal holds "x"', errorKind: 'unreadable'}],
    [{rows: [[1]], columns: [[1]], goal: ['..']}, {file: 'puzzle', error: 'goal: row 1 is not 1 cells', errorKind: 'unreadable'}],
    [{name: 'n', rows: [[1]], columns: [[1]], format: 'lisp'}, {file: 'n', error: 'format "lisp"', errorKind: 'unreadable'}],
  ];
  for (const [puzzle, expected] of reports) {
    assert.deepEqual(await check(puzzle), expected, JSON.stringify(puzzle));
  }
  const refused = [
    [{suggest: 101}, 'suggest: 101 is not a number from 0 to 100'],
    [{suggest: -1}, 'suggest: -1 is not a number from 0 to 100'],
    [{timeout: 0}, 'timeout: 0 is not seconds above 0 up to 31536000, nor "none"'],
    [{timeout: 'x'}, 'timeout: "x" is not seconds above 0 up to 31536000, nor "none"'],
    [{hint: ['.', '#']}, 'hint: the grid has 2 rows of 1 cells, the puzzle 1 rows of 1'],
    [{hint: ['x']}, 'hint: line 1, column 1: \'x\' is not . (filled), # (empty) or ? (unknown)'],
  ];
  for (const [options, message] of refused) {
    await assert.rejects(check({rows: [[1]], columns: [[1]]}, options), {message}, JSON.stringify(options));
  }
});

test('check: a time limit stops the check, as the program\'s --timeout', async () => {
  const next = random(3);
  const puzzle = randomPuzzle(120, 120, next);
  delete puzzle.goal;
  const report = await check(puzzle, {timeout: 0.001});
  assert.equal(report.verdict, 'timeout');
});
