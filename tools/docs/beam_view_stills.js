'use strict';
// The README's pictures of the beam view: a page opened in headless Chromium with the pointer on
// a chosen mark, photographed. Run by scripts/beam-view-stills.sh, which makes the pages first.
//   node tools/docs/beam_view_stills.js PAGE.html 'PREDICATE' OUT.png [...]
const chromium = require('../../tests/browser/lib/chromium');
const { pathToFileURL } = require('node:url');
const path = require('node:path');

(async () => {
  const chrome = await chromium.launch({ width: 1600, height: 1000 });
  try {
    const args = process.argv.slice(2);
    for (let i = 0; i + 2 < args.length; i += 3) {
      const [page_path, predicate, out] = args.slice(i, i + 3);
      const { page, problems } = await chromium.openPage(
        chrome.browser, pathToFileURL(path.resolve(page_path)).href);
      await page.waitForFunction(() => window.beamView && window.beamView.ready);
      const index = await page.evaluate(`beamView.marks.findIndex(${predicate})`);
      if (index < 0) throw new Error(`${page_path}: no mark ${predicate}`);
      const point = await page.evaluate((n) => beamView.pointOf(n), index);
      await page.mouse.move(point.x, point.y);
      await page.waitForSelector('#tip:not([hidden])');
      await page.screenshot({ path: out });
      if (problems.length) throw new Error(`${page_path}: ${problems.join('; ')}`);
      await page.close();
    }
  } finally {
    await chrome.close();
  }
})().catch((e) => {
  console.error(e.message);
  process.exit(1);
});
