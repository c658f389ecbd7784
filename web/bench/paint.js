// Painting in Design on a 200 x 200 picture while the checker checks it in its worker, in
// headless Chromium: a drag across many cells, timed by the page's own animation frames.
// Prints per run and as medians of the runs: the gaps between frames (median, 95th
// percentile, largest), the page's draw time per frame (median, largest), the long tasks of
// the main thread (PerformanceObserver 'longtask': count, total, largest) and whether a check
// ran through the drag. With --profile, also the page's functions that took most of the main
// thread during the drag (self time, from the browser's sampling profiler). Asserts nothing.
//
// usage: node web/bench/paint.js [--runs N] [--size N] [--profile] [--trace FILE]
//   --trace FILE  also writes the browser's timeline of the (last) drag to FILE, for DevTools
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
const site =
    path.resolve(process.env.NONOGRAM_WEB_SITE || path.join(checkout, 'build-wasm/web/site'));

function parseArguments(argv) {
  const options = {runs: 3, size: 200, profile: false, trace: null};
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === '--runs') {
      options.runs = Number(argv[++i]);
    } else if (argv[i] === '--size') {
      options.size = Number(argv[++i]);
    } else if (argv[i] === '--trace') {
      options.trace = path.resolve(argv[++i]);
    } else if (argv[i] === '--profile') {
      options.profile = true;
    } else {
      console.error(`unknown argument ${
          argv[i]}\nusage: node web/bench/paint.js [--runs N] [--size N] [--profile]`);
      process.exit(2);
    }
  }
  if (!(options.runs >= 1) || !(options.size >= 10 && options.size <= 1000)) {
    console.error('--runs takes a number of at least 1, --size one of 10 to 1000');
    process.exit(2);
  }
  return options;
}

const median = (values) => {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor((sorted.length - 1) / 2)];
};
const percentile = (values, share) => {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))];
};

// What the page records from now on: every animation frame's time and the page's draw time in
// it, and the long tasks.
function record() {
  const recording =
      {begin: performance.now(), frames: [], draws: [], longTasks: [], checkingFrames: 0, on: true};
  window.paintBench = recording;
  // A busy spell of a name of its own, which places the profile's clock against the page's.
  const paintBenchMarker = () => {
    const until = performance.now() + 30;
    while (performance.now() < until) {
      // busy
    }
  };
  recording.marker = performance.now();
  paintBenchMarker();
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) {
      if (recording.on)
        recording.longTasks.push({start: entry.startTime, duration: entry.duration});
    }
  }).observe({type: 'longtask'});
  let lastDraw = window.nonogramPage.drawTime;
  const tick = (time) => {
    if (!recording.on) return;
    recording.frames.push(time);
    // The page draws in its own frame callback, queued before this one was asked for again.
    const draw = window.nonogramPage.drawTime;
    recording.draws.push(draw !== lastDraw ? draw : 0);
    lastDraw = draw;
    if (window.nonogramPage.checking) ++recording.checkingFrames;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}

// The page point at the centre of cell (r, c).
async function cellPoint(page, r, c) {
  return page.evaluate((r, c) => {
    const canvas = document.getElementById('grid');
    const bounds = canvas.getBoundingClientRect();
    const size = Number(canvas.dataset.cellSize);
    return {
      x: bounds.left + Number(canvas.dataset.left) + (c + 0.5) * size,
      y: bounds.top + Number(canvas.dataset.top) + (r + 0.5) * size
    };
  }, r, c);
}

// One run: opens the picture, starts a check by a click, then drags a zigzag across the grid.
async function run(browser, url, options) {
  const {size} = options;
  const page = await browser.newPage();
  await page.setViewport({width: 1366, height: 768, deviceScaleFactor: 1});
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
  const cells = shapesPicture(size, size, 17);
  const rows = [];
  for (let r = 0; r < size; ++r) rows.push(cells.subarray(r * size, (r + 1) * size).join(''));
  await page.goto(`${url}#picture=${rows.join('-')}`, {waitUntil: 'load'});
  await page.waitForFunction(
      () => window.nonogramPage && !window.nonogramPage.checking && window.nonogramPage.verdict,
      {timeout: 120000});
  // A click starts a check of its own; the drag starts at once, while it runs.
  const start = await cellPoint(page, 1, 1);
  await page.mouse.click(start.x, start.y);
  let session = null;
  if (options.profile) {
    session = await page.target().createCDPSession();
    await session.send('Profiler.enable');
    await session.send('Profiler.setSamplingInterval', {interval: 200});
    await session.send('Profiler.start');
  }
  await page.evaluate(record);
  if (options.trace) {
    await page.tracing.start({
      path: options.trace,
      categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline']
    });
  }
  const from = await cellPoint(page, 2, 2);
  const to = await cellPoint(page, size - 3, size - 3);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  // A zigzag of 600 moves, each a few cells on, as a hand drags.
  const moves = 600;
  for (let i = 1; i <= moves; ++i) {
    const t = i / moves;
    const x = from.x + (to.x - from.x) * ((Math.sin(t * Math.PI * 8) + 1) / 2);
    const y = from.y + (to.y - from.y) * t;
    await page.mouse.move(x, y);
  }
  await page.mouse.up();
  const recording = await page.evaluate(() => {
    window.paintBench.on = false;
    window.paintBench.end = performance.now();
    return window.paintBench;
  });
  if (options.trace) await page.tracing.stop();
  let profile = null;
  if (session) profile = (await session.send('Profiler.stop')).profile;
  await page.close();
  const gaps = [];
  for (let i = 1; i < recording.frames.length; ++i)
    gaps.push(recording.frames[i] - recording.frames[i - 1]);
  const draws = recording.draws.filter((draw) => draw > 0);
  const longs = recording.longTasks.map((task) => task.duration);
  return {
    frames: recording.frames.length,
    gapMedian: median(gaps),
    gap95: percentile(gaps, 0.95),
    gapMax: Math.max(...gaps),
    drawMedian: median(draws),
    drawMax: Math.max(0, ...draws),
    longCount: longs.length,
    longTotal: longs.reduce((a, b) => a + b, 0),
    longMax: Math.max(0, ...longs),
    checkingShare: recording.checkingFrames / Math.max(1, recording.frames.length),
    // When each long task started, in ms from the start of the drag, and how long it took.
    longTasks: recording.longTasks.map(
        (task) => `${Math.round(task.start - recording.begin)}+${Math.round(task.duration)}`),
    dragTime: recording.end - recording.begin,
    profile,
    perTask: profile ? longTaskFunctions(profile, recording, 6) : [],
  };
}

// The page's functions with the most self time in each long task (placed on the profile's clock
// by the marker's first sample).
function longTaskFunctions(profile, recording, count) {
  const frameOf = new Map(profile.nodes.map((node) => [node.id, node.callFrame]));
  const times = [];
  for (let i = 0, time = profile.startTime; i < profile.samples.length; ++i) {
    time += profile.timeDeltas[i] || 0;
    times.push(time);
  }
  const first =
      profile.samples.findIndex((id) => frameOf.get(id).functionName === 'paintBenchMarker');
  if (first < 0) return [];
  const offset = times[first] / 1000 - recording.marker;
  return recording.longTasks.map((task) => {
    const self = new Map();
    for (let i = 0; i < profile.samples.length; ++i) {
      const at = times[i] / 1000 - offset;
      if (at < task.start || at > task.start + task.duration) continue;
      const {functionName, url, lineNumber} = frameOf.get(profile.samples[i]);
      const key =
          `${functionName || '(anonymous)'} ${url ? path.basename(url) : ''}:${lineNumber + 1}`;
      self.set(key, (self.get(key) || 0) + (profile.timeDeltas[i + 1] || 0) / 1000);
    }
    const top = [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, count);
    return `${Math.round(task.start - recording.begin)} ms, ${Math.round(task.duration)} ms: ` +
        top.map(([name, time]) => `${name} ${time.toFixed(1)}`).join('; ');
  });
}

// The functions of the profile with the most self time, with their files.
function topFunctions(profile, count) {
  const self = new Map();
  const interval = new Map();
  for (let i = 0; i < profile.samples.length; ++i) {
    const delta = profile.timeDeltas[i + 1] || 0;
    interval.set(profile.samples[i], (interval.get(profile.samples[i]) || 0) + delta);
  }
  for (const node of profile.nodes) {
    const {functionName, url, lineNumber} = node.callFrame;
    const key =
        `${functionName || '(anonymous)'} ${url ? path.basename(url) : ''}:${lineNumber + 1}`;
    self.set(key, (self.get(key) || 0) + (interval.get(node.id) || 0));
  }
  return [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, count);
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  if (!fs.existsSync(path.join(site, 'check.js'))) {
    console.error(`no ${path.join(site, 'check.js')}: build the page with the checker first`);
    process.exit(1);
  }
  const server = await serve(site);
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'nonogram-paint-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
  });
  const fixed = (value) => value.toFixed(1);
  const results = [];
  try {
    for (let i = 0; i < options.runs; ++i) {
      const result = await run(browser, server.url, options);
      results.push(result);
      console.log(
          `run ${i + 1}: ${result.frames} frames; gaps median ${fixed(result.gapMedian)} ms, ` +
          `95th ${fixed(result.gap95)}, max ${fixed(result.gapMax)}; draw median ` +
          `${fixed(result.drawMedian)} ms, max ${fixed(result.drawMax)}; long tasks ` +
          `${result.longCount} (total ${fixed(result.longTotal)} ms, max ${
              fixed(result.longMax)}); ` +
          `checking in ${Math.round(result.checkingShare * 100)} % of frames`);
      if (options.profile) {
        console.log(`  drag of ${fixed(result.dragTime)} ms; long tasks (start+ms): ${
            result.longTasks.join(' ')}`);
      }
      for (const line of result.perTask) console.log(`  long task at ${line}`);
      if (result.profile) {
        for (const [name, time] of topFunctions(result.profile, 15))
          console.log(`  ${(time / 1000).toFixed(1).padStart(8)} ms  ${name}`);
      }
    }
  } finally {
    await browser.close();
    await server.close();
    fs.rmSync(userDataDir, {recursive: true, force: true});
  }
  const of = (key) => fixed(median(results.map((result) => result[key])));
  console.log(
      `${options.size}x${options.size}, medians of ${options.runs} runs: frame gap median ` +
      `${of('gapMedian')} ms, 95th percentile ${of('gap95')} ms, largest ${of('gapMax')} ms; ` +
      `draw per frame ${of('drawMedian')} ms (largest ${of('drawMax')}); long tasks ` +
      `${of('longCount')} (total ${of('longTotal')} ms, largest ${of('longMax')} ms)`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
