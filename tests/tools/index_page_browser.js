// The index page of a world in a real headless Chromium, with scripts
// turned off and every request but the page's own file refused: the map is
// drawn in the page with a box for every room and an arrow for every exit,
// every link of the page and of the map leads to an element of the page,
// and a screenshot of the top of the page is written.
//
//   node index_page_browser.js INDEX_PROGRAM WORLD OUTDIR ROOMS EXITS SCREENSHOT
//
// Chromium is found as KADRUNE_CHROMIUM or on the PATH, puppeteer-core in
// web/test (npm ci --prefix web/test); without either the test is skipped
// with exit code 77.
'use strict';

const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
// The web tests' set-up finds Chromium and puppeteer-core, or skips.
const { launch } = require(path.join(__dirname, '..', '..', 'web', 'test', 'browser.js'));

async function main() {
  const [program, world, out, rooms, exits, screenshot] = process.argv.slice(2);
  const made = spawnSync(program, [world, out], { encoding: 'utf8' });
  if (made.status !== 0) throw new Error(program + ' failed: ' + made.stderr);
  const page_file = path.resolve(out, 'index.html');
  const scratch = fs.mkdtempSync(path.join(require('os').tmpdir(), 'kadrune-index-'));
  const browser = await launch(scratch);
  const failures = [];
  try {
    const page = await browser.newPage();
    await page.setJavaScriptEnabled(false);
    await page.setViewport({ width: 1280, height: 900 });
    await page.setRequestInterception(true);
    const refused = [];
    page.on('request', (request) => {
      if (request.url() === 'file://' + page_file) {
        request.continue();
      } else {
        refused.push(request.url());
        request.abort();
      }
    });
    await page.goto('file://' + page_file, { waitUntil: 'load' });
    const seen = await page.evaluate(() => {
      const ids = new Set(Array.from(document.querySelectorAll('[id]'), (e) => e.id));
      const targets = [];
      for (const a of document.querySelectorAll('a')) {
        const href = a.getAttribute('href') || a.getAttribute('xlink:href') ||
                     a.getAttributeNS('http://www.w3.org/1999/xlink', 'href') || '';
        targets.push(href);
      }
      const broken = targets.filter((href) => !ids.has(href.replace(/^(index\.html)?#/, '')));
      const svg = document.querySelector('.map svg');
      return {
        rooms: svg ? svg.querySelectorAll('g.node[id^="map-room-"]').length : -1,
        exits: svg ? svg.querySelectorAll('g.edge[id^="map-exit-"]').length : -1,
        articles: document.querySelectorAll('article[id^="room-"]').length,
        links: targets.length,
        broken,
        mapHeight: svg ? svg.getBoundingClientRect().height : 0,
      };
    });
    if (refused.length > 0) failures.push('the page asked for ' + refused.join(', '));
    if (seen.rooms !== Number(rooms)) failures.push(`map rooms: ${seen.rooms}, expected ${rooms}`);
    if (seen.exits !== Number(exits)) failures.push(`map exits: ${seen.exits}, expected ${exits}`);
    if (seen.articles !== Number(rooms)) failures.push(`room sections: ${seen.articles}`);
    if (seen.links < Number(rooms) + Number(exits)) failures.push(`only ${seen.links} links`);
    if (seen.broken.length > 0) failures.push('links to nothing: ' + seen.broken.slice(0, 5).join(' '));
    if (!(seen.mapHeight > 100)) failures.push('the map is not drawn: ' + seen.mapHeight);
    await page.screenshot({ path: screenshot });
    console.log(`${seen.rooms} rooms, ${seen.exits} exits, ${seen.links} links; screenshot ${screenshot}`);
  } finally {
    await browser.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  if (failures.length > 0) {
    for (const failure of failures) console.log('FAILED: ' + failure);
    process.exit(1);
  }
}

main().catch((error) => {
  console.log('FAILED: ' + (error && error.stack ? error.stack : error));
  process.exit(1);
});
