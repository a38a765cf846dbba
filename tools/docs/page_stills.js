'use strict';
// The README's pictures of the page: its first screen, and the page paused in the scroller with
// its controls, photographed in headless Chromium. Run by scripts/page-stills.sh, which builds
// the page first.
//   node tools/docs/page_stills.js SERVED_DIR FIRST_SCREEN.png PLAYING.png
const chromium = require('../../tests/browser/lib/chromium');
const { serve } = require('../../tests/web/lib/server');

const kViewport = { width: 960, height: 720 };

async function open(browser, site, query) {
  const { page, problems } = await chromium.openPage(browser, site.origin + '/index.html' + query,
                                                     { origin: site.origin });
  await page.setViewport(kViewport);
  await page.waitForFunction(() => window.latchwork, { timeout: 60000 });
  await page.evaluate(() => window.latchwork.ready);
  return { page, problems };
}

(async () => {
  const [served, firstScreen, playing] = process.argv.slice(2);
  const site = await serve(served);
  const chrome = await chromium.launch(kViewport);
  try {
    const first = await open(chrome.browser, site, '');
    await first.page.screenshot({ path: firstScreen });
    await first.page.close();

    const { page, problems } = await open(chrome.browser, site, '#4000');
    await page.click('#start');
    await page.waitForFunction(() => {
      const s = window.latchwork.status();
      return s.frame >= 4000 && !s.seeking && window.latchwork.sound().played > 0;
    }, { timeout: 60000 });
    await page.click('#play');
    // Paused, the picture stands once the sound on its way has been heard.
    let frame = -1;
    for (;;) {
      const now = await page.evaluate(() => window.latchwork.status().frame);
      if (now === frame) break;
      frame = now;
      await page.evaluate(() => new Promise((r) => setTimeout(r, 200)));
    }
    await page.hover('#beam-page');
    await page.screenshot({ path: playing });
    if (problems.length) throw new Error(problems.join('; '));
    await page.close();
  } finally {
    await chrome.close();
    await site.close();
  }
})().catch((e) => {
  console.error(e.message);
  process.exit(1);
});
