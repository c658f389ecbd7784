// The page's re-check after one edit: a picture of shapes drawn by an author, one cell flipped
// at a time, each edited puzzle checked by check.js in headless Chromium (the worker and the
// checker's module, with the messages both ways), timed in the page from the call to the
// report; also how long createChecker takes, and a check that cancels a running one. Prints
// the median, the fastest and the slowest per size and options, and the
// verdicts seen; with --native, also the medians of the check's own time (the report's
// `seconds`) in the module and in the native program on the same puzzles, and of their ratio.
// Asserts nothing.
//
// usage: node web/bench/check_edit.js [--runs N] [--native PROGRAM] [SIZE | PICTURE.out ...]
//   --runs N          edits per size (default 20), after one check of the unedited picture
//   --native PROGRAM  a native nonogram-check, run on each edited puzzle right after the page
//   SIZE              sides of square pictures of random shapes (default 30 60, when no
//                     PICTURE is given)
//   PICTURE.out       a picture drawn by a person: a grid as the console program prints it
//                     (. filled, # empty), such as the .out of a puzzle that line logic solves
// Environment: CHROMIUM (default /usr/bin/chromium), NONOGRAM_WEB_SITE (default
// build-wasm/web/site).
'use strict';

const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const puppeteer = require('puppeteer-core');

const {shapesPicture} = require('../tests/puzzles.js');
const {serve} = require('../tests/server.js');

const checkout = path.resolve(__dirname, '..', '..');
const site = path.resolve(process.env.NONOGRAM_WEB_SITE || path.join(checkout, 'build-wasm/web/site'));

function parseArguments(argv) {
  const options = {runs: 20, native: null, sizes: [], pictures: []};
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === '--runs') {
      options.runs = Number(argv[++i]);
    } else if (argv[i] === '--native') {
      options.native = path.resolve(argv[++i]);
    } else if (/^\d+$/.test(argv[i])) {
      options.sizes.push(Number(argv[i]));
    } else if (argv[i].endsWith('.out')) {
      options.pictures.push(path.resolve(argv[i]));
    } else {
      console.error(`unknown argument ${argv[i]}\nusage: node web/bench/check_edit.js [--runs N] [--native PROGRAM] [SIZE | PICTURE.out ...]`);
      process.exit(2);
    }
  }
  if (!(options.runs >= 1)) {
    console.error('--runs takes a number of at least 1');
    process.exit(2);
  }
  if (options.sizes.length === 0 && options.pictures.length === 0) options.sizes = [30, 60];
  return options;
}

// The puzzle object of a picture of rows x cols cells (1 filled), its goal the picture.
function puzzleOf({cells, rows, cols}) {
  const runs = (line) => line.split(/#+/).filter((run) => run !== '').map((run) => run.length);
  const goal = [];
  for (let r = 0; r < rows; ++r) {
    let row = '';
    for (let c = 0; c < cols; ++c) row += cells[r * cols + c] ? '.' : '#';
    goal.push(row);
  }
  const columns = [];
  for (let c = 0; c < cols; ++c) columns.push(runs(goal.map((row) => row[c]).join('')));
  return {rows: goal.map(runs), columns, goal};
}

// The picture in a file of the console program's grid.
function readPicture(file) {
  const lines = fs.readFileSync(file, 'utf8').split('\n').filter((line) => line !== '');
  const cols = lines[0].length;
  if (lines.some((line) => line.length !== cols || /[^.#]/.test(line))) {
    throw new Error(`${file}: not a grid of . and # alone`);
  }
  return {name: path.basename(file), rows: lines.length, cols,
          cells: Uint8Array.from(lines.join(''), (cell) => (cell === '.' ? 1 : 0))};
}

// The native program's report on `puzzle`, written as a .non file in `dir`: the last of three
// checks of it in one process, warm as the page's worker is.
function nativeReport(program, dir, puzzle, checkOptions) {
  const file = path.join(dir, 'edit.non');
  const clues = (lines) => lines.map((line) => (line.length ? line.join(',') : '0')).join('\n');
  fs.writeFileSync(file, `width ${puzzle.columns.length}\nheight ${puzzle.rows.length}\n` +
                         `rows\n${clues(puzzle.rows)}\ncolumns\n${clues(puzzle.columns)}\n`);
  const args = ['--json', '-j', '1', ...(checkOptions.suggest ? ['--suggest', String(checkOptions.suggest)] : []), file, file, file];
  let output;
  try {
    output = execFileSync(program, args, {encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore']});
  } catch (failure) {
    output = failure.stdout;
  }
  return JSON.parse(output.trim().split('\n').pop());
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const server = await serve(site);
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'nonogram-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
  });
  try {
    const page = await browser.newPage();
    await page.goto(`${server.url}check_xml.js`, {waitUntil: 'load'});
    const loading = await page.evaluate(async () => {
      const {createChecker} = await import('./check.js');
      const start = performance.now();
      window.checker = await createChecker();
      return performance.now() - start;
    });
    // A check started while another runs: the busy worker ended, the spare checking at once.
    const takeover = await page.evaluate(async () => {
      const times = [];
      const busy = {rows: Array(150).fill([1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1]),
                    columns: Array(150).fill([1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1])};
      for (let i = 0; i < 5; ++i) {
        window.checker.check(busy, {timeout: 'none', suggest: 5}).catch(() => {});
        await new Promise((resolve) => setTimeout(resolve, 300));
        const start = performance.now();
        await window.checker.check({rows: [[1]], columns: [[1]]});
        times.push(performance.now() - start);
        // The new spare loads meanwhile.
        await new Promise((resolve) => setTimeout(resolve, 1500));
      }
      return times;
    });
    console.log(`createChecker: ${loading.toFixed(0)} ms; a check that cancels a running one: ` +
                `${takeover.map((ms) => ms.toFixed(1)).join(', ')} ms`);
    const variants = [['grid', {grid: true}], ['grid, suggest 3', {grid: true, suggest: 3}]];
    const pictures = [
      ...options.sizes.map((side) => ({name: `${side}x${side} shapes`, rows: side, cols: side,
                                       cells: shapesPicture(side, side, side)})),
      ...options.pictures.map(readPicture),
    ];
    for (const original of pictures) {
      let seed = 12345;
      const edits = [];
      for (let i = 0; i < options.runs; ++i) {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        edits.push(seed % original.cells.length);
      }
      for (const [label, checkOptions] of variants) {
        const picture = {...original, cells: Uint8Array.from(original.cells)};
        const times = [];
        const ownTimes = [];
        const nativeTimes = [];
        const ratios = [];
        const verdicts = {};
        await page.evaluate((p, o) => window.checker.check(p, o), puzzleOf(picture), checkOptions);
        for (const cell of edits) {
          picture.cells[cell] ^= 1;
          const puzzle = puzzleOf(picture);
          const {ms, verdict, seconds} = await page.evaluate(async (p, o) => {
            const start = performance.now();
            const report = await window.checker.check(p, o);
            return {ms: performance.now() - start, verdict: report.verdict, seconds: report.seconds};
          }, puzzle, checkOptions);
          times.push(ms);
          ownTimes.push(seconds * 1000);
          verdicts[verdict] = (verdicts[verdict] ?? 0) + 1;
          if (options.native) {
            const report = nativeReport(options.native, userDataDir, {...puzzle, goal: undefined}, checkOptions);
            nativeTimes.push(report.seconds * 1000);
            ratios.push(seconds / Math.max(report.seconds, 1e-6));
          }
        }
        console.log(`${original.name}, ${original.rows}x${original.cols} (${label}): median ${median(times).toFixed(1)} ms, ` +
                    `fastest ${Math.min(...times).toFixed(1)}, slowest ${Math.max(...times).toFixed(1)} ` +
                    `over ${times.length} edits; verdicts ${JSON.stringify(verdicts)}`);
        if (options.native) {
          console.log(`  the check alone: module ${median(ownTimes).toFixed(1)} ms, native ` +
                      `${median(nativeTimes).toFixed(1)} ms, ratio ${median(ratios).toFixed(2)} (medians)`);
        }
      }
    }
  } finally {
    await browser.close();
    await server.close();
    fs.rmSync(userDataDir, {recursive: true, force: true});
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
