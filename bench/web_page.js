'use strict';
// The page's figures in headless Chromium, as a Markdown table: the served files' sizes, plain and
// gzip-compressed; how long the page takes to load (to its play control) and from a press of play
// to the first picture; how long the fast run takes for the whole intro; how long a jump along
// the timeline takes to land (to each scene and to the end, median and slowest of several); how
// evenly the pictures move on while playing (the share of refreshes that show 0, 1, 2 or 3 frames
// on) and how far their clock strays from the sound; and how much of one processor core the
// whole browser uses while the page plays (every Chromium process counted: the page's, the audio
// thread's, the compositor's). Run through bench/web_page.sh.
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const chromium = require('../tests/browser/lib/chromium');
const { serve } = require('../tests/web/lib/server');

const kIntroSeconds = 206.16;
const kTicksPerSecond = 100;  // the kernel's clock ticks in /proc/PID/stat (USER_HZ)
const kFramesPerSecond = 25175000 / (800 * 449);
const kServed = ['index.html', 'latchwork.js', 'latchwork.wasm', 'latchwork-nosimd.wasm'];

const [webDir, runsArg, playArg] = process.argv.slice(2);
const runs = Number(runsArg || 3);
const playSeconds = Number(playArg || 20);

// User and system time of a process and of all its descendants, in seconds.
function cpuSeconds(root) {
  const parents = new Map();
  const times = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(entry), Number(fields[1]));
      times.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / kTicksPerSecond);
    } catch {
      // gone meanwhile
    }
  }
  let total = 0;
  for (const [pid, seconds] of times) {
    for (let p = pid; p > 1; p = parents.get(p)) {
      if (p === root) {
        total += seconds;
        break;
      }
      if (!parents.has(p)) break;
    }
  }
  return total;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const ms = (v) => `${Math.round(v)} ms`;

async function main() {
  const site = await serve(webDir);
  const viewport = { width: 640, height: 640 };
  const chrome = await chromium.launch(viewport);
  const open = async (query = '') => {
    const { page } = await chromium.openPage(chrome.browser, site.origin + '/index.html' + query,
                                             { origin: site.origin });
    await page.setViewport(viewport);
    await page.waitForFunction(() => window.latchwork, { timeout: 60000 });
    await page.evaluate(() => window.latchwork.ready);
    return page;
  };
  const waitFor = (page, until, arg) =>
    page.waitForFunction(until, { timeout: 120000, polling: 10 }, arg);

  const loads = [], firstPictures = [], fast = [];
  for (let r = 0; r < runs; ++r) {
    const page = await open();
    loads.push(await page.evaluate(() => window.latchwork.timings.readyMs));
    fast.push((await page.evaluate(() => window.latchwork.runFast())).seconds);
    await page.close();
    const player = await open();
    await player.click('#start');
    await waitFor(player, () => window.latchwork.timings.firstPictureMs !== null);
    firstPictures.push(await player.evaluate(() =>
      window.latchwork.timings.firstPictureMs - window.latchwork.timings.playMs));
    await player.close();
  }

  // Jumps along the timeline, each landed and heard before the next.
  const seeks = new Map();
  const player = await open();
  await player.click('#start');
  await waitFor(player, () => window.latchwork.status().frame >= 20);
  for (let r = 0; r < runs; ++r) {
    for (const scene of ['plasma', 'lens', 'scroller', 'end', 'boot']) {
      const at = await player.$eval(`.segment[data-scene="${scene}"]`, (s) => {
        const box = s.getBoundingClientRect();
        return { x: box.left + 1, y: box.top + box.height / 2 };
      });
      const epoch = await player.evaluate(() => window.latchwork.sound().epoch);
      await player.mouse.click(at.x, at.y);
      await waitFor(player, ([name, before]) => {
        const s = window.latchwork.status();
        return s.scene === name && !s.seeking && window.latchwork.sound().epoch > before &&
          window.latchwork.sound().played > 0 && window.latchwork.lastSeek();
      }, [scene, epoch]);
      const landed = await player.evaluate(() => window.latchwork.lastSeek().ms);
      seeks.set(scene, [...(seeks.get(scene) || []), landed]);
    }
  }

  // Playing, from the rotozoom on: the processor, and the refreshes.
  await player.keyboard.press('Home');
  await waitFor(player, () => window.latchwork.status().frame >= 70 &&
                window.latchwork.status().frame < 1000);
  await player.evaluate(() => window.latchwork.resetRefreshStats());
  const pid = chrome.browser.process().pid;
  const cpuBefore = cpuSeconds(pid);
  const frameBefore = (await player.evaluate(() => window.latchwork.status())).frame;
  const wallBefore = performance.now();
  await waitFor(player, (until) => window.latchwork.status().frame >= until,
                frameBefore + Math.round(playSeconds * kFramesPerSecond));
  const cpu = cpuSeconds(pid) - cpuBefore;
  const wall = (performance.now() - wallBefore) / 1000;
  const frames = (await player.evaluate(() => window.latchwork.status())).frame - frameBefore;
  const refreshes = await player.evaluate(() => window.latchwork.refreshStats());
  await player.close();
  await chrome.close();
  await site.close();

  const sizes = kServed.map((name) => {
    const bytes = fs.readFileSync(path.join(webDir, name));
    return { name, raw: bytes.length, gzip: zlib.gzipSync(bytes, { level: 9 }).length };
  });
  const seconds = median(fast);
  const share = (n) => `${(100 * n / refreshes.refreshes).toFixed(2)} %`;
  console.log('| Figure | Value |');
  console.log('|---|---|');
  for (const s of sizes) console.log(`| ${s.name} | ${s.raw} bytes, ${s.gzip} gzip -9 |`);
  const raw = sizes.reduce((sum, s) => sum + s.raw, 0);
  const gzip = sizes.reduce((sum, s) => sum + s.gzip, 0);
  console.log(`| all four | ${raw} bytes, ${gzip} gzip -9 |`);
  console.log(`| load, to the play control (median of ${runs}) | ${ms(median(loads))} |`);
  console.log(`| play pressed to the first picture (median of ${runs}) | ${ms(median(firstPictures))} |`);
  console.log(`| fast run, whole intro (median of ${runs}) | ${seconds.toFixed(2)} s: ` +
              `${(kIntroSeconds / seconds).toFixed(0)} times real time |`);
  for (const [scene, times] of seeks) {
    console.log(`| timeline to the ${scene} (median, slowest of ${times.length}) | ` +
                `${ms(median(times))}, ${ms(Math.max(...times))} |`);
  }
  console.log(`| refreshes over ${wall.toFixed(0)} s of play | ${refreshes.refreshes}: ` +
              `${share(refreshes.advances[0])} with 0 frames on, ${share(refreshes.advances[1])} ` +
              `with 1, ${share(refreshes.advances[2])} with 2, ${share(refreshes.advances[3])} ` +
              `with 3 or more |`);
  console.log(`| the pictures' clock off the sound | ${refreshes.clockErrorMs.p99.toFixed(1)} ms ` +
              `at 99 % of refreshes, ${refreshes.clockErrorMs.most.toFixed(1)} ms at most |`);
  console.log(`| playing, ${wall.toFixed(0)} s at the pace of the sound | ` +
              `${(frames / wall).toFixed(1)} frames/s, ${(100 * cpu / wall).toFixed(1)} % ` +
              'of one core (all Chromium processes) |');
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
