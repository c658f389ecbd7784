// Benchmarks of the web page: the module's solve time under Node and in Chromium's worker
// against the native solver's in-process time, the drawing time of a big result, and the size
// of the page's files. Prints medians over several runs; asserts nothing.
//
// usage: node web/bench/run.js [--runs N] [--native BUILD_DIR] [PUZZLE.txt ...]
//   --runs N            timed runs per puzzle and place, after one warm-up (default 5)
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

// Median in-process times (ms) of the native solver from Google Benchmark, by puzzle name.
function nativeTimes(options) {
  const bench = options.native && path.join(options.native, 'bench/solver_bench');
  if (!bench || !fs.existsSync(bench)) return {};
  const output = execFileSync(bench, [
    '--benchmark_filter=BM_SolvePuzzle(Cauldron|Shapes/side:1000)$',
    `--benchmark_repetitions=${options.runs}`, '--benchmark_report_aggregates_only=true',
    '--benchmark_format=json',
  ], {encoding: 'utf8'});
  const times = {};
  for (const run of JSON.parse(output).benchmarks) {
    if (run.aggregate_name !== 'median') continue;
    const scale = {ns: 1e-6, us: 1e-3, ms: 1, s: 1e3}[run.time_unit];
    const name = run.run_name.includes('Cauldron') ? 'picross-cauldron' : 'shapes 1000x1000';
    times[name] = run.real_time * scale;
  }
  return times;
}

async function nodeTimes(list, runs) {
  const createNonogramModule = require(path.join(site, 'nonogram.js'));
  const {solvePuzzleText} = require(path.join(site, 'solve.js'));
  const module = await createNonogramModule();
  const times = {};
  for (const {name, text} of list) {
    const samples = [];
    for (let i = 0; i <= runs; ++i) {
      const start = performance.now();
      const result = solvePuzzleText(module, text);
      const time = performance.now() - start;
      if (!result.ok) throw new Error(`${name}: ${result.message}`);
      if (i > 0) samples.push(time);
    }
    times[name] = median(samples);
  }
  return times;
}

// Solve times in the page's worker, and for the last puzzle of the list the times to prepare
// its picture (one pixel per cell) and to draw it (fitted, then zoomed in to 20-pixel cells with
// hatching, lines and clues).
async function chromiumTimes(list, runs) {
  const server = await serve(site);
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'nonogram-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 1200, height: 900, deviceScaleFactor: 1});
    await page.goto(server.url, {waitUntil: 'load'});
    const times = {};
    const drawing = {prepare: [], fitted: [], zoomed: []};
    for (const {name, text} of list) {
      const samples = [];
      for (let i = 0; i <= runs; ++i) {
        await page.$eval('#clues', (area, value) => {
          area.value = value;
        }, text);
        await page.click('#solve');
        await page.waitForFunction(() => !window.nonogramPage.solving, {timeout: 120000});
        const state = await page.evaluate(() => ({...window.nonogramPage}));
        if (i > 0) {
          samples.push(state.solveTime);
          drawing.prepare.push(state.prepareTime);
          // Drawing again, fitted and then zoomed in around the centre until cells are about 20
          // pixels, each timed until its pixels can be read (the canvas may draw lazily).
          const redraw = () => page.evaluate(() => {
            const canvas = document.getElementById('grid');
            const start = performance.now();
            window.nonogramPage.redraw();
            canvas.getContext('2d').getImageData(0, 0, 1, 1);
            return performance.now() - start;
          });
          drawing.fitted.push(await redraw());
          await page.evaluate(async () => {
            const canvas = document.getElementById('grid');
            while (Number(canvas.dataset.cellSize) < 20) {
              document.getElementById('zoom-in').click();
              await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
            }
          });
          drawing.zoomed.push(await redraw());
        }
      }
      times[name] = median(samples);
    }
    return {times, drawing: {prepare: median(drawing.prepare), fitted: median(drawing.fitted),
                             zoomed: median(drawing.zoomed), of: list[list.length - 1].name}};
  } finally {
    await browser.close();
    await server.close();
    fs.rmSync(userDataDir, {recursive: true, force: true});
  }
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const list = puzzles(options);
  const native = nativeTimes(options);
  const node = await nodeTimes(list, options.runs);
  const chromium = await chromiumTimes(list, options.runs);

  console.log(`Solve time, median of ${options.runs} runs (module: parsing and solving; native: solving)`);
  console.log('puzzle | native | Node | Node/native | Chromium | Chromium/native');
  for (const {name} of list) {
    const ratio = (value) => (native[name] ? `${(value / native[name]).toFixed(2)}x` : '-');
    console.log(`${name} | ${ms(native[name])} | ${ms(node[name])} | ${ratio(node[name])} | ` +
                `${ms(chromium.times[name])} | ${ratio(chromium.times[name])}`);
  }
  const {drawing} = chromium;
  console.log(`Drawing ${drawing.of} in Chromium, median: picture prepared in ${ms(drawing.prepare)}, ` +
              `drawn fitted in ${ms(drawing.fitted)}, drawn at 20-pixel cells in ${ms(drawing.zoomed)}`);
  const files = fs.readdirSync(site).filter((file) => fs.statSync(path.join(site, file)).isFile());
  const bytes = files.reduce((sum, file) => sum + fs.statSync(path.join(site, file)).size, 0);
  console.log(`Static files: ${files.length} files, ${bytes} bytes (${(bytes / 1024).toFixed(1)} KiB)`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
