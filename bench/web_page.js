'use strict';
// The page's figures in headless Chromium: how many times faster than the intro's own length the
// fast run goes (median of several runs), how much of one processor core the whole browser uses
// while the page plays at 70 frames per second (every Chromium process counted: the page's, the
// audio thread's, the compositor's), and the sizes of latchwork.wasm and latchwork.js, plain and
// gzip-compressed. Prints a Markdown table. Run through bench/web_page.sh.
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const chromium = require('../tests/browser/lib/chromium');
const { serve } = require('../tests/web/lib/server');

const kIntroSeconds = 206.16;
const kTicksPerSecond = 100;  // the kernel's clock ticks in /proc/PID/stat (USER_HZ)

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

async function main() {
  const site = await serve(webDir);
  const viewport = { width: 640, height: 600 };
  const chrome = await chromium.launch(viewport);
  const open = async (query = '') => {
    const { page } = await chromium.openPage(chrome.browser, site.origin + '/index.html' + query,
                                             { origin: site.origin });
    await page.setViewport(viewport);
    await page.evaluate(() => window.latchwork.ready);
    return page;
  };

  const fast = [];
  for (let r = 0; r < runs; ++r) {
    const page = await open();
    fast.push((await page.evaluate(() => window.latchwork.runFast())).seconds);
    await page.close();
  }

  const page = await open();
  await page.click('#start');
  await page.waitForFunction(() => window.latchwork.status().frame >= 70, { polling: 100 });
  const pid = chrome.browser.process().pid;
  const cpuBefore = cpuSeconds(pid);
  const frameBefore = (await page.evaluate(() => window.latchwork.status())).frame;
  const wallBefore = performance.now();
  await new Promise((resolve) => setTimeout(resolve, playSeconds * 1000));
  const cpu = cpuSeconds(pid) - cpuBefore;
  const wall = (performance.now() - wallBefore) / 1000;
  const frames = (await page.evaluate(() => window.latchwork.status())).frame - frameBefore;
  await page.close();
  await chrome.close();
  await site.close();

  const sizes = ['latchwork.wasm', 'latchwork.js'].map((name) => {
    const bytes = fs.readFileSync(path.join(webDir, name));
    return { name, raw: bytes.length, gzip: zlib.gzipSync(bytes, { level: 9 }).length };
  });
  const seconds = median(fast);
  console.log('| Figure | Value |');
  console.log('|---|---|');
  console.log(`| fast run, whole intro (median of ${runs}) | ${seconds.toFixed(2)} s: ` +
              `${(kIntroSeconds / seconds).toFixed(0)} times real time |`);
  console.log(`| playing, ${wall.toFixed(0)} s at the pace of the sound | ` +
              `${(frames / wall).toFixed(1)} frames/s shown, ${(100 * cpu / wall).toFixed(1)} % ` +
              'of one core (all Chromium processes) |');
  for (const s of sizes) {
    console.log(`| ${s.name} | ${s.raw} bytes, ${s.gzip} gzip -9 |`);
  }
  const raw = sizes.reduce((sum, s) => sum + s.raw, 0);
  const gzip = sizes.reduce((sum, s) => sum + s.gzip, 0);
  console.log(`| both | ${raw} bytes, ${gzip} gzip -9 |`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
