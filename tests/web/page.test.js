'use strict';
// The intro's page (scripts/build-web.sh) in headless Chromium, served over a loopback web server
// as `python3 -m http.server` would: it loads with no error, holds the committed blocks byte for
// byte, its fast run makes the native run's frames and sound exactly, frame 700 on its canvas is
// the native still, the start button plays the intro with its sound, and a key in the scroller
// ends it as in the window.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const chromium = require('../browser/lib/chromium');
const latchwork = require('../browser/lib/latchwork');
const { serve } = require('./lib/server');
const { readPng } = require('./lib/png');

const SOURCE = path.resolve(__dirname, '..', '..');
const STILL_FRAME = 700;  // the plasma, fading in
// The canvas takes the largest 4:3 area of the page above the line under it: 640 x 480 here.
const VIEWPORT = { width: 640, height: 600 };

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

async function openSite(query = '') {
  const opened = await chromium.openPage(chrome.browser, site.origin + '/index.html' + query,
                                         { origin: site.origin });
  await opened.page.setViewport(VIEWPORT);
  await opened.page.evaluate(() => window.latchwork.ready);
  return opened;
}

// The page at `query`, playing: the start button pressed.
async function playSite(query = '') {
  const opened = await openSite(query);
  await opened.page.click('#start');
  return opened;
}

async function waitForStatus(page, until, what, timeout = 120000) {
  await page.waitForFunction(until, { timeout, polling: 50 }).catch(async () => {
    const s = await page.evaluate(() => window.latchwork.status());
    throw new Error(`${what}: the page stayed at ${JSON.stringify(s)}`);
  });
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

test('the start button plays the intro, paced by its sound', async () => {
  const { page, problems } = await playSite();
  await waitForStatus(page, () => window.latchwork.status().frame >= 70, 'no frames shown');
  assert.equal(await page.evaluate(() => window.latchwork.withSound), true);
  assert.equal((await page.evaluate(() => window.latchwork.status())).scene, 'rotozoom');
  assert.equal(await page.$eval('#start', (b) => b.hidden), true);
  assert.deepEqual(problems, []);
  await page.close();
});

test('the viewer\'s keys: P pauses the picture, Page Down goes on to the next scene', async () => {
  const { page, problems } = await playSite();
  await waitForStatus(page, () => window.latchwork.status().frame >= 10, 'no frames shown');
  await page.keyboard.press('KeyP');
  await waitForStatus(page, () => window.latchwork.status().paused, 'no pause');
  const paused = (await page.evaluate(() => window.latchwork.status())).frame;
  // Thirty refreshes of the page later, the picture has not moved on.
  await page.evaluate(() => new Promise((resolve) => {
    let refreshes = 30;
    const next = () => (--refreshes > 0 ? requestAnimationFrame(next) : resolve());
    requestAnimationFrame(next);
  }));
  assert.ok((await page.evaluate(() => window.latchwork.status())).frame <= paused + 8);
  await page.keyboard.press('KeyP');
  await page.keyboard.press('PageDown');
  await waitForStatus(page, () => window.latchwork.status().scene === 'plasma', 'no plasma');
  assert.deepEqual(problems, []);
  await page.close();
});

test('Space in the scroller ends it, and the end screen follows, as in the window', async () => {
  const { page, problems } = await playSite('?start=scroller');
  await waitForStatus(page, () => window.latchwork.status().frame > 0 &&
                      window.latchwork.status().scene === 'scroller', 'no scroller');
  await page.keyboard.press('Space');
  await waitForStatus(page, () => window.latchwork.status().scene === 'end', 'no end screen');
  assert.deepEqual(problems, []);
  await page.close();
});

test('the .wasm and the .js together take at most 2 MB, 800 KB compressed', () => {
  let raw = 0, compressed = 0;
  for (const name of ['latchwork.wasm', 'latchwork.js']) {
    const bytes = fs.readFileSync(path.join(webDir(), name));
    raw += bytes.length;
    compressed += zlib.gzipSync(bytes, { level: 9 }).length;
  }
  assert.ok(raw <= 2e6, `${raw} bytes`);
  assert.ok(compressed <= 800e3, `${compressed} bytes compressed`);
});
