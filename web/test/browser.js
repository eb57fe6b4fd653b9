// What the tests in a headless Chromium share: the browser found and
// started, a folder served over http on 127.0.0.1, and a session's steps
// typed on the page as a player types them, and as the console program's
// piped input.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');

const SKIPPED = 77;

function skip(why) {
  console.log('skipped: ' + why);
  process.exit(SKIPPED);
}

function findChromium() {
  if (process.env.KADRUNE_CHROMIUM) return process.env.KADRUNE_CHROMIUM;
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome', 'google-chrome-stable']) {
      const candidate = path.join(folder, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch (error) {
        // not here
      }
    }
  }
  return null;
}

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };

// The player's folder served as python3 -m http.server would serve it, or
// with other content types.
function serve(folder, headers = {}, types = TYPES) {
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://localhost').pathname.replace(/^\/$/, '/index.html');
    const file = path.join(folder, path.normalize(name));
    fs.readFile(file, (error, bytes) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, Object.assign({ 'Content-Type': types[path.extname(file)] || 'application/octet-stream' }, headers));
      response.end(bytes);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Chromium under puppeteer-core, or the end of the test (skipped) without
// either.
async function launch(scratch) {
  let puppeteer;
  try {
    puppeteer = require('puppeteer-core');
  } catch (error) {
    skip('puppeteer-core is not installed (npm ci --prefix web/test)');
  }
  const chromium = findChromium();
  if (!chromium) skip('no Chromium to run the page in (install chromium, or set KADRUNE_CHROMIUM)');
  // Each browser context opens a window of its own, and a recent Chromium
  // loads the window's address-bar popup (a page of its own, some hundred
  // scripts) beside the page under test, taking the machine's cores from it;
  // a player's browser has its window open before the page. Names of
  // features a Chromium does not have are passed over.
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--disable-features=WebUIOmniboxPopup,WebUIOmniboxFullPopup,WebUIOmniboxAimPopup,' +
                'PreloadTopChromeWebUI,PreloadTopChromeWebUILessNavigations',
                '--user-data-dir=' + path.join(scratch, 'profile')];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });
  browser.chromiumName = path.basename(chromium);
  return browser;
}

// What a session types, as the console program's piped input: a line (or
// the line that Up and Down should bring back) and its line feed, a key's
// bytes (a tap is a Return), nothing more after the end.
function typedInput(steps) {
  const parts = [];
  for (const step of steps) {
    if (typeof step === 'string') parts.push(step + '\n');
    else if (step.up !== undefined) parts.push(step.line + '\n');
    else if (step.key !== undefined) parts.push(step.key);
    else if (step.tap) parts.push('\n');
    else if (step.end) break;
  }
  return Buffer.from(parts.join(''));
}

async function pressCtrlD(page) {
  await page.keyboard.down('Control');
  await page.keyboard.press('d');
  await page.keyboard.up('Control');
}

async function play(page, steps, afterStep = null) {
  const state = () => page.evaluate(() => ({
    reads: window.kadrunePlayer.reads,
    over: window.kadrunePlayer.exitCode !== null,
  }));
  const next = async (before, after) => {
    try {
      await page.waitForFunction((reads) => window.kadrunePlayer.reads > reads ||
                                            window.kadrunePlayer.exitCode !== null,
                                 { timeout: 10000 }, before);
    } catch (error) {
      const shown = await page.$eval('#transcript', (element) => element.textContent);
      throw new Error(`the page waits for nothing ${after}; it shows, at the end:\n` + shown.slice(-400));
    }
  };
  await next(0, 'after loading');
  for (const step of steps) {
    const before = await state();
    if (before.over) throw new Error('the game ended before ' + JSON.stringify(step));
    if (typeof step === 'string') {
      await page.type('#line', step);
      await page.keyboard.press('Enter');
    } else if (step.up !== undefined) {
      for (let n = 0; n < step.up; ++n) await page.keyboard.press('ArrowUp');
      for (let n = 0; n < (step.down || 0); ++n) await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
    } else if (step.key !== undefined) {
      await page.keyboard.press(step.key);
    } else if (step.tap) {
      await page.tap('#screen');
    } else if (step.end) {
      // The page asks before it ends the game, and a second Ctrl-D says yes.
      await page.focus('#line');
      await pressCtrlD(page);
      const asked = await page.evaluate(() => ({
        asking: !document.getElementById('ask').hidden,
        waiting: window.kadrunePlayer.waiting,
      }));
      if (!asked.asking || asked.waiting !== 'line') {
        throw new Error('Ctrl-D on an empty line did not ask before it ended the game');
      }
      await pressCtrlD(page);
    }
    await next(before.reads, 'after ' + JSON.stringify(step));
    // At a pause the Go on button has the focus; at a line, the line.
    const focus = await page.evaluate(() => [window.kadrunePlayer.waiting, document.activeElement.id]);
    if (focus[0] !== null && focus[1] !== { key: 'continue', line: 'line' }[focus[0]]) {
      throw new Error(`after ${JSON.stringify(step)} the game waits for a ${focus[0]}, ` +
                      `but the focus is on "${focus[1]}"`);
    }
    if (afterStep) await afterStep();
  }
  if (!(await state()).over) throw new Error('the game did not end with its last step');
}

// The bytes the game wrote on the page.
async function pageOutput(page) {
  const steps = await page.evaluate(() => window.kadrunePlayer.steps());
  return Buffer.concat(steps.filter((s) => s.out !== undefined).map((s) => Buffer.from(s.out, 'base64')));
}

module.exports = { TYPES, launch, serve, typedInput, play, pageOutput };
