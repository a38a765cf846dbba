'use strict';
// The beam view's pages opened from files in headless Chromium: they load without an error and
// without the network, their legends count what the I/O trace of the same run holds for the
// frame's span, and pointing at a write tells what it did and which line of the intro made it. A
// plasma frame that loads the palette, a scroller frame that moves the start address, and a range
// of pages linked together.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const chromium = require('./lib/chromium');
const latchwork = require('./lib/latchwork');

const PLASMA_FRAME = 400;  // the palette fades in: one index write, then 768 data bytes
const SCROLLER_FRAME = 4000;  // the start address moves in the first line's blanking
const RANGE = [4001, 4003];
const GF1_BASE = 0x240;
const START_HIGH_WRITE = '(m) => m.port === 0x3d4 && m.kind === 1 && (m.value & 0xff) === 0x0c';
const SOURCE_DIR = path.resolve(__dirname, '..', '..');

let work, chrome, browser;
const traceCounts = new Map();  // page frame -> { group: accesses, runs }

// What each access touched, told from its port alone (and, for the sound card's data ports, the
// register last selected), as a reader of the trace would sort it: the page must agree.
function groupOracle() {
  let select = 0;
  return (a) => {
    const p = a.port, read = a.dir === 'in';
    if (p === 0x3d4 || p === 0x3d5) return 'crtc';
    if (p === 0x3c4 || p === 0x3c5) return 'seq';
    if (p === 0x3ce || p === 0x3cf) return 'gc';
    if (p === 0x3c0 || p === 0x3c1) return 'attr';
    if (p >= 0x3c6 && p <= 0x3c9) return 'dac';
    if ((p === 0x3da || p === 0x3c2) && read) return 'status';
    if (p >= 0x3b0 && p <= 0x3df) return 'other';
    const o = p - GF1_BASE;
    if ((o >= 0 && o <= 0xf) || (o >= 0x102 && o <= 0x107)) {
      if (o === 0x102) return 'gf1-voice';
      if (o === 0x103) {
        if (!read) select = a.value & 0xff;
        return (select & 0x7f) <= 0x0d ? 'gf1-voice' : 'gf1-global';
      }
      if (o === 0x104 || o === 0x105) {
        const voice = read ? (select & 0x7f) <= 0x0d : select <= 0x0d;
        return voice ? 'gf1-voice' : 'gf1-global';
      }
      return 'gf1-global';
    }
    if (p >= 0x40 && p <= 0x43) return 'pit';
    if (p === 0x20 || p === 0x21) return 'pic';
    if (p === 0x60 || p === 0x64) return 'keyboard';
    return 'other';
  };
}

// Counts, per group, the accesses of the trace that fall in each span; a run of identical reads
// counts each read that falls inside, and once as a run. Runs in this intro last well under a
// second, so the trace is read from a second before each span.
function countTrace(file, spans) {
  const groupOf = groupOracle();
  for (const s of spans) {
    const c = { accesses: {}, runs: {} };
    traceCounts.set(s.frame, c);
    latchwork.readIoTrace(file, s.begin - 1e9, s.end, (a) => {
      const group = groupOf(a);
      const last = a.time + (a.count - 1) * 1000;
      if (last < s.begin) return;
      const first = Math.max(0, Math.ceil((s.begin - a.time) / 1000));
      const end = Math.min(a.count, Math.ceil((s.end - a.time) / 1000));
      c.accesses[group] = (c.accesses[group] || 0) + (end - first);
      if (a.count > 1 && end - first > 1) c.runs[group] = (c.runs[group] || 0) + 1;
    });
  }
}

async function open(file) {
  const opened = await chromium.openPage(browser, pathToFileURL(file).href);
  await opened.page.waitForFunction(() => window.beamView && window.beamView.ready);
  return opened;
}

async function spanOf(file) {
  const { page } = await open(file);
  const span = await page.evaluate(() => ({
    frame: beamView.data.frame, begin: beamView.data.begin, end: beamView.data.end,
  }));
  await page.close();
  return span;
}

function pagePath(frame) {
  if (frame === PLASMA_FRAME) return path.join(work, 'plasma.html');
  if (frame === SCROLLER_FRAME) return path.join(work, 'scroller.html');
  return path.join(work, 'range', `frame-${String(frame).padStart(6, '0')}.html`);
}

before(async () => {
  work = latchwork.workFolder('beam_view');
  latchwork.run([
    '--beam-view', `${PLASMA_FRAME}:${pagePath(PLASMA_FRAME)}`,
    '--beam-view', `${SCROLLER_FRAME}:${pagePath(SCROLLER_FRAME)}`,
    '--beam-view', `${RANGE[0]}-${RANGE[1]}:${path.join(work, 'range')}`,
    '--io-trace', path.join(work, 'trace.txt'),
    '--frame-log', path.join(work, 'frames.jsonl'),
    '--stop-after-frames', String(RANGE[1] + 2),
  ]);
  chrome = await chromium.launch();
  browser = chrome.browser;
  const frames = [PLASMA_FRAME, SCROLLER_FRAME];
  for (let f = RANGE[0]; f <= RANGE[1]; ++f) frames.push(f);
  const spans = [];
  for (const f of frames) spans.push(await spanOf(pagePath(f)));
  countTrace(path.join(work, 'trace.txt'), spans);
  global.spans = spans;
});

after(async () => {
  if (chrome) await chrome.close();
});

test('every page opens from its file with no error and no request off the machine', async () => {
  for (const span of global.spans) {
    const { page, problems } = await open(pagePath(span.frame));
    assert.deepEqual(problems, [], `frame ${span.frame}`);
    await page.close();
  }
});

// The frame log's time of a frame is the end of its displayed lines: 400 lines into the span.
test('each page spans its own frame, as the frame log times it', async () => {
  const fs = require('node:fs');
  const log = fs.readFileSync(path.join(work, 'frames.jsonl'), 'utf8').trim().split('\n')
    .map((l) => JSON.parse(l));
  const lineNs = 800 / 25.175e6 * 1e9;
  for (const span of global.spans) {
    const entry = log[span.frame];
    assert.equal(entry.frame, span.frame);
    assert.ok(Math.abs(entry.time_ns - span.begin - 400 * lineNs) < 2, `frame ${span.frame}`);
    assert.ok(Math.abs(span.end - span.begin - 449 * lineNs) < 2, `frame ${span.frame}`);
  }
});

test('the legend counts, group by group, what the I/O trace holds for the frame', async () => {
  for (const span of global.spans) {
    const { page } = await open(pagePath(span.frame));
    const legend = await page.evaluate(() => {
      const shown = {};
      for (const item of document.querySelectorAll('#legend li')) {
        shown[item.dataset.group] = Number(item.querySelector('.count').dataset.count);
      }
      return { shown, runs: beamView.runCounts };
    });
    await page.close();
    const expected = traceCounts.get(span.frame);
    for (const [group, shown] of Object.entries(legend.shown)) {
      if (group === 'irq') continue;  // interrupts are not in the trace
      assert.equal(shown, expected.accesses[group] || 0, `frame ${span.frame}, ${group}`);
    }
    assert.ok(legend.shown.status > 10000, `frame ${span.frame} waits on the status port`);
    assert.equal(legend.runs.status, expected.runs.status, `frame ${span.frame}, status runs`);
  }
});

async function hoverOver(page, predicate) {
  const index = await page.evaluate(`beamView.marks.findIndex(${predicate})`);
  assert.ok(index >= 0, `a mark ${predicate}`);
  const point = await page.evaluate((i) => beamView.pointOf(i), index);
  await page.mouse.move(point.x, point.y);
  await page.waitForSelector('#tip:not([hidden])');
  return {
    index,
    tip: await page.$eval('#tip', (t) => t.innerText),
    mark: await page.evaluate((i) => beamView.marks[i], index),
  };
}

test('pointing at the start address write of a scroller frame tells what it did', async () => {
  const { page, problems } = await open(pagePath(SCROLLER_FRAME));
  const { tip, mark } = await hoverOver(page, START_HIGH_WRITE);
  const high = (mark.value >> 8).toString(16).toUpperCase().padStart(2, '0');
  assert.match(tip, new RegExp(`^CRTC 0Ch Start Address High \u2190 ${high}h ` +
                               `\\(start address now ${high}[0-9A-F]{2}h\\)`));
  assert.match(tip, /out 16, port 03D4h/);
  assert.match(tip, new RegExp(`line ${mark.line}, dot ${mark.dot} \\(`));
  assert.match(tip, /machine time \d+\.\d{9} s/);
  assert.match(tip, /scene: scroller/);
  assert.equal(await page.$eval('#scene', (p) => p.innerText), 'Scene: scroller');
  // A tap keeps it below the picture.
  const point = await page.evaluate((i) => beamView.pointOf(i), mark.index);
  await page.mouse.click(point.x, point.y);
  assert.match(await page.$eval('#picked', (p) => p.innerText), /Start Address High/);
  assert.deepEqual(problems, []);
  await page.close();
});

// The line of the intro's tree, as the page must quote it.
function treeLine(file, number) {
  const fs = require('node:fs');
  return fs.readFileSync(path.join(SOURCE_DIR, file), 'utf8').split('\n')[number - 1];
}

test('the start address write names the scroller\'s routines and the line that writes it, ' +
     'which the panel by source line lists', async () => {
  const { page, problems } = await open(pagePath(SCROLLER_FRAME));
  const { tip, mark } = await hoverOver(page, START_HIGH_WRITE);
  const place = await page.evaluate((i) => beamView.placeOf(beamView.marks[i]), mark.index);
  assert.ok(place, 'the write has a place');
  const chain = place.chain.join(' \u203a ');
  assert.match(chain, /ScrollerScene \u203a .* \u203a SetDisplayStart$/);
  assert.ok(tip.includes(`made by ${chain}, at ${place.file}:${place.line}`), tip);
  // The line the tip marks is the tree's, and the write is on it; the lines around come along.
  const quoted = await page.$$eval('#tip pre.source .line',
                                   (ls) => ls.map((l) => [Number(l.dataset.line), l.className,
                                                          l.textContent]));
  const here = quoted.find(([, className]) => className === 'line here');
  assert.ok(here, 'the tip marks the line');
  assert.equal(here[0], place.line);
  assert.ok(here[2].endsWith(treeLine(place.file, place.line) + '\n'), here[2]);
  assert.match(here[2], /kStartHighIndex/);
  assert.ok(quoted.length > 1, 'lines around it');
  for (const [n, , text] of quoted) assert.ok(text.endsWith(treeLine(place.file, n) + '\n'));
  // The panel lists the line: the start address's registers, written where the mark is.
  const row = await page.$$eval('#by-line tbody tr', (rows, where) => {
    const found = rows.find((r) => r.cells[0].textContent === where);
    return found ? [...found.cells].map((c) => c.textContent) : null;
  }, `${place.file}:${place.line}`);
  assert.ok(row, 'the panel has a row for the line');
  assert.equal(row[1], 'SetDisplayStart');
  assert.match(row[3], /CRTC 0Ch Start Address High \u00d71/);
  assert.match(row[4], new RegExp(`^${mark.line}(\u2013|$)`));
  // Picking the row picks its mark below the picture.
  await page.click(`#by-line tbody tr[data-where="${place.file}:${place.line}"]`);
  assert.match(await page.$eval('#picked', (p) => p.innerText), /Start Address High/);
  assert.deepEqual(problems, []);
  await page.close();
});

test('pointing at the palette load of a plasma frame tells how many bytes followed', async () => {
  const { page, problems } = await open(pagePath(PLASMA_FRAME));
  const { tip } = await hoverOver(page, '(m) => m.port === 0x3c8 && m.kind === 1');
  assert.match(tip, /^DAC write index \u2190 0, then 768 data bytes/);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a hidden group leaves the pointer to the others', async () => {
  const { page } = await open(pagePath(SCROLLER_FRAME));
  const { index } = await hoverOver(page, START_HIGH_WRITE);
  await page.click('#legend li[data-group="crtc"] input');
  const point = await page.evaluate((i) => beamView.pointOf(i), index);
  await page.mouse.move(point.x + 1, point.y);
  const tip = await page.$eval('#tip', (t) => (t.hidden ? '' : t.innerText));
  assert.doesNotMatch(tip, /CRTC/);
  await page.close();
});

test('the pages of a range link to each other', async () => {
  const { page } = await open(pagePath(RANGE[0] + 1));
  const links = await page.$$eval('nav a', (as) => as.map((a) => [a.rel, a.getAttribute('href')]));
  assert.deepEqual(links, [['prev', 'frame-004001.html'], ['next', 'frame-004003.html']]);
  await Promise.all([page.waitForNavigation(), page.click('nav a[rel="next"]')]);
  await page.waitForFunction(() => window.beamView && window.beamView.ready);
  assert.equal(await page.evaluate(() => beamView.data.frame), RANGE[1]);
  assert.equal(await page.$$eval('nav a[rel="next"]', (as) => as.length), 0);
  await page.close();
});
