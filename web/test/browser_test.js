// The page in a real headless Chromium: the sessions of a play file are
// played on it, typed key by key, with the page loaded afresh before each
// one, so that a saved game has to come back from the browser's storage.
// Each session is played by the console program too, in a folder that keeps
// its saved games from one session to the next; the page must write the
// same bytes, and its transcript, read from the page, must be those bytes as
// a terminal shows them, with the typed lines echoed.
//
//   node browser_test.js PLAYER_FOLDER CONSOLE_PROGRAM WORLD PLAY_FILE
//
// Chromium is found as KADRUNE_CHROMIUM or on the PATH; without one (or
// without puppeteer-core, installed by npm ci in this folder) the test is
// skipped with exit code 77. KADRUNE_WEB_SCREENSHOT names a PNG file to
// take of the page when it first waits for a key.
'use strict';

const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { consoleProgram, expectSame, filesOf } = require('./harness');

const SKIPPED = 77;
const REFUSED_SAVE = "Not saved: the browser's storage would not keep it (QuotaExceededError). " +
                     'Any earlier saved game of that name is unchanged.\n';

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

// The player's folder served as python3 -m http.server would serve it.
function serve(folder) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://localhost').pathname.replace(/^\/$/, '/index.html');
    const file = path.join(folder, path.normalize(name));
    fs.readFile(file, (error, bytes) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      response.end(bytes);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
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

// The page's steps as a terminal shows them: colour strings and other escape
// sequences take no room, a backspace moves back a column, a carriage return
// to the start of the line, a tab to the next multiple of eight, and what is
// typed is echoed where the cursor is, with its line feed.
function asTerminalShowsIt(steps) {
  const lines = [[]];
  let column = 0;
  let escape = null;
  const put = (character) => {
    const line = lines[lines.length - 1];
    while (line.length < column) line.push(' ');
    line[column++] = character;
  };
  const newLine = () => {
    lines.push([]);
    column = 0;
  };
  const decoder = new TextDecoder('utf-8');
  for (const step of steps) {
    if (step.line !== undefined) {
      for (const character of step.line) put(character);
      newLine();
      continue;
    }
    if (step.out === undefined) continue;
    for (const character of decoder.decode(Buffer.from(step.out, 'base64'), { stream: true })) {
      const code = character.codePointAt(0);
      if (escape === 'esc') escape = character === '[' ? 'csi' : null;
      else if (escape === 'csi') escape = code >= 0x40 && code <= 0x7e ? null : 'csi';
      else if (code === 0x1b) escape = 'esc';
      else if (code === 0x0a) newLine();
      else if (code === 0x0d) column = 0;
      else if (code === 0x08) column = Math.max(0, column - 1);
      else if (code === 0x09) {
        column = (Math.floor(column / 8) + 1) * 8;
        const line = lines[lines.length - 1];
        while (line.length < column) line.push(' ');
      } else if (code >= 0x20 && code !== 0x7f && !(code >= 0x80 && code < 0xa0)) put(character);
    }
  }
  return lines.map((line) => line.join('')).join('\n');
}

let screenshot = process.env.KADRUNE_WEB_SCREENSHOT || null;

async function play(page, steps) {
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
      await page.focus('#line');
      await page.keyboard.down('Control');
      await page.keyboard.press('d');
      await page.keyboard.up('Control');
    }
    await next(before.reads, 'after ' + JSON.stringify(step));
    if (screenshot && await page.evaluate(() => window.kadrunePlayer.waiting === 'key')) {
      await page.screenshot({ path: screenshot });
      screenshot = null;
    }
  }
  if (!(await state()).over) throw new Error('the game did not end with its last step');
}

async function main() {
  const [playerFolder, program, world, playFile] = process.argv.slice(2).map((p) => path.resolve(p));
  const onConsoleProgram = consoleProgram(program);
  const sessions = JSON.parse(fs.readFileSync(playFile, 'utf8')).sessions;
  let puppeteer;
  try {
    puppeteer = require('puppeteer-core');
  } catch (error) {
    skip('puppeteer-core is not installed (npm ci --prefix web/test)');
  }
  const chromium = findChromium();
  if (!chromium) skip('no Chromium to run the page in (install chromium, or set KADRUNE_CHROMIUM)');

  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'kadrune-browser-'));
  const saves = path.join(scratch, 'saves');
  fs.mkdirSync(saves);
  const server = await serve(playerFolder);
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--user-data-dir=' + path.join(scratch, 'profile')];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });
  const failures = [];
  try {
    const page = await browser.newPage();
    page.on('pageerror', (error) => failures.push('the page threw: ' + error.message));
    page.on('console', (message) => console.log('page: ' + message.text()));
    const url = `http://127.0.0.1:${server.address().port}/`;
    for (let i = 0; i < sessions.length; ++i) {
      const session = sessions[i];
      const what = `session ${i + 1}`;
      await page.setViewport(session.phone
        ? { width: 390, height: 740, isMobile: true, hasTouch: true, deviceScaleFactor: 2 }
        : { width: 1000, height: 760 });
      if (i === 0) await page.goto(url);
      else await page.reload();
      if (session.storage === 'refuses') {
        await page.evaluate(() => {
          Storage.prototype.setItem = () => {
            throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
          };
        });
      }
      await play(page, session.steps);

      const steps = await page.evaluate(() => window.kadrunePlayer.steps());
      const exitCode = await page.evaluate(() => window.kadrunePlayer.exitCode);
      const shown = await page.$eval('#transcript', (element) => element.textContent);
      const output = Buffer.concat(steps.filter((s) => s.out !== undefined).map((s) => Buffer.from(s.out, 'base64')));

      // A session whose storage refuses is played on the console in a copy of
      // the folder, which the page's failed save must leave as it was; the
      // page says that it did not save after "Saving...".
      let folder = saves;
      if (session.storage === 'refuses') {
        folder = path.join(scratch, `refused-${i + 1}`);
        fs.cpSync(saves, folder, { recursive: true });
      }
      const onConsole = spawnSync(onConsoleProgram, ['--data', world], { cwd: folder, input: typedInput(session.steps) });
      if (onConsole.error) throw onConsole.error;
      let expected = onConsole.stdout;
      if (session.storage === 'refuses') {
        expected = Buffer.from(expected.toString('latin1').split('\nSaving...\n').join('\nSaving...\n' + REFUSED_SAVE), 'latin1');
      }
      expectSame(failures, `${what}: the bytes the page was given`, output, expected);
      expectSame(failures, `${what}: the exit code`, String(exitCode), String(onConsole.status));
      expectSame(failures, `${what}: the transcript on the page`, shown, asTerminalShowsIt(steps));
      // The saved games the console left in the folder kept from session to
      // session are the page's, in its game's folder and in the storage.
      const saved = filesOf(saves);
      for (const [where, files] of [['folder', await page.evaluate(() => window.kadrunePlayer.savedFiles())],
                                    ['storage', await page.evaluate(() => window.kadrunePlayer.storedFiles())]]) {
        const bytes = {};
        for (const name of Object.keys(files)) bytes[name] = Buffer.from(files[name], 'base64');
        expectSame(failures, `${what}: the saved games in the page's ${where}`, bytes, saved);
      }
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      expectSame(failures, `${what}: the page's overflow to the side`, String(Math.max(0, overflow)), '0');
    }
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  if (failures.length > 0) {
    for (const failure of failures) console.error(failure);
    process.exit(1);
  }
  console.log(`${sessions.length} sessions played on the page in ${path.basename(chromium)}, ` +
              'each the same as on the console');
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
