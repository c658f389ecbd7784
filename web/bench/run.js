// Benchmarks of the web page: the module's solve time under Node and in Chromium's worker
// against the native time of the same work, the drawing time of a big result, and the size of
// the page's files. The module's time is that of its solveText call (reading the text, solving,
// rendering the grid text and the clues); the native time is that of the same code built
// natively, in-process (web/bench/solve_text_bench.cpp). Each round times every puzzle
// natively, under Node and in Chromium in turn, so that the ratios of one round share the
// machine's state; prints medians over the rounds, of the ratios taken within each round. On a
// busy machine the wall-clock times include waits for a core, so processor times are given too:
// the native process's and Node's during the call (their other threads idle meanwhile), and,
// where Linux tells it (/proc/.../schedstat), Chromium's worker thread's during the whole solve
// message (with the copies in and out). Asserts nothing.
//
// usage: node web/bench/run.js [--runs N] [--native BUILD_DIR] [PUZZLE.txt ...]
//   --runs N            rounds, after one warm-up (default 5)
//   --native BUILD_DIR  a native release build holding web/web_solve_bench (the native times)
//                       and bench/make_puzzle (the 1000x1000 shapes puzzle, the one that
//                       bench/solver_bench times)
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

// A function that times the native build of the module's work on a puzzle text, in a process
// of its own after its warm-up solves: returns {wall, cpu} (ms), or undefined without a native
// build. The module keeps its memory from one solve to the next, so glibc is told to keep freed
// memory too rather than hand it back to the system and take it again, page by page, in the
// timed solve (a fifth to a third of the native time on this kind of machine).
function nativeSolver(options) {
  const bench = options.native && path.join(options.native, 'web/web_solve_bench');
  if (!bench || !fs.existsSync(bench)) {
    console.error('no native times: give --native BUILD_DIR, a release build with web_solve_bench');
    return () => undefined;
  }
  return (name, text) => {
    const env = {...process.env, MALLOC_MMAP_THRESHOLD_: '1073741824', MALLOC_TRIM_THRESHOLD_: '1073741824'};
    const output = execFileSync(bench, ['--repeat', '1'], {input: text, encoding: 'utf8', env});
    const [wall, cpu] = output.trim().split(/\s+/).map(Number);
    return {wall, cpu};
  };
}

// The processor time (ms) that thread `tid` of process `pid` has had, from Linux's scheduler
// statistics (nanoseconds on a processor); undefined where they cannot be read. Exact only for
// a thread that is not running: a running thread's count moves on at the scheduler's ticks.
function threadTime(pid, tid) {
  try {
    return Number(fs.readFileSync(`/proc/${pid}/task/${tid}/schedstat`, 'utf8').split(' ')[0]) / 1e6;
  } catch {
    return undefined;
  }
}

// The thread of Chromium's page worker, {pid, tid}: the one thread called DedicatedWorker in
// the processes under `browserPid`; undefined when there is not exactly one.
function chromiumWorkerThread(browserPid) {
  const parents = new Map();
  for (const pid of fs.readdirSync('/proc').filter((name) => /^[0-9]+$/.test(name))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      parents.set(pid, stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    } catch {
      // gone meanwhile
    }
  }
  const under = (pid) => {
    for (let at = pid; at !== undefined && at !== '0'; at = parents.get(at)) {
      if (at === String(browserPid)) return true;
    }
    return false;
  };
  const found = [];
  for (const pid of parents.keys()) {
    if (!under(pid)) continue;
    try {
      for (const tid of fs.readdirSync(`/proc/${pid}/task`)) {
        const name = fs.readFileSync(`/proc/${pid}/task/${tid}/comm`, 'utf8').trim();
        if (name === 'DedicatedWorker') found.push({pid, tid});
      }
    } catch {
      // gone meanwhile
    }
  }
  return found.length === 1 ? found[0] : undefined;
}

// A function that solves a puzzle text with the module under Node and returns the time of its
// solveText call, {wall, cpu} (ms).
async function nodeSolver() {
  const createNonogramModule = require(path.join(site, 'nonogram.js'));
  const {solvePuzzleText} = require(path.join(site, 'solve.js'));
  const module = await createNonogramModule();
  // The module's export replaces itself by the WebAssembly function on its first call: wrapped
  // only after that, the wrapper stays.
  solvePuzzleText(module, '1\n1\n');
  let cpu;
  const solveText = module._solveText;
  module._solveText = (...args) => {
    const start = process.cpuUsage();
    const failed = solveText(...args);
    const used = process.cpuUsage(start);
    cpu = (used.user + used.system) / 1000;
    return failed;
  };
  return (name, text) => {
    const result = solvePuzzleText(module, text);
    if (!result.ok) throw new Error(`${name}: ${result.message}`);
    return {wall: result.solveTime, cpu};
  };
}

// The page in Chromium: solve(name, text) returns the time of the module's solveText call in
// the worker, the worker's whole time with the copies in and out, and the worker thread's
// processor time meanwhile, {module, worker, cpu} (ms); and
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
  await page.click('#tab-solve');
  let workerThread;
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
      // The worker runs once the page has answered a first solve.
      workerThread = workerThread || chromiumWorkerThread(browser.process().pid);
      const cpuStart = workerThread && threadTime(workerThread.pid, workerThread.tid);
      await page.click('#solve');
      await page.waitForFunction(() => !window.nonogramPage.solving, {timeout: 120000});
      const cpu = workerThread && threadTime(workerThread.pid, workerThread.tid) - cpuStart;
      const summary = await page.$eval('#summary', (element) => element.textContent);
      if (summary.includes('cells decided') === false) throw new Error(`${name}: ${summary}`);
      return {cpu, ...await page.evaluate(() => ({module: window.nonogramPage.moduleTime,
                                                  worker: window.nonogramPage.solveTime}))};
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
  const native = nativeSolver(options);
  const node = await nodeSolver();
  const page = await openPage();
  const keys = ['native', 'node', 'chromium', 'worker', 'nativeCpu', 'nodeCpu', 'chromiumCpu',
                'nodeRatio', 'chromiumRatio', 'nodeCpuRatio', 'chromiumCpuRatio'];
  const times = {};
  const firstSolves = [];  // in Chromium's fresh page: the times of round 0
  const drawing = {prepare: [], fitted: [], zoomed: []};
  try {
    for (let round = 0; round <= options.runs; ++round) {  // round 0 warms up
      for (const {name, text} of list) {
        const nativeTime = native(name, text);
        const nodeTime = node(name, text);
        const chromiumTime = await page.solve(name, text);
        if (round === 0) {
          firstSolves.push(`${name} in ${ms(chromiumTime.module)}`);
          continue;
        }
        if (!times[name]) times[name] = Object.fromEntries(keys.map((key) => [key, []]));
        const sample = {node: nodeTime.wall, nodeCpu: nodeTime.cpu, chromium: chromiumTime.module,
                        worker: chromiumTime.worker, chromiumCpu: chromiumTime.cpu};
        if (nativeTime !== undefined) {
          Object.assign(sample, {
            native: nativeTime.wall, nativeCpu: nativeTime.cpu,
            nodeRatio: nodeTime.wall / nativeTime.wall,
            chromiumRatio: chromiumTime.module / nativeTime.wall,
            nodeCpuRatio: nodeTime.cpu / nativeTime.cpu,
            chromiumCpuRatio: chromiumTime.cpu / nativeTime.cpu,
          });
        }
        for (const [key, value] of Object.entries(sample)) {
          if (value !== undefined && !Number.isNaN(value)) times[name][key].push(value);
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
  console.log(`Time of the module's solveText call against the same code built natively, ` +
              `median of ${options.runs} rounds (ratios taken within each round)`);
  console.log('Wall-clock time');
  console.log('puzzle | native | Node | Node/native | Chromium | Chromium/native | ' +
              'Chromium worker, with copies');
  for (const {name} of list) {
    const entry = times[name];
    console.log(`${name} | ${time(entry.native)} | ${time(entry.node)} | ${ratio(entry.nodeRatio)} | ` +
                `${time(entry.chromium)} | ${ratio(entry.chromiumRatio)} | ${time(entry.worker)}`);
  }
  console.log('Processor time of the solving thread (Chromium: the worker\'s, with the copies)');
  console.log('puzzle | native | Node | Node/native | Chromium | Chromium/native');
  for (const {name} of list) {
    const entry = times[name];
    console.log(`${name} | ${time(entry.nativeCpu)} | ${time(entry.nodeCpu)} | ` +
                `${ratio(entry.nodeCpuRatio)} | ${time(entry.chromiumCpu)} | ` +
                `${ratio(entry.chromiumCpuRatio)}`);
  }
  console.log(`First solves in a fresh page (Chromium, module's call): ${firstSolves.join(', ')}`);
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
