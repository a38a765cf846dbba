'use strict';
// Headless Chromium for the browser tests: Debian's own browser, found on PATH (or named by the
// CHROMIUM variable), driven through puppeteer-core, which uses that browser and downloads none.
// Each launch gets a fresh profile, removed again on close.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const NAMES = ['chromium', 'chromium-browser'];

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of NAMES) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  throw new Error('no chromium on PATH and no CHROMIUM set (Debian package chromium; ' +
                  'scripts/setup.sh installs it)');
}

// A browser that opens pages from files, without a network, sync or updates of its own;
// `extraArgs` go to it as well.
async function launch({ width = 1600, height = 1200, extraArgs = [] } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'latchwork-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
    `--window-size=${width},${height}`, ...extraArgs,
  ];
  // Chromium's sandbox refuses to run as root, which a CI machine often is.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    ignoreDefaultArgs: true,
    args,
    defaultViewport: { width, height },
    pipe: true,
  });
  return {
    browser,
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Opens `url` in a new tab and keeps every problem the page shows: console errors, uncaught
// exceptions, failed loads, and any request that would leave the machine (`origin`, a test's own
// local server, is allowed).
async function openPage(browser, url, { origin } = {}) {
  const page = await browser.newPage();
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
  page.on('pageerror', (e) => problems.push('exception: ' + e.message));
  page.on('requestfailed', (r) => problems.push('failed: ' + r.url()));
  page.on('request', (r) => {
    const local = origin && (r.url() === origin || r.url().startsWith(origin + '/'));
    if (!local && !/^(file|data|about|blob):/.test(r.url())) problems.push('network: ' + r.url());
  });
  await page.goto(url, { waitUntil: 'load' });
  return { page, problems };
}

module.exports = { findChromium, launch, openPage };
