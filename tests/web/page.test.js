'use strict';
// The intro's page (scripts/build-web.sh) in headless Chromium, served over a loopback web server
// as `python3 -m http.server` would, and held against `latchwork` of the same build. The browser
// has no sound card here: its audio goes to Chromium's fake output device, which still renders
// and so paces the page as a real one would.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const zlib = require('node:zlib');
const chromium = require('../browser/lib/chromium');
const latchwork = require('../browser/lib/latchwork');
const { serve } = require('./lib/server');
const { readPng } = require('./lib/png');

const SOURCE = path.resolve(__dirname, '..', '..');
const STILL_FRAME = 700;  // the plasma, fading in
// The canvas takes the largest 4:3 area of the page above the controls: 640 x 480 here.
const VIEWPORT = { width: 640, height: 640 };
const FRAME_MS = 800 * 449 / 25175;  // 14.27 ms: one frame of the machine
const SERVED = ['index.html', 'latchwork.js', 'latchwork.wasm', 'latchwork-nosimd.wasm'];

let work, site, chrome;
const native = {};

function webDir() {
  const found = process.env.LATCHWORK_WEB_DIR;
  if (!found) throw new Error('LATCHWORK_WEB_DIR is not set (CTest sets it to the web build)');
  return found;
}

// XXH3-64 as Debian's xxhsum computes it, of a file or of bytes.
function xxh3(input) {
  const args = Buffer.isBuffer(input) ? ['-H3', '-'] : ['-H3', input];
  const result = spawnSync('xxhsum', args, { input: Buffer.isBuffer(input) ? input : undefined });
  if (result.status !== 0) throw new Error('xxhsum failed (Debian package xxhash): ' + result.stderr);
  return /\b([0-9a-f]{16})\b/.exec(result.stdout.toString())[1];
}

function wavData(file) {
  const bytes = fs.readFileSync(file);
  for (let at = 12; at + 8 <= bytes.length;) {
    const id = bytes.toString('latin1', at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    if (id === 'data') return bytes.subarray(at + 8, at + 8 + size);
    at += 8 + size + (size & 1);
  }
  throw new Error(`${file}: no data chunk`);
}

// The page at `query` in `browser`, loaded (its script and WebAssembly in), with `viewport`.
async function openSite(query = '', { browser = chrome.browser, viewport = VIEWPORT } = {}) {
  const opened = await chromium.openPage(browser, site.origin + '/index.html' + query,
                                         { origin: site.origin });
  await opened.page.setViewport(viewport);
  await opened.page.waitForFunction(
    () => window.latchwork || !document.getElementById('problem').hidden, { timeout: 60000 });
  const problem = await opened.page.$eval('#problem', (p) => (p.hidden ? '' : p.innerText));
  assert.equal(problem, '', 'the page shows a problem');
  await opened.page.evaluate(() => window.latchwork.ready);
  return opened;
}

// The page at `query`, playing: its play control pressed.
async function playSite(query = '', options = {}) {
  const opened = await openSite(query, options);
  await opened.page.click('#start');
  return opened;
}

async function waitFor(page, until, what, arg) {
  await page.waitForFunction(until, { timeout: 120000, polling: 20 }, arg).catch(async () => {
    const s = await page.evaluate(() => [window.latchwork.status(), window.latchwork.sound()]);
    throw new Error(`${what}: the page stayed at ${JSON.stringify(s)}`);
  });
}

// Landed where `landed(status)` says, seen, and heard: the worklet has played a tenth of a
// second of the run it landed in (sound cleared at a jump starts its count again).
async function waitForLanding(page, landed, what, epochBefore = 0) {
  await waitFor(page, ([test, epoch]) => {
    const s = window.latchwork.status();
    const sound = window.latchwork.sound();
    return s.frame !== undefined && !s.seeking && new Function('s', 'return ' + test)(s) &&
      sound.epoch > epoch && sound.played >= 4410;
  }, what, [landed, epochBefore]);
}

// The number of refreshes of the page: a wait that holds the run in a state for a while without
// a clock.
function refreshes(page, count) {
  return page.evaluate((n) => new Promise((resolve) => {
    const next = () => (--n > 0 ? requestAnimationFrame(next) : resolve());
    requestAnimationFrame(next);
  }), count);
}

// Paused, the picture goes on until the sound already on its way to the worklet has been heard
// (a few frames), then stands: the frame it stands on.
async function standingFrame(page) {
  let frame = -1;
  for (;;) {
    const now = (await page.evaluate(() => window.latchwork.status())).frame;
    if (now === frame) return frame;
    frame = now;
    await refreshes(page, 10);
  }
}

// The pixels of a PNG file carried in a page as a data URL.
function pngOfDataUrl(url) {
  return readPng(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
}

before(async () => {
  work = latchwork.workFolder('web');
  const still = path.join(work, 'still.png');
  latchwork.run(['--frame-log', path.join(work, 'frames.jsonl'), '--wav', path.join(work, 'run.wav'),
                 '--screenshot', `${STILL_FRAME}:${still}`]);
  native.frames = fs.readFileSync(path.join(work, 'frames.jsonl'), 'utf8').trim().split('\n')
    .map((line) => JSON.parse(line).hash);
  native.sound = xxh3(wavData(path.join(work, 'run.wav')));
  native.still = readPng(fs.readFileSync(still));
  native.scenes = latchwork.run(['--list-scenes']).stdout.trim().split('\n').slice(1)
    .map((line) => line.trim().split(/\s+/))
    .map(([name, first, last, start]) => ({ name, first: Number(first), last: Number(last),
                                            start: Number(start) }));
  site = await serve(webDir());
  chrome = await chromium.launch(VIEWPORT);
});

after(async () => {
  if (chrome) await chrome.close();
  if (site) await site.close();
});

test('the page loads with no error and holds the committed blocks byte for byte', async () => {
  const { page, problems } = await openSite();
  const hashes = await page.evaluate(() => window.latchwork.blockHashes());
  const committed = {};
  const data = path.join(SOURCE, 'src', 'assets', 'data');
  for (const file of fs.readdirSync(data)) committed[path.basename(file, '.bin')] = xxh3(path.join(data, file));
  committed.Cp437Font8x16 = xxh3(path.join(SOURCE, 'src', 'pc', 'vga', 'data', 'Cp437Font8x16.bin'));
  assert.deepEqual(hashes, committed);
  assert.equal(await page.evaluate(() => window.latchwork.build), 'simd');
  assert.deepEqual(problems, []);
  await page.close();
});

test('the first screen says what the intro is, how long it runs, that it has sound, and its keys',
     async () => {
  const { page, problems } = await openSite();
  const first = await page.$eval('#welcome', (w) => ({
    shown: !w.hidden, text: w.innerText.replace(/\u00a0/g, ' ') }));
  assert.ok(first.shown);
  assert.match(first.text, /^LATCHWORK\n/);
  assert.match(first.text, /demo intro/);
  assert.match(first.text, /3 min 26 s · with sound/);
  for (const key of ['P', 'M', 'Page Up', 'Page Down', 'Home', 'F11', 'Tab', 'B', 'Space']) {
    assert.ok(first.text.includes(key), `the key ${key} is listed`);
  }
  assert.equal(await page.$eval('#start', (b) => b.disabled), false);
  // The controls, each with a name; they wait for the intro to play.
  const named = await page.$$eval('#controls [aria-label]', (cs) => cs.map((c) => c.getAttribute('aria-label')));
  for (const name of ['Pause', 'Mute', 'Volume', 'Timeline of the scenes', 'Beam view marks',
                      'Open the beam view of this frame', 'Overlay', 'Save the picture',
                      'Copy a link to this moment', 'Fullscreen']) {
    assert.ok(named.includes(name), `a control named ${name}`);
  }
  // The timeline's scenes are those of the run, as --list-scenes has them.
  const scenes = await page.evaluate(() => window.latchwork.scenes.map(
    ({ name, first, last, start }) => ({ name, first, last, start })));
  assert.deepEqual(scenes, native.scenes);
  assert.deepEqual(await page.$$eval('.segment', (ss) => ss.map((s) => s.dataset.scene)),
                   native.scenes.map((s) => s.name));
  assert.deepEqual(problems, []);
  await page.close();
});

test('the fast run makes the native frames and sound, and leaves frame 700 as the native still',
     async () => {
  const { page, problems } = await openSite();
  const run = await page.evaluate((still) => window.latchwork.runFast({ still }), STILL_FRAME);
  assert.equal(run.exit_code, 0);
  assert.equal(run.frames.length, native.frames.length);
  const differing = run.frames.findIndex((hash, n) => hash !== native.frames[n]);
  assert.equal(differing, -1, `frame ${differing} differs from the native frame log`);
  assert.equal(run.sound, native.sound);

  const shot = readPng(await (await page.$('#picture')).screenshot({ type: 'png' }));
  assert.deepEqual([shot.width, shot.height], [native.still.width, native.still.height]);
  assert.ok(shot.rgb.equals(native.still.rgb), 'the canvas shows another picture than the still');
  assert.deepEqual(problems, []);
  await page.close();
});

test('a browser without WebAssembly SIMD gets the file built without it, which makes the same run',
     async () => {
  const plain = await chromium.launch({ ...VIEWPORT, extraArgs: ['--js-flags=--no-enable-sse4-1'] });
  try {
    const { page, problems } = await openSite('', { browser: plain.browser });
    assert.equal(await page.evaluate(() => window.latchwork.build), 'nosimd');
    const run = await page.evaluate(() => window.latchwork.runFast());
    assert.equal(run.frames.length, native.frames.length);
    const differing = run.frames.findIndex((hash, n) => hash !== native.frames[n]);
    assert.equal(differing, -1, `frame ${differing} differs from the native frame log`);
    assert.equal(run.sound, native.sound);
    assert.deepEqual(problems, []);
  } finally {
    await plain.close();
  }
});

test('opened as a file, the page says how to serve it instead of loading for ever', async () => {
  const page = await chrome.browser.newPage();
  const exceptions = [];
  page.on('pageerror', (e) => exceptions.push(e.message));
  await page.goto(pathToFileURL(path.join(webDir(), 'index.html')).href, { waitUntil: 'load' });
  const problem = await page.$eval('#problem', (p) => (p.hidden ? '' : p.innerText));
  assert.match(problem, /opened as a file/);
  assert.match(problem, /python3 -m http\.server/);
  assert.equal(await page.$eval('#welcome', (w) => w.hidden), true);
  assert.deepEqual(exceptions, []);
  await page.close();
});

test('the controls play, pause (visibly) and mute', async () => {
  const { page, problems } = await playSite();
  await waitForLanding(page, 's.frame >= 70', 'no frames heard');
  assert.equal(await page.$eval('#welcome', (w) => w.hidden), true);
  assert.equal(await page.evaluate(() => window.latchwork.withSound), true);

  await page.click('#play');
  await waitFor(page, () => window.latchwork.status().paused, 'no pause');
  // The controls follow the status a few times a second.
  await waitFor(page, () => !document.getElementById('paused-badge').hidden &&
                document.getElementById('play').getAttribute('aria-label') === 'Play',
                'no paused sign');
  const paused = await standingFrame(page);
  await refreshes(page, 30);
  assert.equal((await page.evaluate(() => window.latchwork.status())).frame, paused);
  await page.click('#play');
  await waitFor(page, (f) => window.latchwork.status().frame > f + 10, 'no resume', paused);

  await page.click('#mute');
  await waitFor(page, () => window.latchwork.status().muted &&
                document.getElementById('mute').getAttribute('aria-pressed') === 'true', 'no mute');
  await page.click('#mute');
  await waitFor(page, () => !window.latchwork.status().muted, 'no unmute');
  assert.deepEqual(problems, []);
  await page.close();
});

// How long each jump took is a figure of bench/web_page.sh; here it lands and sounds.
test('the timeline goes to each scene and to the end, and the sound plays after every jump',
     async (t) => {
  const { page, problems } = await playSite();
  await waitForLanding(page, 's.frame >= 20', 'no frames heard');
  for (const scene of ['lens', 'plasma', 'scroller', 'end', 'rotozoom', 'boot']) {
    const at = await page.$eval(`.segment[data-scene="${scene}"]`, (s) => {
      const r = s.getBoundingClientRect();
      return { x: r.left + 1, y: r.top + r.height / 2 };
    });
    const epoch = await page.evaluate(() => window.latchwork.sound().epoch);
    await page.mouse.click(at.x, at.y);
    await waitForLanding(page, `s.scene === '${scene}'`, `no landing in the ${scene}`, epoch);
    t.diagnostic(`to the ${scene}: ${JSON.stringify(await page.evaluate(() => window.latchwork.lastSeek()))}`);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

test('over 30 s of play, all but under 1 % of refreshes show one or two frames on', async (t) => {
  const { page, problems } = await playSite('?start=rotozoom');
  await waitForLanding(page, 's.scene === "rotozoom"', 'no rotozoom');
  const from = (await page.evaluate(() => window.latchwork.status())).frame;
  await page.evaluate(() => window.latchwork.resetRefreshStats());
  await waitFor(page, (until) => window.latchwork.status().frame >= until, 'no 30 s of play',
                from + Math.round(30000 / FRAME_MS));
  const s = await page.evaluate(() => window.latchwork.refreshStats());
  t.diagnostic(JSON.stringify(s));
  assert.ok(s.refreshes > 1000, `${s.refreshes} refreshes counted`);
  const uneven = s.advances[0] + s.advances[3] + s.backwards;
  assert.ok(uneven < s.refreshes / 100, `${uneven} of ${s.refreshes} refreshes showed 0 or 3 frames on`);
  assert.ok(s.clockErrorMs.p99 < FRAME_MS,
            `the pictures' clock was ${s.clockErrorMs.p99} ms off the sound at 1 % of refreshes`);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a link starts at a scene or a frame, with sound', async () => {
  const links = [
    ['?start=lens', 's.scene === "lens" && s.frame >= 936'],
    ['#5000', 's.frame >= 5000 && s.frame < 5100'],
    ['?start=end', 's.scene === "end"'],
    ['#plasma', 's.scene === "plasma"'],
  ];
  for (const [query, landed] of links) {
    const { page, problems } = await playSite(query);
    assert.match(await page.$eval('#link-moment', (p) => p.innerText), /^This link starts at /);
    await waitForLanding(page, landed, `${query} did not land`);
    assert.deepEqual(problems, [], query);
    await page.close();
  }
});

test('a link that names no moment says so in one line and plays from the start', async () => {
  for (const bad of ['bogus', '999999', '-5']) {
    const { page, problems } = await playSite(`?start=${bad}`);
    const said = await page.$eval('#link-moment', (p) => p.innerText);
    assert.match(said, new RegExp(`^\u201c${bad}\u201d names no moment of the intro .*playing from the start\\.$`));
    assert.equal(said.split('\n').length, 1);
    await waitForLanding(page, 's.frame > 0 && s.frame < 200', `${bad}: no start`);
    assert.ok((await page.$eval('#note', (n) => n.innerText)).includes(said));
    assert.deepEqual(problems, [], bad);
    await page.close();
  }
});

test('on a 360 x 640 portrait screen nothing scrolls sideways and every control fits', async () => {
  const viewport = { width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
  const { page, problems } = await playSite('', { viewport });
  await waitForLanding(page, 's.frame >= 10', 'no frames heard');
  const fit = await page.evaluate(() => ({
    scroll: document.scrollingElement.scrollWidth,
    width: window.innerWidth,
    outside: [...document.querySelectorAll('#controls > *, #status > *')]
      .filter((c) => getComputedStyle(c).display !== 'none')
      .filter((c) => { const r = c.getBoundingClientRect(); return r.left < 0 || r.right > window.innerWidth; })
      .map((c) => c.id),
    statusLines: Math.round(document.getElementById('status').getBoundingClientRect().height / 20),
    canvas: document.getElementById('picture').getBoundingClientRect().width,
  }));
  assert.ok(fit.scroll <= fit.width, `the page is ${fit.scroll} px wide on a ${fit.width} px screen`);
  assert.deepEqual(fit.outside, []);
  assert.equal(fit.statusLines, 1, 'the line under the picture is one line');
  assert.equal(fit.canvas, 360);
  // A tap on the picture pauses it.
  await page.tap('#picture');
  await waitFor(page, () => window.latchwork.status().paused, 'a tap did not pause');
  assert.deepEqual(problems, []);
  await page.close();
});

// Each window is one where a canvas placed at the nearest device pixel would lie between the
// sixty-fourths of a CSS pixel the page lays out in, and be drawn resampled.
test('at pixel ratios of 1.25 and 1.5 the screen shows the canvas one to one', async () => {
  for (const viewport of [{ width: 641, height: 601, deviceScaleFactor: 1.5 },
                          { width: 777, height: 555, deviceScaleFactor: 1.5 },
                          { width: 1000, height: 700, deviceScaleFactor: 1.25 }]) {
    const { page, problems } = await openSite('', { viewport });
    await page.evaluate((still) => window.latchwork.runFast({ still }), STILL_FRAME);
    const canvas = await page.evaluate(() => {
      const c = document.getElementById('picture');
      const pixels = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let text = '';
      for (let p = 0; p < pixels.length; p += 4) {
        text += String.fromCharCode(pixels[p], pixels[p + 1], pixels[p + 2]);
      }
      return { width: c.width, height: c.height, rgb: btoa(text) };
    });
    canvas.rgb = Buffer.from(canvas.rgb, 'base64');
    // The canvas's place on the screen, in device pixels.
    const [x, y, width, height] = await page.$eval('#picture', (c) => {
      const r = c.getBoundingClientRect();
      return [r.left, r.top, r.width, r.height].map((v) => Math.round(v * window.devicePixelRatio));
    });
    const where = JSON.stringify(viewport);
    assert.deepEqual([width, height], [canvas.width, canvas.height], where);
    // The whole screen, and the canvas's place in it (a clip would be scaled by the browser).
    const screen = readPng(await page.screenshot({ type: 'png' }));
    let differing = 0;
    for (let row = 0; row < height; ++row) {
      const from = ((y + row) * screen.width + x) * 3;
      const at = row * width * 3;
      for (let i = 0; i < width * 3; i += 3) {
        if (screen.rgb.compare(canvas.rgb, at + i, at + i + 3, from + i, from + i + 3) !== 0) {
          ++differing;
        }
      }
    }
    assert.equal(differing, 0, `${where}: ${differing} of ${width * height} pixels differ`);
    assert.deepEqual(problems, [], where);
    await page.close();
  }
});

test('B shows the beam view\'s marks over the picture, as the window does', async () => {
  const { page, problems } = await playSite('?start=scroller');
  await waitForLanding(page, 's.scene === "scroller"', 'no scroller');
  await page.keyboard.press('KeyB');
  await waitFor(page, () => window.latchwork.status().beam_view &&
                document.getElementById('beam').getAttribute('aria-pressed') === 'true',
                'no beam view');
  // The raster's right part is the horizontal blanking, drawn in the pages' dark blue-grey: the
  // picture on the canvas is the frame inside its raster.
  await waitFor(page, () => {
    const c = document.getElementById('picture');
    const [r, g, b] = c.getContext('2d').getImageData(c.width - 4, 4, 1, 1).data;
    return b > r && r < 0x30 && g < 0x30;
  }, 'no raster on the canvas');
  // The overlay names the routine of the mark nearest the beam's line, as the window's does.
  await waitFor(page, () => window.latchwork.status().beam_routine !== '', 'no routine named');
  const routine = await page.evaluate(() => window.latchwork.status().beam_routine);
  const defined = ['driver', 'sound', 'vga'].some((folder) => {
    const dir = path.join(__dirname, '..', '..', 'src', folder);
    return fs.readdirSync(dir).some((name) =>
      fs.readFileSync(path.join(dir, name), 'utf8').includes(`, "${routine}");`));
  });
  assert.ok(defined, `${routine} is no routine of the intro`);
  await page.click('#beam');
  await waitFor(page, () => !window.latchwork.status().beam_view, 'the beam view stayed');
  assert.equal(await page.evaluate(() => window.latchwork.status().beam_routine), '');
  assert.deepEqual(problems, []);
  await page.close();
});

test('paused, the beam view\'s page of the frame on screen opens, made as --beam-view makes it',
     async () => {
  const { page, problems } = await playSite('?start=plasma');
  await waitForLanding(page, 's.scene === "plasma" && s.frame > 380', 'no plasma');
  await page.click('#play');
  await waitFor(page, () => window.latchwork.status().paused &&
                !document.getElementById('beam-page').disabled, 'no pause');
  const frame = await standingFrame(page);
  const opened = chrome.browser.waitForTarget((t) => t.url().startsWith('blob:'), { timeout: 120000 });
  await page.click('#beam-page');
  const tab = await (await opened).page();
  await tab.waitForFunction(() => window.beamView && window.beamView.ready, { timeout: 60000 });
  const made = await tab.evaluate(() => ({ html: document.documentElement.outerHTML,
                                           data: window.beamView.data }));
  assert.equal(made.data.frame, frame);

  const file = path.join(work, `frame-${frame}.html`);
  latchwork.run(['--beam-view', `${frame}:${file}`]);
  const nativeHtml = fs.readFileSync(file, 'utf8');
  const nativeData = JSON.parse(/<script type="application\/json" id="beam-data">([^]*?)<\/script>/
    .exec(nativeHtml)[1]);
  const { picture: madePicture, ...madeRest } = made.data;
  const { picture: nativePicture, ...nativeRest } = nativeData;
  assert.deepEqual(madeRest, nativeRest);
  // Which is to say the marks name their places, and the page quotes the intro's lines as the
  // tree has them: the page unpacked its copy of the sources before it made the page.
  const placed = madeRest.places.filter(([file]) => file >= 0);
  assert.ok(placed.length > 0, 'no mark has a place');
  const routines = new Set(madeRest.routines.map(([name]) => name));
  assert.ok(routines.has('PlasmaScene'), [...routines].join(', '));
  for (const [file, line] of placed) {
    const { path: source, lines } = madeRest.files[file];
    const tree = fs.readFileSync(path.join(__dirname, '..', '..', source), 'utf8').split('\n');
    assert.equal(lines[line], tree[line - 1], `${source}:${line}`);
  }
  const [a, b] = [pngOfDataUrl(madePicture.src), pngOfDataUrl(nativePicture.src)];
  assert.deepEqual([a.width, a.height], [b.width, b.height]);
  assert.ok(a.rgb.equals(b.rgb), 'the page\'s picture is not the native page\'s');
  // Beside the data, the page is the native page: its text, style and script.
  const text = (html) => html.replace(/<script type="application\/json"[^]*?<\/script>/, '');
  const nativeTab = await chrome.browser.newPage();
  await nativeTab.goto(pathToFileURL(file).href);
  const nativeDom = await nativeTab.evaluate(() => document.documentElement.outerHTML);
  assert.equal(text(made.html), text(nativeDom));
  await nativeTab.close();
  await tab.close();
  assert.deepEqual(problems, []);
  await page.close();
});

test('the viewer\'s keys: P pauses the picture, Page Down goes on to the next scene', async () => {
  const { page, problems } = await playSite();
  await waitForLanding(page, 's.frame >= 10', 'no frames heard');
  await page.keyboard.press('KeyP');
  await waitFor(page, () => window.latchwork.status().paused, 'no pause');
  const paused = await standingFrame(page);
  await refreshes(page, 30);
  assert.equal((await page.evaluate(() => window.latchwork.status())).frame, paused);
  await page.keyboard.press('KeyP');
  await page.keyboard.press('PageDown');
  await waitFor(page, () => window.latchwork.status().scene === 'plasma', 'no plasma');
  assert.deepEqual(problems, []);
  await page.close();
});

test('Space in the scroller ends it, and the end screen follows, as in the window', async () => {
  const { page, problems } = await playSite('?start=scroller');
  await waitForLanding(page, 's.scene === "scroller"', 'no scroller');
  await page.keyboard.press('Space');
  await waitFor(page, () => window.latchwork.status().scene === 'end', 'no end screen');
  assert.deepEqual(problems, []);
  await page.close();
});

test('the served folder holds the page\'s files alone, within 2 MB (800 KB compressed)', () => {
  const held = fs.readdirSync(webDir()).filter((name) => name !== 'README.md').sort();
  assert.deepEqual(held, [...SERVED].sort());
  let raw = 0, compressed = 0;
  for (const name of SERVED) {
    const bytes = fs.readFileSync(path.join(webDir(), name));
    raw += bytes.length;
    compressed += zlib.gzipSync(bytes, { level: 9 }).length;
  }
  assert.ok(raw <= 2e6, `${raw} bytes`);
  assert.ok(compressed <= 800e3, `${compressed} bytes compressed`);
});
