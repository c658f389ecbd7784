// check.js in headless Chromium: its reports against the module's own under Node, reading a
// File in the worker and XML through the browser's parser (against the native program where
// there is one), the XML writer read back, and cancelling: an earlier check rejects with an
// AbortError and the next one starts on the warm spare.
// usage: node --test web/tests/check_page_test.js   (environment as page_test.js, and
// NONOGRAM_CHECK as check_module_test.js)
'use strict';

const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {after, before, test} = require('node:test');

const puppeteer = require('puppeteer-core');

const {noisePuzzle} = require('./puzzles.js');
const {serve} = require('./server.js');

const checkout = path.resolve(__dirname, '..', '..');
const site = path.resolve(process.env.NONOGRAM_WEB_SITE || path.join(checkout, 'build-wasm/web/site'));
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const native = [process.env.NONOGRAM_CHECK, path.join(checkout, 'build-rel/nonogram-check'),
                path.join(checkout, 'build/nonogram-check')].find((file) => file && fs.existsSync(file));

let server;
let browser;
let page;
let userDataDir;

before(async () => {
  server = await serve(site);
  userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'nonogram-chromium-'));
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  page = await browser.newPage();
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
  // Any document of the site's origin will do: the tests import check.js into it.
  await page.goto(`${server.url}check_xml.js`, {waitUntil: 'load'});
  await page.evaluate(async () => {
    const {createChecker} = await import('./check.js');
    window.checker = await createChecker();
  });
});

after(async () => {
  if (page) await page.evaluate(() => window.checker?.close());
  if (browser) await browser.close();
  if (server) await server.close();
  if (userDataDir) fs.rmSync(userDataDir, {recursive: true, force: true});
});

// The puzzle object of the program's two clue lines.
function cluesPuzzle(text) {
  const [rows, columns] = text.split('\n').map(
      (line) => line.split(',').map((clue) => clue.trim() === '' ? [] : clue.trim().split(/ +/).map(Number)));
  return {rows, columns};
}

function untimed(report) {
  const {seconds, cpuSeconds, ...rest} = report;
  return rest;
}

// What the native program reports for `text` saved as a file named `name`.
function nativeReports(text, name, args = []) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'nonogram-check-page-'));
  try {
    const file = path.join(dir, name);
    fs.writeFileSync(file, text);
    let output;
    try {
      output = execFileSync(native, ['--json', ...args, file], {cwd: dir, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore']});
    } catch (failure) {
      output = failure.stdout;
    }
    return output.trim().split('\n').map((line) => untimed(JSON.parse(line))).map(
        (report) => ({...report, file: report.file.replace(file, name)}));
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
}

test('check() in the worker gives the reports of the module under Node', async () => {
  const createNonogramCheckModule = require(path.join(site, 'nonogram-check.js'));
  const module = await createNonogramCheckModule();
  const direct = (puzzle, options) => {
    const bytes = new TextEncoder().encode(JSON.stringify({puzzle, options}));
    const pointer = module._malloc(bytes.length);
    module.HEAPU8.set(bytes, pointer);
    assert.equal(module._checkRequest(pointer, bytes.length), 0);
    module._free(pointer);
    return JSON.parse(new TextDecoder().decode(
        module.HEAPU8.subarray(module._resultData(), module._resultData() + module._resultSize())));
  };
  const cases = [
    [cluesPuzzle('3,1,3\n1 1,3,1 1'), {grid: true}],
    [cluesPuzzle('1,1\n1,1'), {grid: true, suggest: 3}],
    [cluesPuzzle('1,1\n2,2'), {}],
    [{...cluesPuzzle('2,1 1,2\n2,1 1,2'), title: 'O', goal: ['..#', '.#.', '#..']}, {steps: true, suggest: 2}],
    [cluesPuzzle('2,1 1,2\n2,1 1,2'), {hint: ['???', '???', '???']}],
  ];
  for (const [puzzle, options] of cases) {
    const report = await page.evaluate((p, o) => window.checker.check(p, o), puzzle, options);
    // Which suggestions are found depends on the time each edit's check gets, hence on the
    // machine's load: compared is that both looked for them.
    const comparable = (r) => {
      const {suggestions, ...rest} = untimed(r);
      return suggestions === undefined ? rest : {...rest, suggestions: 'looked for'};
    };
    assert.deepEqual(comparable(report), comparable(direct(puzzle, options)), JSON.stringify([puzzle, options]));
  }
});

test('a later check cancels an earlier one: AbortError, and the next starts on the warm spare', async () => {
  const slow = cluesPuzzle(noisePuzzle(150, 150, 5).trim());
  const outcome = await page.evaluate(async (slowPuzzle) => {
    const first = window.checker.check(slowPuzzle, {timeout: 'none', suggest: 5});
    const firstOutcome = first.then(() => 'resolved', (error) => error.name);
    await new Promise((resolve) => setTimeout(resolve, 200));
    const second = await window.checker.check({rows: [[1]], columns: [[1]]});
    const third = window.checker.check(slowPuzzle, {timeout: 'none', suggest: 5});
    const thirdOutcome = third.then(() => 'resolved', (error) => error.name);
    await new Promise((resolve) => setTimeout(resolve, 100));
    window.checker.cancel();
    const read = await window.checker.read('1\n1\n');
    return {first: await firstOutcome, second: second.verdict, third: await thirdOutcome, read: read[0].rows};
  }, slow);
  assert.deepEqual(outcome, {first: 'AbortError', second: 'line', third: 'AbortError', read: [[1]]});
});

test('read(): a File read in the worker, and XML through the browser\'s parser as the program reads it', async (t) => {
  const files = [
    ['a.non', 'title "Caf&eacute;"\nwidth 2\nheight 1\nrows\n2\ncolumns\n1\n1\n'],
    ['one.xml', '<?xml version="1.0"?>\n<puzzle type="grid" defaultcolor="black"><title>Caf&eacute; &amp; <![CDATA[x]]></title>' +
     '<author>A &#233;</author><color name="black" char="#"/><color name="white" char="-"/>' +
     '<clues type="columns"><line><count>1</count></line><line><count> 1 </count></line></clues>' +
     '<clues type="rows"><line><count>2</count></line></clues>' +
     '<solution type="goal"><image>\n|##|\n</image></solution></puzzle>\n'],
    ['set.xml', '<puzzleset><puzzle><clues type="rows"><line><count>1</count></line></clues>' +
     '<clues type="columns"><line><count>1</count></line></clues></puzzle>' +
     '<puzzle><color name="red" char="r"/></puzzle>' +
     '<puzzle type="triddler"/>' +
     '<puzzle><clues type="rows"><line><count>x</count></line></clues><clues type="columns"/></puzzle>' +
     '<puzzle><clues type="rows"><line/></clues></puzzle>' +
     '<puzzle><clues type="rows"><line><count>1</count></line></clues><clues type="columns"><line><count>1</count></line></clues>' +
     '<solution><image>|X|\n|X|</image></solution></puzzle>' +
     '</puzzleset>'],
    ['none.xml', '<puzzles/>'],
  ];
  const expected = {
    'a.non': [{name: 'a.non', format: 'non', title: 'Caf\u00e9', rows: [[2]], columns: [[1], [1]], goal: null}],
    'one.xml': [{name: 'one.xml', format: 'xml', title: 'Caf\u00e9 & ', author: 'A \u00e9', rows: [[2]], columns: [[1], [1]],
                 goal: ['..']}],
    'set.xml': [{name: 'set.xml#1', format: 'xml', rows: [[1]], columns: [[1]], goal: null},
                {name: 'set.xml#2', error: 'colour puzzles are not supported'},
                {name: 'set.xml#3', error: 'XML: a puzzle of type "triddler" is not a grid'},
                {name: 'set.xml#4', error: 'XML <count>: "x" is not a run length'},
                {name: 'set.xml#5', error: 'XML: no column clues'},
                {name: 'set.xml#6', error: 'XML goal: the goal has 2 cells, the puzzle 1'}],
    'none.xml': [{name: 'none.xml', error: 'XML: no <puzzle> element'}],
  };
  for (const [name, text] of files) {
    const entries = await page.evaluate((n, x) => window.checker.read(new File([x], n)), name, text);
    assert.deepEqual(entries, expected[name], name);
    if (!native) continue;
    // The same reports as the native program's on the same bytes.
    const reports = [];
    for (const entry of entries) {
      reports.push(entry.error !== undefined ? {file: entry.name, error: entry.error, errorKind: 'unreadable'}
                                             : untimed(await page.evaluate((p) => window.checker.check(p, {grid: true}), entry)));
    }
    const fromNative = nativeReports(text, name, ['--grid']);
    if (name === 'one.xml') {
      assert.deepEqual(reports, fromNative, name);
    } else {
      // The page does not read colour puzzles yet, where the native program does: those are
      // left out of the comparison.
      const pageReads = reports.map((r) => r.error !== 'colour puzzles are not supported');
      assert.deepEqual(reports.filter((r, i) => pageReads[i]).map((r) => r.verdict ?? r.error),
                       fromNative.filter((r, i) => pageReads[i]).map((r) => r.verdict ?? r.error), name);
    }
  }
  if (!native) t.diagnostic('no native nonogram-check: the XML reports were not compared with it');
});

test('an XML file that is not XML: the browser parser\'s reason', async () => {
  const [entry] = await page.evaluate(() => window.checker.read('<puzzle>', {name: 'bad.xml'}));
  assert.equal(entry.name, 'bad.xml');
  assert.match(entry.error, /^XML: /);
});

test('write(): each format read back by read()', async () => {
  const puzzle = {rows: [[2], [1]], columns: [[2], [1]], goal: ['..', '.#'], title: 'T <&> "x"', author: 'me'};
  for (const format of ['xml', 'non', 'console']) {
    const back = await page.evaluate(async (p, f) => {
      const text = await window.checker.write(p, f);
      return window.checker.read(text, {format: f, name: 'w'});
    }, puzzle, format);
    const expected = format === 'console' ? {rows: puzzle.rows, columns: puzzle.columns, goal: null}
                                          : puzzle;
    assert.deepEqual(back, [{name: 'w', format, ...expected}], format);
  }
  const refused = await page.evaluate(
      (p) => window.checker.write(p, 'xml').then(() => 'written', (error) => error.message),
      {rows: [], columns: [[1]]});
  assert.equal(refused, 'the puzzle has no rows or no columns');
});

test('close() rejects what is unanswered with an AbortError; a worker that cannot load rejects createChecker', async () => {
  const outcome = await page.evaluate(async () => {
    const {createChecker} = await import('./check.js');
    const checker = await createChecker();
    const busy = {rows: Array(150).fill([1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1]),
                  columns: Array(150).fill([1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1])};
    const running = checker.check(busy, {timeout: 'none', suggest: 5}).then(() => 'resolved', (error) => error.name);
    const reading = checker.read('1\n1\n').then(() => 'resolved', (error) => `${error.name}: ${error.message}`);
    checker.close();
    const afterwards = await checker.check({rows: [[1]], columns: [[1]]}).then(() => 'resolved', (error) => error.message);
    const missing = await createChecker({workerUrl: new URL('./no_such_worker.js', location.href)})
        .then(() => 'resolved', (error) => error.message);
    return {running: await running, reading: await reading, afterwards, missing};
  });
  assert.equal(outcome.running, 'AbortError');
  // read() looks at its source first: closed before it asks the worker, or while it does.
  assert.ok(['Error: The checker is closed', 'AbortError: The checker was closed'].includes(outcome.reading),
            outcome.reading);
  assert.equal(outcome.afterwards, 'The checker is closed');
  assert.match(outcome.missing, /^The checker stopped: /);
});
