// The page's re-check after one edit: a picture of shapes drawn by an author, one cell flipped
// at a time, each edited puzzle checked by check.js in headless Chromium (the worker and the
// checker's module, with the messages both ways), timed in the page from the call to the
// report. Prints the median, the fastest and the slowest per size and options, and the
// verdicts seen. Asserts nothing.
//
// usage: node web/bench/check_edit.js [--runs N] [SIZE ...]
//   --runs N  edits per size (default 20), after one check of the unedited picture
//   SIZE      sides of square pictures (default 30 60)
// Environment: CHROMIUM (default /usr/bin/chromium), NONOGRAM_WEB_SITE (default
// build-wasm/web/site).
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const puppeteer = require('puppeteer-core');

const {shapesPicture} = require('../tests/puzzles.js');
const {serve} = require('../tests/server.js');

const checkout = path.resolve(__dirname, '..', '..');
const site = path.resolve(process.env.NONOGRAM_WEB_SITE || path.join(checkout, 'build-wasm/web/site'));

function parseArguments(argv) {
  const options = {runs: 20, sizes: []};
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === '--runs') {
      options.runs = Number(argv[++i]);
    } else if (/^\d+$/.test(argv[i])) {
      options.sizes.push(Number(argv[i]));
    } else {
      console.error(`unknown argument ${argv[i]}\nusage: node web/bench/check_edit.js [--runs N] [SIZE ...]`);
      process.exit(2);
    }
  }
  if (!(options.runs >= 1)) {
    console.error('--runs takes a number of at least 1');
    process.exit(2);
  }
  if (options.sizes.length === 0) options.sizes = [30, 60];
  return options;
}

// The puzzle object of a picture (1 filled), its goal the picture.
function puzzleOf(cells, side) {
  const runs = (line) => line.split(/#+/).filter((run) => run !== '').map((run) => run.length);
  const goal = [];
  for (let r = 0; r < side; ++r) {
    let row = '';
    for (let c = 0; c < side; ++c) row += cells[r * side + c] ? '.' : '#';
    goal.push(row);
  }
  const columns = [];
  for (let c = 0; c < side; ++c) columns.push(runs(goal.map((row) => row[c]).join('')));
  return {rows: goal.map(runs), columns, goal};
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
    await page.evaluate(async () => {
      const {createChecker} = await import('./check.js');
      window.checker = await createChecker();
    });
    const variants = [['grid', {grid: true}], ['grid, suggest 3', {grid: true, suggest: 3}]];
    for (const side of options.sizes) {
      const cells = shapesPicture(side, side, side);
      let seed = 12345;
      const edits = [];
      for (let i = 0; i < options.runs; ++i) {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        edits.push(seed % (side * side));
      }
      for (const [label, checkOptions] of variants) {
        const picture = Uint8Array.from(cells);
        const times = [];
        const verdicts = {};
        await page.evaluate((p, o) => window.checker.check(p, o), puzzleOf(picture, side), checkOptions);
        for (const cell of edits) {
          picture[cell] ^= 1;
          const {ms, verdict} = await page.evaluate(async (p, o) => {
            const start = performance.now();
            const report = await window.checker.check(p, o);
            return {ms: performance.now() - start, verdict: report.verdict};
          }, puzzleOf(picture, side), checkOptions);
          times.push(ms);
          verdicts[verdict] = (verdicts[verdict] ?? 0) + 1;
        }
        console.log(`${side}x${side} (${label}): median ${median(times).toFixed(1)} ms, ` +
                    `fastest ${Math.min(...times).toFixed(1)}, slowest ${Math.max(...times).toFixed(1)} ` +
                    `over ${times.length} edits; verdicts ${JSON.stringify(verdicts)}`);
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
