// The page in a real headless Chromium: the sessions of a play file are
// played on it, typed key by key, with the page loaded afresh before each
// one, so that a saved game has to come back from the browser's storage.
// Each session is played by the console program too, in a folder that keeps
// its saved games from one session to the next; the page must write the
// same bytes, and its transcript, read from the page, must be those bytes as
// a terminal shows them, with the typed lines echoed; on a phone's narrow
// screen, with the lines of each paragraph joined.
//
//   node browser_test.js PLAYER_FOLDER CONSOLE_PROGRAM WORLD PLAY_FILE
//
// Chromium is found as KADRUNE_CHROMIUM or on the PATH; without one (or
// without puppeteer-core, installed by npm ci in this folder) the test is
// skipped with exit code 77. KADRUNE_WEB_SCREENSHOT names a PNG file to
// take of the page when it first waits for a key.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { consoleProgram, expectSame, filesOf, reportAndExit } = require('./harness');
const { launch, serve, typedInput, play } = require('./browser');

const REFUSED_SAVE = "Not saved: the browser's storage would not keep it (QuotaExceededError). " +
                     'Any earlier saved game of that name is unchanged.\n';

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
  const typed = new Set();
  for (const step of steps) {
    if (step.line !== undefined) {
      for (const character of step.line) put(character);
      typed.add(lines.length - 1);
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
  return { text: lines.map((line) => line.join('')).join('\n'), typed };
}

// The text as a phone shows it: a line that is prose (neither blank nor
// laid out with spaces or drawn rules) goes on the line before it when that
// one is prose too and was full, so that this line's first word would have
// taken it past 64 columns. A typed line is joined to nothing.
function reflowed(text, typedLines) {
  const laidOut = (line) => /^\s/.test(line) || /\S {2,}\S/.test(line) || /([-=_*~#])\1\1/.test(line);
  const prose = (line) => line.trim() !== '' && !laidOut(line);
  const lines = text.split('\n');
  let joined = lines[0];
  for (let i = 1; i < lines.length; ++i) {
    const before = lines[i - 1];
    const joins = prose(before) && prose(lines[i]) && !typedLines.has(i - 1) && !typedLines.has(i) &&
                  before.trimEnd().length + 1 + lines[i].split(' ')[0].length > 64;
    joined += (joins ? ' ' : '\n') + lines[i];
  }
  return joined;
}

let screenshot = process.env.KADRUNE_WEB_SCREENSHOT || null;

async function main() {
  const [playerFolder, program, world, playFile] = process.argv.slice(2).map((p) => path.resolve(p));
  const onConsoleProgram = consoleProgram(program);
  const sessions = JSON.parse(fs.readFileSync(playFile, 'utf8')).sessions;
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'kadrune-browser-'));
  const saves = path.join(scratch, 'saves');
  fs.mkdirSync(saves);
  const server = await serve(playerFolder);
  const browser = await launch(scratch);
  const failures = [];
  try {
    const page = await browser.newPage();
    page.on('pageerror', (error) => failures.push('the page threw: ' + error.message));
    page.on('console', (message) => console.log('page: ' + message.text()));
    const url = `http://127.0.0.1:${server.address().port}/?world=worlds/${path.basename(world)}.zip`;
    for (let i = 0; i < sessions.length; ++i) {
      const session = sessions[i];
      const what = `session ${i + 1}`;
      const wasPhone = Boolean(page.viewport() && page.viewport().isMobile);
      await page.setViewport(session.phone
        ? { width: 390, height: 740, isMobile: true, hasTouch: true, deviceScaleFactor: 2 }
        : { width: 1000, height: 760 });
      if (i > 0 && wasPhone !== Boolean(session.phone)) {
        // A phone's viewport, put on or taken off, reloads the page itself,
        // and the game that starts there keeps its first prompt: the
        // session's own page, loaded afresh below, would go on with it.
        await page.waitForFunction(() => window.kadrunePlayer && window.kadrunePlayer.reads > 0);
        await page.evaluate(() => Object.keys(window.localStorage)
          .filter((key) => key.startsWith('kadrune-autosave:'))
          .forEach((key) => window.localStorage.removeItem(key)));
      }
      if (i === 0) await page.goto(url);
      else await page.reload();
      if (session.storage === 'refuses') {
        await page.evaluate(() => {
          Storage.prototype.setItem = () => {
            throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
          };
        });
      }
      await play(page, session.steps, async () => {
        if (screenshot && await page.evaluate(() => window.kadrunePlayer.waiting === 'key')) {
          await page.screenshot({ path: screenshot });
          screenshot = null;
        }
      });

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
      const terminal = asTerminalShowsIt(steps);
      if (session.phone && reflowed(terminal.text, terminal.typed) === terminal.text) {
        failures.push(`${what}: the session holds no paragraph for the phone to reflow`);
      }
      expectSame(failures, `${what}: the transcript on the page`, shown,
                 session.phone ? reflowed(terminal.text, terminal.typed) : terminal.text);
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
  reportAndExit(failures, `${sessions.length} sessions played on the page in ${browser.chromiumName}, ` +
              'each the same as on the console');
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
