// The page in headless Chromium, driven by puppeteer-core and served on the loopback address:
// the worked example drawn cell by cell (read back from the canvas pixels), failures, a file
// through the picker, a 1000x1000 solve that leaves the page responsive, and Cancel.
// usage: node --test web/tests/page_test.js   (from the checkout; environment: CHROMIUM, the
// browser, default /usr/bin/chromium; NONOGRAM_WEB_SITE, default build-wasm/web/site;
// NONOGRAM_PUZZLES_DIR, default ../shared/puzzles next to the checkout). Screenshots go to
// the site's build folder, in screenshots/.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {after, before, test} = require('node:test');

const puppeteer = require('puppeteer-core');

const {noisePuzzle, shapesPuzzle} = require('./puzzles.js');
const {serve} = require('./server.js');

const checkout = path.resolve(__dirname, '..', '..');
const site =
    path.resolve(process.env.NONOGRAM_WEB_SITE || path.join(checkout, 'build-wasm/web/site'));
const puzzles =
    path.resolve(process.env.NONOGRAM_PUZZLES_DIR || path.join(checkout, '../shared/puzzles'));
const screenshots = path.join(site, '..', 'screenshots');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

const createNonogramModule = require(path.join(site, 'nonogram.js'));
const {solvePuzzleText} = require(path.join(site, 'solve.js'));

let server;
let browser;
let page;
let userDataDir;

before(async () => {
  fs.mkdirSync(screenshots, {recursive: true});
  server = await serve(site);
  userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'nonogram-chromium-'));
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir,
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'
    ],
  });
  page = await browser.newPage();
  await page.setViewport({width: 1200, height: 900, deviceScaleFactor: 1});
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
  // Nothing may be fetched from anywhere but the page's own server.
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (request.url().startsWith(server.url) || request.url().startsWith('data:')) {
      request.continue();
    } else {
      console.error(`blocked request: ${request.url()}`);
      request.abort();
    }
  });
  await page.goto(server.url, {waitUntil: 'load'});
  await page.click('#tab-solve');
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
  if (userDataDir) fs.rmSync(userDataDir, {recursive: true, force: true});
});

// Replaces the clue text by typing it.
async function typeClues(text) {
  await page.$eval('#clues', (area) => {
    area.value = '';
  });
  await page.type('#clues', text);
}

// Sets a long clue text at once (typing a million characters would take minutes).
async function setClues(text) {
  await page.$eval('#clues', (area, value) => {
    area.value = value;
    area.dispatchEvent(new Event('input'));
  }, text);
}

async function waitForResult() {
  await page.waitForFunction(
      () => !window.nonogramPage.solving && document.getElementById('summary').textContent !== '',
      {timeout: 60000});
  return page.$eval('#summary', (element) => element.textContent);
}

// The grid as drawn: the colour at the centre of every cell of a rows x cols grid, read from the
// canvas pixels, as "." (filled: dark, or light in dark mode), "#" (empty: the other extreme)
// or "?" (grey, hatched: undecided).
async function drawnGrid(rows, cols, dark = false) {
  return page.evaluate((rows, cols, dark) => {
    const canvas = document.getElementById('grid');
    const ratio = canvas.width / canvas.clientWidth;
    const left = Number(canvas.dataset.left);
    const top = Number(canvas.dataset.top);
    const size = Number(canvas.dataset.cellSize);
    const {data, width} = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    const [darkCell, lightCell] = dark ? ['#', '.'] : ['.', '#'];
    let text = '';
    for (let r = 0; r < rows; ++r) {
      for (let c = 0; c < cols; ++c) {
        const x = Math.floor((left + (c + 0.5) * size) * ratio);
        const y = Math.floor((top + (r + 0.5) * size) * ratio);
        const at = (y * width + x) * 4;
        const light = 0.299 * data[at] + 0.587 * data[at + 1] + 0.114 * data[at + 2];
        text += light < 70 ? darkCell : light > 200 ? lightCell : '?';
      }
      text += '\n';
    }
    return text;
  }, rows, cols, dark);
}

// Whether the margin mark of row `r` is drawn (an orange bar beside the row).
async function rowMarked(r) {
  return page.evaluate((r) => {
    const canvas = document.getElementById('grid');
    const ratio = canvas.width / canvas.clientWidth;
    const x = Math.floor((Number(canvas.dataset.left) - 4) * ratio);
    const y = Math.floor(
        (Number(canvas.dataset.top) + (r + 0.5) * Number(canvas.dataset.cellSize)) * ratio);
    const [red, green, blue] = canvas.getContext('2d').getImageData(x, y, 1, 1).data;
    return red > 180 && green > 80 && green < 180 && blue < 80;
  }, r);
}

test('the worked example: summary and cells as drawn, then a puzzle left open', async () => {
  await typeClues('3,1,3\n1 1,3,1 1');
  await page.click('#solve');
  assert.match(
      await waitForResult(), /^3 × 3: 9 of 9 cells decided \(100%\), solved in [0-9.]+ m?s$/);
  assert.equal(await drawnGrid(3, 3), '...\n#.#\n...\n');
  assert.equal(await rowMarked(1), false);
  await page.screenshot({path: path.join(screenshots, 'worked-example.png'), fullPage: true});

  await typeClues('1,1\n1,1');
  await page.click('#solve');
  assert.match(await waitForResult(), /^2 × 2: 0 of 4 cells decided \(0%\)/);
  assert.equal(await drawnGrid(2, 2), '??\n??\n');
  assert.equal(await rowMarked(0), true);
  assert.equal(await rowMarked(1), true);
});

// Dark mode darkens the page, never the picture: filled cells stay dark on light empty ones.
test('dark mode: cells keep their colours', async () => {
  await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: 'dark'}]);
  try {
    await typeClues('3,1,3\n1 1,3,1 1');
    await page.click('#solve');
    await waitForResult();
    assert.equal(await drawnGrid(3, 3), '...\n#.#\n...\n');
    await page.screenshot(
        {path: path.join(screenshots, 'worked-example-dark.png'), fullPage: true});
    await typeClues('1,1\n1,1');
    await page.click('#solve');
    await waitForResult();
    assert.equal(await drawnGrid(2, 2), '??\n??\n');
  } finally {
    await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: 'light'}]);
  }
});

test('Copy grid text gives the program\'s output; Save PNG the whole picture', async () => {
  await browser.defaultBrowserContext().overridePermissions(
      server.url, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  await typeClues('3,1,3\n1 1,3,1 1,');
  await page.click('#solve');
  await waitForResult();
  await page.click('#copy');
  await page.waitForFunction(() => document.getElementById('notice').textContent !== '');
  assert.equal(await page.$eval('#notice', (element) => element.textContent), 'Grid text copied');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '...#\n#.##\n...#\n');

  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'nonogram-downloads-'));
  try {
    const session = await page.createCDPSession();
    await session.send(
        'Browser.setDownloadBehavior',
        {behavior: 'allow', downloadPath: downloads, eventsEnabled: true});
    const downloaded = new Promise((resolve, reject) => {
      session.on('Browser.downloadProgress', (event) => {
        if (event.state === 'completed') resolve();
        if (event.state === 'canceled') reject(new Error('the download was cancelled'));
      });
      setTimeout(() => reject(new Error('no download within 30 s')), 30000).unref();
    });
    await page.click('#save');
    await downloaded;
    const png = fs.readFileSync(path.join(downloads, 'nonogram.png'));
    assert.equal(png.subarray(1, 4).toString('latin1'), 'PNG');
    // The header's width and height: the clue margins and 4 x 3 cells of the view's size.
    const cellSize = Number(await page.$eval('#grid', (canvas) => canvas.dataset.cellSize));
    const [width, height] = [png.readUInt32BE(16), png.readUInt32BE(20)];
    assert.ok(width > 4 * cellSize && width < 4 * cellSize + 100, `width ${width}`);
    assert.ok(height > 3 * cellSize && height < 3 * cellSize + 100, `height ${height}`);
  } finally {
    fs.rmSync(downloads, {recursive: true, force: true});
  }
});

test('failures show the program\'s message, and Ctrl+Enter solves', async () => {
  const cases = [
    ['1,1\n2,2', 'Line has no possible solution'],
    ['3,1,+3\n1 1,3,1 1', 'Prelude.read: no parse'],
    [
      '3,1,3',
      'Main:33:9-60: Irrefutable pattern failed for pattern (rowDefsLine : colDefsLine : _)\n'
    ],
  ];
  for (const [input, message] of cases) {
    await typeClues(input);
    await page.keyboard.down('Control');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Control');
    assert.equal(await waitForResult(), message, input);
    assert.equal(await page.$eval('#summary', (element) => element.className), 'summary failure');
    assert.equal(await page.$eval('#copy', (button) => button.disabled), true);
  }
});

// A page whose solver cannot be loaded says so on Solve, every time, instead of waiting for
// ever: served from a copy of the site without the module, or with one that fails to start.
test('a solver that cannot be loaded is reported, not waited for', async () => {
  const cases = [
    [null, /^The solver could not start: .*nonogram\.js/],
    [
      'self.createNonogramModule = () => Promise.reject(new Error("no WebAssembly here"));',
      /^The solver could not start: no WebAssembly here$/
    ],
  ];
  for (const [moduleText, expected] of cases) {
    const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'nonogram-site-'));
    fs.cpSync(site, copy, {recursive: true});
    fs.rmSync(path.join(copy, 'nonogram.js'));
    if (moduleText !== null) fs.writeFileSync(path.join(copy, 'nonogram.js'), moduleText);
    const broken = await serve(copy);
    const other = await browser.newPage();
    try {
      await other.goto(broken.url, {waitUntil: 'load'});
      await other.click('#tab-solve');
      for (let attempt = 0; attempt < 2; ++attempt) {
        await other.click('#solve');
        await other.waitForFunction(
            () => !window.nonogramPage.solving &&
                document.getElementById('summary').textContent !== '',
            {timeout: 20000});
        assert.match(await other.$eval('#summary', (element) => element.textContent), expected);
        assert.equal(await other.$eval('#solve', (button) => button.disabled), false);
      }
    } finally {
      await other.close();
      await broken.close();
      fs.rmSync(copy, {recursive: true, force: true});
    }
  }
});

test('a grid too wide to draw still gets its summary and its text', async () => {
  await browser.defaultBrowserContext().overridePermissions(
      server.url, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  await setClues(`1\n1${','.repeat(39999)}\n`);
  await page.click('#solve');
  assert.match(await waitForResult(), /^1 × 40000: 40,000 of 40,000 cells decided \(100%\)/);
  await page.click('#copy');
  await page.waitForFunction(() => document.getElementById('notice').textContent !== '');
  assert.equal(
      await page.evaluate(() => navigator.clipboard.readText()), `.${'#'.repeat(39999)}\n`);
});

// Drops `file` on the drop zone as a browser does when a file is dragged onto it: a dragover
// and a drop event carrying the file. Returns whether the page took both (so that the browser
// does not open the file instead) and whether the zone was highlighted during the dragover only.
async function dropFile(file) {
  return page.evaluate((name, bytes) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(bytes)], name, {type: 'text/plain'}));
    const zone = document.getElementById('drop-zone');
    const event = (type) =>
        new DragEvent(type, {dataTransfer: transfer, bubbles: true, cancelable: true});
    const over = event('dragover');
    zone.dispatchEvent(over);
    const highlighted = zone.classList.contains('over');
    const drop = event('drop');
    zone.dispatchEvent(drop);
    return {
      taken: over.defaultPrevented && drop.defaultPrevented,
      highlightedWhileOver: highlighted && !zone.classList.contains('over')
    };
  }, path.basename(file), [...fs.readFileSync(file)]);
}

// Loads `file` through the file picker (or with `load`) and checks the drawn grid against
// `expected`.
async function checkFile(
    file, expected, screenshot, load = async () => (await page.$('#file')).uploadFile(file)) {
  const [rows, cols] = [expected.split('\n').length - 1, expected.indexOf('\n')];
  await load();
  await page.waitForFunction(
      (name) => document.getElementById('notice').textContent.includes(name), {},
      path.basename(file));
  const summary = await waitForResult();
  assert.ok(summary.startsWith(`${rows} × ${cols}: `), summary);
  assert.equal(await page.$eval('#clues', (area) => area.value), fs.readFileSync(file, 'utf8'));
  assert.equal(await drawnGrid(rows, cols), expected, file);
  if (screenshot) await page.screenshot({path: path.join(screenshots, screenshot), fullPage: true});
}

test('a puzzle file through the picker', async () => {
  const file = path.join(checkout, 'samples/heart.txt');
  const solved =
      solvePuzzleText(await createNonogramModule(), new Uint8Array(fs.readFileSync(file)));
  assert.equal(solved.ok, true);
  await checkFile(file, new TextDecoder().decode(solved.grid));
});

test('a puzzle file dropped on the drop zone', async () => {
  const file = path.join(checkout, 'samples/heart.txt');
  const solved =
      solvePuzzleText(await createNonogramModule(), new Uint8Array(fs.readFileSync(file)));
  await typeClues('3,1,3\n1 1,3,1 1');
  await page.click('#solve');
  await waitForResult();
  assert.equal(await page.$eval('#notice', (element) => element.textContent), '');
  await checkFile(file, new TextDecoder().decode(solved.grid), null, async () => {
    assert.deepEqual(await dropFile(file), {taken: true, highlightedWhileOver: true});
  });
});

test('a 200x200 picture through the picker, drawn cell for cell', async (t) => {
  const file = path.join(puzzles, 'picross-nonograms_org-nonograms-org-51237-gargantua.txt');
  if (!fs.existsSync(file)) {
    t.skip(`no ${file}`);
    return;
  }
  await checkFile(
      file, fs.readFileSync(file.replace(/\.txt$/, '.out'), 'latin1'), 'picross-gargantua.png');
});

// Starts solving `text` and records, in the page, the longest gap between timer ticks while
// the solve runs (tickGap) and how long it ran (tickSpan): a responsive page keeps ticking.
async function solveWatchingTicks(text) {
  await setClues(text);
  await page.evaluate(() => {
    window.tickGap = 0;
    let last = performance.now();
    let started = false;
    const timer = setInterval(() => {
      const now = performance.now();
      // A tick that finds the solve over may have waited for the result to be drawn.
      if (window.nonogramPage.solving) window.tickGap = Math.max(window.tickGap, now - last);
      last = now;
      started = started || window.nonogramPage.solving;
      if (started && !window.nonogramPage.solving) {
        clearInterval(timer);
        window.tickSpan = now - window.ticksStarted;
      }
    }, 10);
    window.ticksStarted = last;
    window.tickSpan = undefined;
  });
  await page.click('#solve');
}

// The page kept ticking during the solve: a solve on the page's own thread would stop the
// ticks for all of its time. (Measured against the solve's time, since a loaded machine
// delays every timer.)
async function checkTicks() {
  await page.waitForFunction(() => window.tickSpan !== undefined);
  const [gap, span] = await page.evaluate(() => [window.tickGap, window.tickSpan]);
  assert.ok(gap < span * 0.8, `the page stalled for ${gap} ms of a ${span} ms solve`);
}

test('zoom and pan by keyboard, wheel and buttons draw the right cells', async (t) => {
  const file = path.join(puzzles, 'picross-nonograms_org-nonograms-org-51237-gargantua.txt');
  if (!fs.existsSync(file)) {
    t.skip(`no ${file}`);
    return;
  }
  const expected = fs.readFileSync(file.replace(/\.txt$/, '.out'), 'latin1').split('\n');
  // The cells wholly inside the canvas's cell area, read back and compared with the expected
  // grid; returns the view's cell size and how many cells were compared.
  const checkVisible = async (what) => {
    const view = await page.$eval('#grid', (canvas) => ({
                                             left: Number(canvas.dataset.left),
                                             top: Number(canvas.dataset.top),
                                             size: Number(canvas.dataset.cellSize),
                                             areaLeft: Number(canvas.dataset.areaLeft),
                                             areaTop: Number(canvas.dataset.areaTop),
                                             width: canvas.clientWidth,
                                             height: canvas.clientHeight,
                                           }));
    const firstCol = Math.max(0, Math.ceil((view.areaLeft - view.left) / view.size));
    const firstRow = Math.max(0, Math.ceil((view.areaTop - view.top) / view.size));
    const lastCol = Math.min(200, Math.floor((view.width - view.left) / view.size));
    const lastRow = Math.min(200, Math.floor((view.height - view.top) / view.size));
    assert.ok(lastCol > firstCol && lastRow > firstRow, `${what}: no cell in sight`);
    const drawn = (await drawnGrid(lastRow, lastCol)).split('\n');
    for (let r = firstRow; r < lastRow; ++r) {
      assert.equal(
          drawn[r].slice(firstCol), expected[r].slice(firstCol, lastCol),
          `${what}: row ${r}, columns ${firstCol} to ${lastCol - 1}`);
    }
    return {
      size: view.size,
      cells: (lastRow - firstRow) * (lastCol - firstCol),
      firstRow,
      firstCol
    };
  };

  // The same file as the test before: its notice cleared, so that the wait is for this load.
  await page.$eval('#notice', (element) => {
    element.textContent = '';
  });
  await (await page.$('#file')).uploadFile(file);
  await page.waitForFunction(
      (name) => document.getElementById('notice').textContent.includes(name), {},
      path.basename(file));
  await waitForResult();
  const fitted = await checkVisible('fitted');
  assert.equal(fitted.cells, 200 * 200);

  await page.focus('#grid');
  for (const key of ['+', '+', '+', 'ArrowRight', 'ArrowDown', 'ArrowDown']) {
    await page.keyboard.press(key);
  }
  await page.evaluate(
      () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))));
  const zoomed = await checkVisible('zoomed and panned');
  assert.ok(
      zoomed.size > fitted.size * 3 && zoomed.firstRow > 0 && zoomed.firstCol > 0,
      JSON.stringify(zoomed));

  const box = await (await page.$('#grid')).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.wheel({deltaY: -300});
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2 - 150, box.y + box.height / 2 - 100, {steps: 5});
  await page.mouse.up();
  await page.evaluate(
      () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))));
  const wheeled = await checkVisible('wheel zoom and drag');
  assert.ok(wheeled.size > zoomed.size * 2, JSON.stringify(wheeled));
  await page.screenshot(
      {path: path.join(screenshots, 'picross-gargantua-zoomed.png'), fullPage: true});

  await page.click('#fit');
  await page.evaluate(
      () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))));
  assert.equal((await checkVisible('fitted again')).cells, 200 * 200);
});

test('a 1000x1000 puzzle solves without stopping the page', async () => {
  const text = shapesPuzzle(1000, 1000, 1);
  const solved = solvePuzzleText(await createNonogramModule(), text);
  assert.equal(solved.ok, true);
  const decided = solved.grid.filter((byte) => byte === 46 || byte === 35).length;

  await solveWatchingTicks(text);
  const summary = await waitForResult();
  assert.ok(
      summary.startsWith(`1000 × 1000: ${decided.toLocaleString('en')} of 1,000,000 cells decided`),
      summary);
  await checkTicks();
  await page.screenshot({path: path.join(screenshots, 'shapes-1000.png'), fullPage: true});
});

test('a long solve shows progress and takes key presses; Cancel ends it at once', async () => {
  // The text area notes whether a key press reached it while the worker was solving.
  await page.$eval('#clues', (area) => {
    window.typedWhileSolving = false;
    area.addEventListener('input', () => {
      window.typedWhileSolving = window.typedWhileSolving || window.nonogramPage.solving;
    });
  });
  // Ten rows of 200,000 random cells: many seconds of solving.
  await solveWatchingTicks(noisePuzzle(10, 200000, 2));
  // The progress line, and the counts it reports, which move on as the solve goes: cells decided
  // never go back, and lines solved grow (cells decided grow only when a line of 200,000 cells,
  // which may take seconds here, decides some).
  const progressPattern =
      /^Solving… ([0-9,]+) of 2,000,000 cells decided \([0-9.]+%\), ([0-9,]+) lines solved, [0-9.]+ s$/;
  const progressAfter = (before) =>
      page.waitForFunction((pattern, before) => {
            const match = new RegExp(pattern).exec(document.getElementById('progress').textContent);
            if (!match) return false;
            const [cells, lines] =
                [match[1], match[2]].map((text) => Number(text.replace(/,/g, '')));
            return lines > before.lines && {cells, lines};
          }, {timeout: 30000}, progressPattern.source, before).then((handle) => handle.jsonValue());
  const first = await progressAfter({cells: -1, lines: -1});
  assert.ok(first.cells < 2000000, `${first.cells} cells decided`);
  const later = await progressAfter(first);
  assert.ok(later.cells >= first.cells, `cells decided went from ${first.cells} to ${later.cells}`);
  // The previous puzzle's grid is dimmed while the new one solves.
  assert.equal(await page.$eval('#grid', (grid) => grid.classList.contains('stale')), true);
  await page.screenshot({path: path.join(screenshots, 'long-solve-progress.png'), fullPage: true});
  await page.focus('#clues');
  await page.keyboard.press('End');
  await page.keyboard.type(' ');
  await page.waitForFunction(() => window.typedWhileSolving || !window.nonogramPage.solving);
  assert.equal(
      await page.evaluate(() => window.typedWhileSolving), true,
      'the text area took a key press during the solve');
  assert.equal(
      await page.evaluate(() => window.nonogramPage.solving), true,
      'the puzzle must take long enough to be cancelled');
  await page.click('#cancel');
  await page.waitForFunction(
      () => document.getElementById('summary').textContent === 'Cancelled', {timeout: 1000});
  assert.equal(await page.$eval('#solve', (button) => button.disabled), false);
  await checkTicks();
  // Nothing arrives from the abandoned solve.
  await new Promise((resolve) => setTimeout(resolve, 2000));
  assert.equal(await page.$eval('#summary', (element) => element.textContent), 'Cancelled');

  await typeClues('3,1,3\n1 1,3,1 1');
  await page.click('#solve');
  assert.match(await waitForResult(), /^3 × 3: 9 of 9 cells decided/);
  assert.equal(await drawnGrid(3, 3), '...\n#.#\n...\n');
  assert.equal(await page.$eval('#grid', (grid) => grid.classList.contains('stale')), false);
});

// --- The workbench: Design and Solve with the checker, share links, layout ---

const {pngOf} = require('./png.js');

// The checker's module is built beside the page when its libraries are found; without it the
// tests that need a verdict are skipped, with this message.
const noChecker = fs.existsSync(path.join(site, 'check.js')) ?
    null :
    `no ${path.join(site, 'check.js')}: the checker's module is not in the site`;

// A page of its own at `size`, opened at `hash`, that fetches nothing from elsewhere.
async function openPage(
    hash = '', size = {
      width: 1366,
      height: 768
    },
    url = server.url) {
  const other = await browser.newPage();
  await other.setViewport({...size, deviceScaleFactor: 1});
  other.on('pageerror', (error) => console.error(`page error: ${error.message}`));
  await other.setRequestInterception(true);
  other.on('request', (request) => {
    if (request.url().startsWith(url) || request.url().startsWith('data:') ||
        request.url().startsWith('blob:')) {
      request.continue();
    } else {
      console.error(`blocked request: ${request.url()}`);
      request.abort();
    }
  });
  await other.goto(`${url}${hash}`, {waitUntil: 'load'});
  await other.waitForFunction(() => window.nonogramPage !== undefined);
  return other;
}

// Waits for the next animation frame to be drawn.
const frame = (p) =>
    p.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))));

// The page point at the centre of cell (r, c) of the drawn grid.
async function cellPoint(p, r, c) {
  return p.evaluate((r, c) => {
    const canvas = document.getElementById('grid');
    const bounds = canvas.getBoundingClientRect();
    const size = Number(canvas.dataset.cellSize);
    return {
      x: bounds.left + 1 + Number(canvas.dataset.left) + (c + 0.5) * size,
      y: bounds.top + 1 + Number(canvas.dataset.top) + (r + 0.5) * size
    };
  }, r, c);
}

async function clickCell(p, r, c, options = {}) {
  const {x, y} = await cellPoint(p, r, c);
  await p.mouse.click(x, y, options);
}

// The designed picture as drawn: per cell "X" (dark) or "." (light) at a point clear of the
// overlays (hatching, the ringed dot of differing cells), rows joined by "-".
async function designedPicture(p, rows, cols) {
  await frame(p);
  return p.evaluate((rows, cols) => {
    const canvas = document.getElementById('grid');
    const ratio = canvas.width / canvas.clientWidth;
    const [left, top, size] = ['left', 'top', 'cellSize'].map((key) => Number(canvas.dataset[key]));
    const {data, width} = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    const lines = [];
    for (let r = 0; r < rows; ++r) {
      let line = '';
      for (let c = 0; c < cols; ++c) {
        const at = (Math.floor((top + (r + 0.16) * size) * ratio) * width +
                    Math.floor((left + (c + 0.72) * size) * ratio)) *
            4;
        const light = 0.299 * data[at] + 0.587 * data[at + 1] + 0.114 * data[at + 2];
        line += light < 70 ? 'X' : light > 200 ? '.' : '?';
      }
      lines.push(line);
    }
    return lines.join('-');
  }, rows, cols);
}

async function waitForVerdict(p, verdict) {
  await p.waitForFunction(
      (verdict) => !window.nonogramPage.checking && window.nonogramPage.verdict === verdict,
      {timeout: 60000}, verdict);
  return p.$eval('#verdict', (element) => element.textContent);
}

async function setNumber(p, selector, value) {
  await p.click(selector, {clickCount: 3});
  await p.type(selector, String(value));
}

// A 5 x 5 picture with one solution that line logic alone does not find; without its top left
// cell it has more than one.
const UNIQUE_PICTURE = ['XX...', '.XX.X', '..X..', 'XX...', '....X'];

test(
    'design: painted cell by cell, multiple, then unique; a suggestion applied and undone',
    async (t) => {
      if (noChecker) {
        t.skip(noChecker);
        return;
      }
      const p = await openPage();
      try {
        await setNumber(p, '#design-rows', 5);
        await setNumber(p, '#design-cols', 5);
        await p.click('#resize');
        const cells = [];
        UNIQUE_PICTURE.forEach((line, r) => [...line].forEach((cell, c) => {
          if (cell === 'X' && (r > 0 || c > 0)) cells.push([r, c]);
        }));
        for (const [r, c] of cells) await clickCell(p, r, c);
        assert.match(await waitForVerdict(p, 'multiple'), /^multiple: more than one solution/);
        const partial =
            UNIQUE_PICTURE.map((line, r) => (r === 0 ? `.${line.slice(1)}` : line)).join('-');
        assert.equal(await designedPicture(p, 5, 5), partial);
        // The address follows the picture once painting pauses.
        const fragment = `#picture=${partial.replace(/X/g, '1').replace(/\./g, '0')}`;
        await p.waitForFunction(
            (fragment) => location.hash === fragment, {polling: 50, timeout: 10000}, fragment);
        assert.equal(await p.evaluate(() => location.hash), fragment);
        await p.screenshot({path: path.join(screenshots, 'design-multiple.png')});

        // The first suggestion: its flips toggled, its verdict the page's; undo puts them back.
        await p.waitForSelector('#suggestions button');
        const label = await p.$eval('#suggestions button', (button) => button.textContent);
        const verdict = / → (line|unique)/.exec(label)[1];
        await p.click('#suggestions button');
        await waitForVerdict(p, verdict);
        assert.notEqual(await designedPicture(p, 5, 5), partial, label);
        await p.click('#undo');
        assert.equal(await designedPicture(p, 5, 5), partial);
        await waitForVerdict(p, 'multiple');

        await clickCell(p, 0, 0);
        assert.match(
            await waitForVerdict(p, 'unique'),
            /^unique: one solution, but line logic leaves [0-9]+ cells open; difficulty 3 of 5 \(hard\)$/);
        assert.equal(await designedPicture(p, 5, 5), UNIQUE_PICTURE.join('-'));
        await p.screenshot({path: path.join(screenshots, 'design-unique.png')});
      } finally {
        await p.close();
      }
    });

test(
    'design: undo and redo by buttons and keys; drag, right button, clear, invert, shift',
    async () => {
      const p = await openPage();
      try {
        await setNumber(p, '#design-rows', 4);
        await setNumber(p, '#design-cols', 6);
        await p.click('#resize');
        const drag = async (from, to, button = 'left') => {
          const start = await cellPoint(p, ...from);
          const end = await cellPoint(p, ...to);
          await p.mouse.move(start.x, start.y);
          await p.mouse.down({button});
          await p.mouse.move(end.x, end.y, {steps: 2});
          await p.mouse.up({button});
        };
        const cases = [
          ['drag a row', () => drag([1, 0], [1, 5]), '......-XXXXXX-......-......'],
          ['drag a column', () => drag([0, 2], [3, 2]), '..X...-XXXXXX-..X...-..X...'],
          [
            'right button empties', () => drag([1, 4], [1, 5], 'right'),
            '..X...-XXXX..-..X...-..X...'
          ],
          ['undo', () => p.click('#undo'), '..X...-XXXXXX-..X...-..X...'],
          [
            'Ctrl+Z',
            async () => {
              await p.focus('#grid');
              await p.keyboard.down('Control');
              await p.keyboard.press('z');
              await p.keyboard.up('Control');
            },
            '......-XXXXXX-......-......'
          ],
          ['redo', () => p.click('#redo'), '..X...-XXXXXX-..X...-..X...'],
          [
            'Ctrl+Y',
            async () => {
              await p.focus('#grid');
              await p.keyboard.down('Control');
              await p.keyboard.press('y');
              await p.keyboard.up('Control');
            },
            '..X...-XXXX..-..X...-..X...'
          ],
          ['shift right', () => p.click('#shift-right'), '...X..-.XXXX.-...X..-...X..'],
          ['shift up', () => p.click('#shift-up'), '.XXXX.-...X..-...X..-...X..'],
          ['invert', () => p.click('#invert'), 'X....X-XXX.XX-XXX.XX-XXX.XX'],
          [
            'keyboard: cursor and Space',
            async () => {
              await p.focus('#grid');
              for (const key of ['ArrowDown', 'ArrowRight', 'ArrowRight', 'ArrowRight', ' '])
                await p.keyboard.press(key);
            },
            'X..X.X-XXX.XX-XXX.XX-XXX.XX'
          ],
          ['clear', () => p.click('#clear'), '......-......-......-......'],
          ['undo the clear', () => p.click('#undo'), null],
        ];
        for (const [what, act, expected] of cases) {
          await act();
          if (expected !== null) assert.equal(await designedPicture(p, 4, 6), expected, what);
        }
        // The first arrow put the keyboard's cursor on the top left cell, the others moved it right
        // three times: Space filled (1, 4), which undoing the clear shows again.
        assert.equal(await designedPicture(p, 4, 6), 'X..X.X-XXX.XX-XXX.XX-XXX.XX');
      } finally {
        await p.close();
      }
    });

test('design: a PNG picture imported at the size chosen, with the threshold', async () => {
  const picture = ['XXXX....', 'X..X....', 'XXXX.XX.', '.....XX.', '..X.....', '.XXX....'];
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'nonogram-png-'));
  const p = await openPage();
  try {
    const file = path.join(folder, 'drawn.png');
    fs.writeFileSync(file, pngOf(picture, 3));  // 24 x 18 pixels, 3 x 3 a cell
    await (await p.$('#file')).uploadFile(file);
    await p.waitForSelector('#picture-box:not([hidden])');
    assert.deepEqual(
        await p.$eval(
            '#picture-cols',
            (input) => [input.value, document.getElementById('picture-rows').value]),
        ['24', '18']);
    await setNumber(p, '#picture-cols', 8);
    assert.equal(await p.$eval('#picture-rows', (input) => input.value), '6');
    await p.screenshot({path: path.join(screenshots, 'design-import-picture.png')});
    await p.click('#picture-use');
    await p.waitForSelector('#picture-box', {hidden: true});
    assert.equal(await designedPicture(p, 6, 8), picture.join('-'));
    // Threshold 1: nothing is darker than it.
    await (await p.$('#file')).uploadFile(file);
    await p.waitForSelector('#picture-box:not([hidden])');
    await setNumber(p, '#picture-cols', 8);
    await p.$eval('#threshold', (slider) => {
      slider.value = '1';
      slider.dispatchEvent(new Event('input'));
    });
    await p.click('#picture-use');
    await p.waitForSelector('#picture-box', {hidden: true});
    assert.equal(
        await designedPicture(p, 6, 8), picture.map((line) => '.'.repeat(line.length)).join('-'));
  } finally {
    await p.close();
    fs.rmSync(folder, {recursive: true, force: true});
  }
});

test('dark theme: the picture keeps filled cells dark, in both modes', async () => {
  const p = await openPage('#picture=110-011-010');
  try {
    await p.select('#theme', 'dark');
    await frame(p);
    assert.equal(await designedPicture(p, 3, 3), 'XX.-.XX-.X.');
    const background = await p.evaluate(() => getComputedStyle(document.body).backgroundColor);
    assert.equal(background, 'rgb(22, 22, 22)');
    await p.screenshot({path: path.join(screenshots, 'design-dark.png')});
    await p.click('#tab-solve');
    await p.click('#solve');
    await p.waitForFunction(
        () =>
            !window.nonogramPage.solving && document.getElementById('summary').textContent !== '');
    await frame(p);
    assert.equal(await designedPicture(p, 3, 3), 'XXX-.X.-XXX');  // the clue text's puzzle
    await p.select('#theme', 'light');
  } finally {
    await p.close();
  }
});

test(
    'share links: a picture and clue lines shown at once, and a broken link explained',
    async () => {
      const cases = [
        [
          '#picture=111-010-111', 'design', 'XXX-.X.-XXX',
          /^line: line logic alone solves it, one solution; difficulty 1 of 5 \(easy\)$/
        ],
        [`#clues=${encodeURIComponent('3,1,3\n1 1,3,1 1')}`, 'solve', 'XXX-.X.-XXX', /^line: /],
        [
          '#picture=11-1', 'design', null,
          /^This link holds no puzzle: row 2 of the link's picture has 1 cells, row 1 has 2$/
        ],
      ];
      for (const [hash, mode, expected, verdict] of cases) {
        const p = await openPage(hash);
        try {
          assert.equal(await p.evaluate(() => window.nonogramPage.mode), mode, hash);
          if (mode === 'solve') {
            await p.waitForFunction(
                () => !window.nonogramPage.solving &&
                    document.getElementById('summary').textContent !== '');
            assert.equal(await p.$eval('#clues', (area) => area.value), '3,1,3\n1 1,3,1 1');
          }
          if (expected !== null) assert.equal(await designedPicture(p, 3, 3), expected, hash);
          if (expected === null || !noChecker) {
            await p.waitForFunction(
                () => !window.nonogramPage.checking &&
                    document.getElementById('verdict').textContent !== '',
                {timeout: 60000});
            assert.match(
                await p.$eval('#verdict', (element) => element.textContent), verdict, hash);
          }
        } finally {
          await p.close();
        }
      }
    });

// Downloads of `p` into a fresh folder: returns {folder, next(action)} where next runs action
// and resolves to the path of the file it downloaded.
async function downloads(p) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'nonogram-downloads-'));
  const session = await p.createCDPSession();
  await session.send(
      'Browser.setDownloadBehavior',
      {behavior: 'allow', downloadPath: folder, eventsEnabled: true});
  const next = async (action) => {
    const done = new Promise((resolve, reject) => {
      const listener = (event) => {
        if (event.state === 'completed') {
          session.off('Browser.downloadProgress', listener);
          resolve(event.guid);
        }
        if (event.state === 'canceled') reject(new Error('the download was cancelled'));
      };
      session.on('Browser.downloadProgress', listener);
      setTimeout(() => reject(new Error('no download within 30 s')), 30000).unref();
    });
    const names = new Set(fs.readdirSync(folder));
    await action();
    await done;
    const added = fs.readdirSync(folder).filter((name) => !names.has(name));
    return path.join(folder, added[0]);
  };
  return {folder, next};
}

test('exports: .non checked by the native checker, XML, clue text, PNG and SVG', async (t) => {
  const native = process.env.NONOGRAM_CHECK || path.join(checkout, 'build/nonogram-check');
  const p = await openPage(`#picture=${
      UNIQUE_PICTURE.map((line) => line.replace(/X/g, '1').replace(/\./g, '0')).join('-')}`);
  const {folder, next} = await downloads(p);
  try {
    await p.type('#title', 'Two steps');
    await p.type('#author', 'The tests');
    const svg = fs.readFileSync(await next(() => p.click('#export-svg')), 'utf8');
    assert.match(svg, /^<svg xmlns="http:\/\/www.w3.org\/2000\/svg"/);
    assert.match(svg, />Two steps<\/text>/);
    // The row clues in order: 2, 2 1, 1, 2, 1.
    const rowClues = [...svg.matchAll(/text-anchor="end"[^]*?<\/g>/g)][0][0].match(/>[0-9 ]+</g);
    assert.deepEqual(rowClues, ['>2<', '>2 1<', '>1<', '>2<', '>1<']);
    const png = fs.readFileSync(await next(() => p.click('#export-png')));
    assert.equal(png.subarray(1, 4).toString('latin1'), 'PNG');
    if (noChecker) {
      t.skip(noChecker);
      return;
    }
    const non = await next(() => p.click('#export-non'));
    assert.equal(path.basename(non), 'two-steps.non');
    assert.match(fs.readFileSync(non, 'utf8'), /title "Two steps"/);
    const xml = fs.readFileSync(await next(() => p.click('#export-xml')), 'utf8');
    assert.match(xml, /<puzzleset>/);
    const clues = fs.readFileSync(await next(() => p.click('#export-console')), 'utf8');
    assert.equal(clues, '2,2 1,1,2,1\n1 1,2 1,2,,1 1\n');
    if (!fs.existsSync(native)) {
      t.skip(`no ${native} (set NONOGRAM_CHECK): the exported .non is not checked natively`);
      return;
    }
    const {spawnSync} = require('node:child_process');
    const run = spawnSync(native, ['--json', non], {encoding: 'utf8'});
    const report = JSON.parse(run.stdout);
    assert.equal(report.verdict, 'unique', run.stdout);
    assert.equal(report.goal, 'matches', run.stdout);
    assert.equal(report.title, 'Two steps', run.stdout);
  } finally {
    await p.close();
    fs.rmSync(folder, {recursive: true, force: true});
  }
});

// Small files in every format the checker reads, each the worked example (a tournament set of
// two puzzles, picked from the list).
const FORMAT_FILES = [
  ['example.non', 'width 3\nheight 3\ntitle "Example"\nrows\n3\n1\n3\ncolumns\n1,1\n3\n1,1\n'],
  ['example.nin', '3 3\n3\n1\n3\n1 1\n3\n1 1\n'],
  [
    'example.xml',
    '<?xml version="1.0"?>\n<puzzleset><puzzle><title>Example</title>' +
        '<clues type="columns"><line><count>1</count><count>1</count></line><line><count>3</count></line>' +
        '<line><count>1</count><count>1</count></line></clues><clues type="rows"><line><count>3</count></line>' +
        '<line><count>1</count></line><line><count>3</count></line></clues></puzzle></puzzleset>\n'
  ],
  ['picture.txt', 'XXX\n.X.\nXXX\n'],
  ['example.pbm', 'P1\n3 3\n1 1 1\n0 1 0\n1 1 1\n'],
  ['set.txt', '$1\n1\t1\n3\n1\t1\n3\n1\n3\n$2\n1\n1\n1\n1\n'],
];

test('every format opens in Solve (a set through its list) and in Design', async (t) => {
  if (noChecker) {
    t.skip(noChecker);
    return;
  }
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'nonogram-formats-'));
  const p = await openPage();
  try {
    for (const mode of ['solve', 'design']) {
      await p.click(`#tab-${mode}`);
      for (const [name, text] of FORMAT_FILES) {
        const file = path.join(folder, name);
        fs.writeFileSync(file, text);
        await p.$eval('#summary', (element) => {
          element.textContent = '';
        });
        await (await p.$('#file')).uploadFile(file);
        if (name === 'set.txt') {
          await p.waitForSelector('#entries-box:not([hidden])');
          const options =
              await p.$$eval('#entries option', (list) => list.map((option) => option.textContent));
          assert.deepEqual(options, ['set.txt#1 (3 × 3)', 'set.txt#2 (2 × 2)']);
          await p.click('#open-entry');
        }
        await p.waitForFunction(
            (name) => document.getElementById('notice').textContent.includes(name), {}, name);
        if (mode === 'solve') {
          await p.waitForFunction(
              () => !window.nonogramPage.solving &&
                  document.getElementById('summary').textContent !== '');
          assert.match(
              await p.$eval('#summary', (element) => element.textContent),
              /^3 × 3: 9 of 9 cells decided/, name);
          assert.equal(await p.$eval('#clues', (area) => area.value), '3,1,3\n1 1,3,1 1\n', name);
        } else {
          await waitForVerdict(p, 'line');
          assert.equal(await designedPicture(p, 3, 3), 'XXX-.X.-XXX', name);
        }
      }
    }
    // The real collections, when they are there: the first file of each opens in Solve.
    await p.click('#tab-solve');
    for (const sub of ['nonny', 'nonogram-db', 'jwilk']) {
      const dir = path.join(checkout, '../shared/formats', sub);
      if (!fs.existsSync(dir)) {
        console.log(`# skipped: no ${dir}`);
        continue;
      }
      const first = fs.readdirSync(dir).filter((name) => /\.(non|nin)$/.test(name)).sort()[0];
      await (await p.$('#file')).uploadFile(path.join(dir, first));
      await p.waitForFunction(
          (name) => document.getElementById('notice').textContent.includes(name) &&
              !window.nonogramPage.solving && document.getElementById('summary').textContent !== '',
          {timeout: 60000}, first);
      assert.match(
          await p.$eval('#status', (element) => element.textContent), /[0-9]+ × [0-9]+: |colour/,
          first);
    }
  } finally {
    await p.close();
    fs.rmSync(folder, {recursive: true, force: true});
  }
});

test('solve: the verdict on request, play with wrong cells crossed out, and a hint', async (t) => {
  if (noChecker) {
    t.skip(noChecker);
    return;
  }
  const p = await openPage();
  try {
    await p.click('#tab-solve');
    await p.click('#solve');
    await p.waitForFunction(
        () =>
            !window.nonogramPage.solving && document.getElementById('summary').textContent !== '');
    await p.click('#check');
    assert.match(await waitForVerdict(p, 'line'), /^line: /);
    await p.click('#play');
    await clickCell(p, 0, 0);  // right: filled
    await clickCell(p, 1, 0);  // wrong: the solution has it empty
    assert.match(
        await p.$eval('#summary', (element) => element.textContent), /^2 of 9 cells set, 1 wrong$/);
    await p.click('#hint');
    await p.waitForFunction(
        () => !window.nonogramPage.hinting &&
            /^(Hint|Wrong)/.test(document.getElementById('verdict').textContent));
    assert.match(
        await p.$eval('#verdict', (element) => element.textContent),
        /^Wrong: 1 cell is not as the solution has it: \(2,1\)$/);
    await p.screenshot({path: path.join(screenshots, 'solve-play.png')});
    await clickCell(p, 1, 0, {button: 'right'});  // now empty, as it should be
    await p.click('#hint');
    await p.waitForFunction(
        () => !window.nonogramPage.hinting &&
            /^Hint/.test(document.getElementById('verdict').textContent));
    assert.match(
        await p.$eval('#verdict', (element) => element.textContent),
        /^Hint: (row|column) [0-9]+, /);
  } finally {
    await p.close();
  }
});

// The whole grid in sight after Fit and filling much of the canvas, in each mode, on a laptop
// and on a phone; the screenshots are for a person to look at.
test('layout: a 25 x 25 grid fits the window of a laptop and of a phone', async () => {
  const line = (r) =>
      Array.from({length: 25}, (_, c) => ((r * 7 + c * 3) % 5 < 2 ? '1' : '0')).join('');
  const lines = Array.from({length: 25}, (_, r) => line(r));
  const hash = `#picture=${lines.join('-')}`;
  const clue = (text) => (text.match(/1+/g) || []).map((run) => run.length).join(' ');
  const columns = Array.from({length: 25}, (_, c) => lines.map((text) => text[c]).join(''));
  const clueText = `${lines.map(clue).join(',')}\n${columns.map(clue).join(',')}\n`;
  for (const [name, size] of [
           ['laptop', {width: 1366, height: 768}], ['phone', {width: 390, height: 844}]]) {
    const p = await openPage(hash, size);
    try {
      for (const mode of ['design', 'solve']) {
        await p.click(`#tab-${mode}`);
        if (mode === 'solve') {
          await p.$eval('#clues', (area, text) => {
            area.value = text;
          }, clueText);
          await p.click('#solve');
          await p.waitForFunction(
              () => !window.nonogramPage.solving &&
                  document.getElementById('summary').textContent !== '');
        }
        await p.click('#fit');
        await frame(p);
        const box = await p.evaluate(() => {
          const canvas = document.getElementById('grid');
          const bounds = canvas.getBoundingClientRect();
          const size = Number(canvas.dataset.cellSize);
          const [areaLeft, areaTop] =
              [Number(canvas.dataset.areaLeft), Number(canvas.dataset.areaTop)];
          // Dark pixels (clue digits) left of the grid beside its rows, and above it over its
          // columns.
          const ratio = canvas.width / canvas.clientWidth;
          const inked = (x0, y0, x1, y1) => {
            const {data} = canvas.getContext('2d').getImageData(
                Math.floor(x0 * ratio), Math.floor(y0 * ratio),
                Math.max(1, Math.floor((x1 - x0) * ratio)),
                Math.max(1, Math.floor((y1 - y0) * ratio)));
            let count = 0;
            for (let i = 0; i < data.length; i += 4)
              if (0.299 * data[i] + 0.587 * data[i + 1] + 0.114 * data[i + 2] < 110) ++count;
            return count;
          };
          return {
            left: bounds.left + Number(canvas.dataset.left),
            top: bounds.top + Number(canvas.dataset.top),
            gridLeft: Number(canvas.dataset.left),
            gridTop: Number(canvas.dataset.top),
            areaLeft,
            areaTop,
            cellSize: size,
            side: 25 * size,
            clueFont: Number(canvas.dataset.clueFont),
            rowClueInk: inked(0, areaTop, areaLeft - 8, areaTop + 25 * size),
            columnClueInk: inked(areaLeft, 0, areaLeft + 25 * size, areaTop - 8),
            canvasWidth: canvas.clientWidth,
            canvasHeight: canvas.clientHeight,
            canvasBottom: bounds.bottom,
            windowWidth: innerWidth,
            windowHeight: innerHeight
          };
        });
        const what = `${name}, ${mode}: ${JSON.stringify(box)}`;
        assert.ok(box.canvasBottom <= box.windowHeight + 1, what);
        assert.ok(
            box.left + box.side <= box.windowWidth && box.top + box.side <= box.windowHeight, what);
        assert.ok(box.side >= 0.55 * Math.min(box.canvasWidth, box.canvasHeight), what);
        // Every row and column inside the canvas, the whole grid seen from its corner.
        assert.ok(box.gridLeft === box.areaLeft && box.gridTop === box.areaTop, what);
        assert.ok(box.gridLeft + box.side <= box.canvasWidth, what);
        assert.ok(box.gridTop + box.side <= box.canvasHeight, what);
        // The clues drawn, in a readable size, in the canvas beside and above the grid.
        assert.ok(box.clueFont >= 9, what);
        assert.ok(box.rowClueInk > 100 && box.columnClueInk > 100, what);
        // As large as it fits: the grid reaches across the canvas's width or down its height.
        assert.ok(
            box.gridLeft + box.side > box.canvasWidth - 3 ||
                box.gridTop + box.side > box.canvasHeight - 3 || box.cellSize === 48,
            what);
        await p.screenshot({path: path.join(screenshots, `${mode}-${name}.png`)});
      }
    } finally {
      await p.close();
    }
  }
});

// The clue lines of an n x n checkerboard (n odd): megabytes of clues that line logic solves.
function checkerboardPuzzle(n) {
  const rows = [];
  for (let r = 0; r < n; ++r)
    rows.push(Array.from({length: (n + 1 - (r % 2)) >> 1}, () => 1).join(' '));
  return `${rows.join(',')}\n${rows.join(',')}\n`;
}

test('a large clue file opened in Solve: the page keeps drawing and answering clicks', async () => {
  const n = 2001;
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'nonogram-large-'));
  const file = path.join(folder, 'checkerboard-2001.txt');
  fs.writeFileSync(file, checkerboardPuzzle(n));
  const p = await openPage();
  try {
    await p.click('#tab-solve');
    // From the file's choosing to the summary: every animation frame's time, and whether a click
    // on Pan was handled before the puzzle was solved.
    await p.evaluate(() => {
      window.largeFile = {frames: [], clickedWhileLoading: null, done: false};
      const tick = (time) => {
        window.largeFile.frames.push(time);
        if (document.getElementById('summary').textContent === '') {
          requestAnimationFrame(tick);
        } else {
          window.largeFile.done = true;
        }
      };
      requestAnimationFrame(tick);
      document.getElementById('pan').addEventListener('click', () => {
        window.largeFile.clickedWhileLoading =
            document.getElementById('summary').textContent === '';
      }, {once: true});
    });
    await (await p.$('#file')).uploadFile(file);
    await p.click('#pan');
    await p.waitForFunction(() => window.largeFile.done, {timeout: 120000});
    const {frames, clickedWhileLoading} = await p.evaluate(() => window.largeFile);
    assert.equal(clickedWhileLoading, true, 'the click was handled while the file loaded');
    const span = frames[frames.length - 1] - frames[0];
    let gap = 0;
    for (let i = 1; i < frames.length; ++i) gap = Math.max(gap, frames[i] - frames[i - 1]);
    assert.ok(gap < span * 0.5, `the page stopped drawing for ${gap} ms of ${span} ms`);
    const cells = (n * n).toLocaleString('en');
    assert.equal(
        await p.$eval('#summary', (element) => element.textContent.split(', solved')[0]),
        `${n} × ${n}: ${cells} of ${cells} cells decided (100%)`);
    // The clues are too long to show: the clue area says whose they are.
    const area = await p.$eval('#clues', (element) => [element.value, element.placeholder]);
    assert.equal(area[0], '');
    assert.match(area[1], /^checkerboard-2001\.txt \(8\.0 MB\):\ntoo long to show here\./);
    assert.equal(
        await p.$eval('#notice', (element) => element.textContent), 'Loaded checkerboard-2001.txt');
    await p.screenshot({path: path.join(screenshots, 'solve-large-file.png')});
    // Check the puzzle and Copy link take the file, not the empty clue area.
    await p.evaluate(() => {
      window.nonogramPage.verdict = null;
    });
    await p.click('#check');
    assert.match(await waitForVerdict(p, 'line'), /^line: line logic alone solves it/);
    await p.click('#share-clues');
    assert.equal(
        await p.$eval('#notice', (element) => element.textContent),
        'Too long for a link: share the file instead');
  } finally {
    await p.close();
    fs.rmSync(folder, {recursive: true, force: true});
  }
});

test('touch: a tap on a phone fills a cell, a second tap empties it', async () => {
  const p = await openPage(
      '#picture=000-000-000', {width: 390, height: 844, hasTouch: true, isMobile: true});
  try {
    const {x, y} = await cellPoint(p, 1, 2);
    await p.touchscreen.tap(x, y);
    assert.equal(await designedPicture(p, 3, 3), '...-..X-...');
    await p.touchscreen.tap(x, y);
    assert.equal(await designedPicture(p, 3, 3), '...-...-...');
  } finally {
    await p.close();
  }
});

// The canvas's pixels, hashed, once the edits are drawn and again after a full redraw in the
// same task (so that nothing else draws in between): drawing only the changed cells must leave
// the canvas exactly as drawing everything does.
async function redrawnAlike(p) {
  return p.evaluate(() => new Promise((resolve) => {
                      const pixels = () => {
                        const canvas = document.getElementById('grid');
                        const {data} =
                            canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
                        let hash = 2166136261;
                        for (let i = 0; i < data.length; ++i)
                          hash = Math.imul(hash ^ data[i], 16777619) >>> 0;
                        return hash;
                      };
                      // A frame callback asked for now runs after the page's own, which draws the
                      // edits.
                      requestAnimationFrame(() => {
                        const edited = pixels();
                        window.nonogramPage.redraw();
                        resolve(edited === pixels());
                      });
                    }));
}

test('cells drawn one by one after edits match the whole grid drawn again', async () => {
  // Served without the checker, so that no report redraws the whole grid between an edit and
  // its drawing.
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'nonogram-site-'));
  fs.cpSync(site, copy, {recursive: true});
  fs.rmSync(path.join(copy, 'check.js'), {force: true});
  const alone = await serve(copy);
  const line = (r) =>
      Array.from({length: 200}, (_, c) => ((r * 31 + c * 17) % 7 < 3 ? '1' : '0')).join('');
  const p = await openPage(
      `#picture=${Array.from({length: 200}, (_, r) => line(r)).join('-')}`, undefined, alone.url);
  try {
    const stroke = async (from, to, button = 'left') => {
      const start = await cellPoint(p, ...from);
      const end = await cellPoint(p, ...to);
      await p.mouse.move(start.x, start.y);
      await p.mouse.down({button});
      await p.mouse.move(end.x, end.y, {steps: 12});
      await p.mouse.up({button});
    };
    const cases = [
      ['200 x 200 fitted, a diagonal stroke', () => stroke([10, 10], [120, 150])],
      ['an emptying stroke', () => stroke([100, 20], [20, 100], 'right')],
      [
        'zoomed in with clues, a stroke and the cursor',
        async () => {
          await p.focus('#grid');
          for (const key of ['+', '+', '+', 'ArrowRight', 'ArrowDown', ' '])
            await p.keyboard.press(key);
          await frame(p);
          const before = await p.evaluate(() => location.hash);
          await stroke([2, 1], [8, 9]);
          await p.waitForFunction(
              (before) => location.hash !== before, {polling: 50, timeout: 10000}, before);
          assert.notEqual(await p.evaluate(() => location.hash), before);
        }
      ],
      ['undo', () => p.click('#undo')],
      [
        'play, zoomed in: right and wrong cells, empty ones dotted',
        async () => {
          await p.click('#tab-solve');
          const clue = (text) => (text.match(/1+/g) || []).map((run) => run.length).join(' ');
          const rows = Array.from({length: 200}, (_, r) => line(r));
          const columns = Array.from({length: 200}, (_, c) => rows.map((text) => text[c]).join(''));
          await p.$eval('#clues', (area, text) => {
            area.value = text;
          }, `${rows.map(clue).join(',')}\n${columns.map(clue).join(',')}\n`);
          await p.click('#solve');
          await p.waitForFunction(() => !window.nonogramPage.solving, {timeout: 60000});
          await p.click('#play');
          await p.focus('#grid');
          for (const button of ['#fit', '#zoom-in', '#zoom-in', '#zoom-in']) await p.click(button);
          await frame(p);
          // Zoomed about the canvas's centre: cells near it (the fitted grid is square, the
          // canvas wider).
          await stroke([95, 150], [95, 158]);
          await stroke([97, 151], [101, 151], 'right');
          assert.match(
              await p.$eval('#summary', (element) => element.textContent),
              /^14 of 40,000 cells set, [0-9]+ wrong$/);
        }
      ],
    ];
    for (const [what, act] of cases) {
      await act();
      assert.ok(await redrawnAlike(p), what);
    }
  } finally {
    await p.close();
    await alone.close();
    fs.rmSync(copy, {recursive: true, force: true});
  }
});
