// Benchmarks of the web page: the module's solve time under Node and in Chromium's worker
// against the native solver's in-process time, the drawing time of a big result, and the size
// of the page's files. Each round times every puzzle natively, under Node and in Chromium in
// turn, so that the ratios of one round share the machine's state; prints medians over the
// rounds. Asserts nothing.
//
// usage: node web/bench/run.js [--runs N] [--native BUILD_DIR] [PUZZLE.txt ...]
//   --runs N            rounds, after one warm-up (default 5)
//   --native BUILD_DIR  a native release build holding bench/solver_bench and bench/make_puzzle:
//                       the 1000x1000 shapes puzzle is then make_puzzle's (the one solver_bench
//                       times), and solver_bench gives the native in-process times
//   PUZZLE.txt          puzzles to time (default: picross-cauldron from ../shared/puzzles next
//                       to the checkout, and the 1000x1000 shapes puzzle)
// Environment: CHROMIUM (default /usr/bin/chromium), NONOGRAM_WEB_SITE (default
// build-wasm/web/site), NONOGRAM_PUZZLES_DIR.
'use strict';

const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const puppeteer = require('puppeteer-core');

const {shapesPuzzle} = require('../tests/puzzles.js');
const {serve} = require('../tests/server.js');

const checkout = path.resolve(__dirname, '..', '..');
const site = path.resolve(process.env.NONOGRAM_WEB_SITE || path.join(checkout, 'build-wasm/web/site'));
const puzzleDir = path.resolve(process.env.NONOGRAM_PUZZLES_DIR || path.join(checkout, '../shared/puzzles'));

function parseArguments(argv) {
  const options = {runs: 5, native: null, files: []};
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === '--runs') {
      options.runs = Number(argv[++i]);
    } else if (argv[i] === '--native') {
      options.native = path.resolve(argv[++i]);
    } else if (argv[i].startsWith('-')) {
      console.error(`unknown option ${argv[i]}\nusage: node web/bench/run.js [--runs N] [--native BUILD_DIR] [PUZZLE.txt ...]`);
      process.exit(2);
    } else {
      options.files.push(path.resolve(argv[i]));
    }
  }
  if (!(options.runs >= 1)) {
    console.error('--runs takes a number of at least 1');
    process.exit(2);
  }
  return options;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const ms = (value) => (value === undefined ? '-' : `${value.toFixed(1)} ms`);

// The puzzles to time: [{name, text}].
function puzzles(options) {
  if (options.files.length > 0) {
    return options.files.map((file) => ({name: path.basename(file, '.txt'), text: fs.readFileSync(file, 'utf8')}));
  }
  const list = [];
  const cauldron = path.join(puzzleDir, 'picross-cauldron.txt');
  if (fs.existsSync(cauldron)) {
    list.push({name: 'picross-cauldron', text: fs.readFileSync(cauldron, 'utf8')});
  } else {
    console.error(`no ${cauldron}: picross-cauldron skipped`);
  }
  const makePuzzle = options.native && path.join(options.native, 'bench/make_puzzle');
  if (makePuzzle && fs.existsSync(makePuzzle)) {
    list.push({
      name: 'shapes 1000x1000',
      text: execFileSync(makePuzzle, ['shapes', '1000', '1000', '0.5', '1'], {encoding: 'utf8', maxBuffer: 1 << 26}),
    });
  } else {
    list.push({name: 'shapes 1000x1000 (page tests\' generator)', text: shapesPuzzle(1000, 1000, 1)});
  }
  return list;
}

const nativeBenchmarks = {
  'picross-cauldron': 'BM_SolvePuzzleCauldron',
  'shapes 1000x1000': 'BM_SolvePuzzleShapes/side:1000',
};

// The native solver's in-process time (ms) for a puzzle that solver_bench knows, from one short
// Google Benchmark run (the mean over its iterations); undefined for other puzzles.
function nativeTime(options, name) {
  const bench = options.native && path.join(options.native, 'bench/solver_bench');
  if (!bench || !fs.existsSync(bench) || !nativeBenchmarks[name]) return undefined;
  const output = execFileSync(bench, [
    `--benchmark_filter=^${nativeBenchmarks[name]}$`, '--benchmark_min_time=0.3',
    '--benchmark_format=json',
  ], {encoding: 'utf8'});
  const [run] = JSON.parse(output).benchmarks;
  return run.real_time * {ns: 1e-6, us: 1e-3, ms: 1, s: 1e3}[run.time_unit];
}

// A function that solves a puzzle text with the module under Node and returns the time (ms).
async function nodeSolver() {
  const createNonogramModule = require(path.join(site, 'nonogram.js'));
  const {solvePuzzleText} = require(path.join(site, 'solve.js'));
  const module = await createNonogramModule();
  return (name, text) => {
    const start = performance.now();
    const result = solvePuzzleText(module, text);
    const time = performance.now() - start;
    if (!result.ok) throw new Error(`${name}: ${result.message}`);
    return time;
  };
}

// The page in Chromium: solve(name, text) returns the solve time in the worker (ms) and
// drawTimes() the times to prepare the last result's picture (one pixel per cell) and to draw it,
// fitted and zoomed in to 20-pixel cells (hatching, lines and clues), each timed until its
// pixels can be read (the canvas may draw lazily).
async function openPage() {
  const server = await serve(site);
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'nonogram-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const page = await browser.newPage();
  await page.setViewport({width: 1200, height: 900, deviceScaleFactor: 1});
  await page.goto(server.url, {waitUntil: 'load'});
  const redraw = () => page.evaluate(() => {
    const canvas = document.getElementById('grid');
    const start = performance.now();
    window.nonogramPage.redraw();
    canvas.getContext('2d').getImageData(0, 0, 1, 1);
    return performance.now() - start;
  });
  return {
    async solve(name, text) {
      await page.$eval('#clues', (area, value) => {
        area.value = value;
      }, text);
      await page.click('#solve');
      await page.waitForFunction(() => !window.nonogramPage.solving, {timeout: 120000});
      const summary = await page.$eval('#summary', (element) => element.textContent);
      if (summary.includes('cells decided') === false) throw new Error(`${name}: ${summary}`);
      return page.evaluate(() => window.nonogramPage.solveTime);
    },
    async drawTimes() {
      const prepare = await page.evaluate(() => window.nonogramPage.prepareTime);
      const fitted = await redraw();
      await page.evaluate(async () => {
        const canvas = document.getElementById('grid');
        while (Number(canvas.dataset.cellSize) < 20) {
          document.getElementById('zoom-in').click();
          await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
        }
      });
      return {prepare, fitted, zoomed: await redraw()};
    },
    async close() {
      await browser.close();
      await server.close();
      fs.rmSync(userDataDir, {recursive: true, force: true});
    },
  };
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const list = puzzles(options);
  const node = await nodeSolver();
  const page = await openPage();
  const times = {};
  const drawing = {prepare: [], fitted: [], zoomed: []};
  try {
    for (let round = 0; round <= options.runs; ++round) {  // round 0 warms up
      for (const {name, text} of list) {
        const sample = {native: nativeTime(options, name), node: node(name, text),
                        chromium: await page.solve(name, text)};
        if (round === 0) continue;
        times[name] = times[name] || {native: [], node: [], chromium: [], nodeRatio: [], chromiumRatio: []};
        const entry = times[name];
        entry.node.push(sample.node);
        entry.chromium.push(sample.chromium);
        if (sample.native !== undefined) {
          entry.native.push(sample.native);
          entry.nodeRatio.push(sample.node / sample.native);
          entry.chromiumRatio.push(sample.chromium / sample.native);
        }
      }
      if (round > 0) {
        const drawn = await page.drawTimes();  // of the last puzzle's result
        for (const key of Object.keys(drawing)) drawing[key].push(drawn[key]);
      }
    }
  } finally {
    await page.close();
  }

  const ratio = (values) => (values.length ? `${median(values).toFixed(2)}x` : '-');
  const time = (values) => (values.length ? ms(median(values)) : '-');
  console.log(`Solve time, median of ${options.runs} rounds (module: parsing and solving; ` +
              'native: solving, solver_bench; ratios taken within each round)');
  console.log('puzzle | native | Node | Node/native | Chromium | Chromium/native');
  for (const {name} of list) {
    const entry = times[name];
    console.log(`${name} | ${time(entry.native)} | ${time(entry.node)} | ${ratio(entry.nodeRatio)} | ` +
                `${time(entry.chromium)} | ${ratio(entry.chromiumRatio)}`);
  }
  console.log(`Drawing ${list[list.length - 1].name} in Chromium, median: picture prepared in ` +
              `${time(drawing.prepare)}, drawn fitted in ${time(drawing.fitted)}, drawn at ` +
              `20-pixel cells in ${time(drawing.zoomed)}`);
  const files = fs.readdirSync(site).filter((file) => fs.statSync(path.join(site, file)).isFile());
  const bytes = files.reduce((sum, file) => sum + fs.statSync(path.join(site, file)).size, 0);
  console.log(`Static files: ${files.length} files, ${bytes} bytes (${(bytes / 1024).toFixed(1)} KiB)`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
