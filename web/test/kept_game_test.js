// The game in progress is kept in the browser's storage at every prompt and
// the page goes on with it when it is loaded again, in a headless Chromium:
// a game played up to a prompt, the page reloaded, and the game played on
// writes the bytes the console program writes for the whole game typed at
// once, the prompt shown again after the reload; the Undo and Restart
// buttons type \undo and \restart, and the program's commands typed work
// as at the console; a game that ends leaves nothing kept;
// New game, offered after a reload, starts the world afresh; a kept record
// that is no game is passed over with a note and a new game starts.
//
//   node kept_game_test.js PLAYER_FOLDER CONSOLE_PROGRAM WORLD
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { consoleProgram, expectSame, reportAndExit } = require('./harness');
const { launch, serve, typedInput, pageOutput } = require('./browser');

const BUTTON_LINES = { undo: '\\undo', restart: '\\restart' };

async function main() {
  const [playerFolder, program, world] = process.argv.slice(2).map((p) => path.resolve(p));
  const onConsoleProgram = consoleProgram(program);
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'kadrune-kept-'));
  const failures = [];
  const onConsole = (steps) => {
    const folder = fs.mkdtempSync(path.join(scratch, 'console-'));
    const lines = steps.map((step) => (typeof step === 'string' ? step : BUTTON_LINES[step.button]));
    const run = spawnSync(onConsoleProgram, ['--data', world], { cwd: folder, input: typedInput(lines) });
    if (run.error) throw run.error;
    return run.stdout;
  };

  const server = await serve(playerFolder);
  const url = `http://127.0.0.1:${server.address().port}/?world=worlds/${path.basename(world)}.zip`;
  const browser = await launch(scratch);
  const page = await browser.newPage();
  page.on('pageerror', (error) => failures.push('the page threw: ' + error.message));
  const reads = () => page.evaluate(() => window.kadrunePlayer.reads);
  const settled = (before) => page.waitForFunction(
    (n) => (window.kadrunePlayer.reads > n && window.kadrunePlayer.waiting !== null) ||
           window.kadrunePlayer.exitCode !== null,
    { timeout: 10000 }, before);
  const open = async (how) => {
    await how();
    await settled(0);
  };
  // A line typed, or a button of the bar clicked.
  const steps = async (list) => {
    for (const step of list) {
      const before = await reads();
      if (typeof step === 'string') {
        await page.type('#line', step);
        await page.keyboard.press('Enter');
      } else {
        await page.click('#' + step.button);
      }
      await settled(before);
    }
  };
  const kept = () => page.evaluate(() => Object.keys(window.localStorage)
    .filter((key) => key.startsWith('kadrune-autosave:'))
    .map((key) => [key, window.localStorage.getItem(key)]));
  const shown = (id) => page.$eval('#' + id, (element) => !element.hidden);

  try {
    // Played up to a prompt, then on after a reload, as the console plays
    // it all at once.
    const before = ['get lantern', '\\help', 's', 'e', { button: 'undo' }, 'e', 'read notice'];
    const after = ['u', { button: 'undo' }, 'w', '\\u', { button: 'restart' }, 'n', 'get matchbox', 'quit', 'y'];
    await open(() => page.goto(url));
    await steps(before);
    const first = await pageOutput(page);
    const record = await kept();
    expectSame(failures, 'the records kept at the prompt', String(record.length), '1');
    await open(() => page.reload());
    expectSame(failures, 'the New game button after the reload', String(await shown('new-game')), 'true');
    const notices = await page.$eval('#notices', (element) => element.textContent);
    if (!notices.includes('The game goes on where you left it.')) {
      failures.push('the page does not say that the game goes on: ' + JSON.stringify(notices));
    }
    await steps(after);
    const second = await pageOutput(page);
    const whole = onConsole([...before, ...after]);
    // The prompt the first visit ended at is shown again, and from there on
    // the page writes what the console writes.
    const at = whole.length - second.length;
    const again = first.subarray(Math.max(0, at)).toString('latin1');
    if (at < 0 || at > first.length || !/^\x1b\[[\d;]*m\n[^\n]+ - [^\n]+\n>/.test(again)) {
      failures.push('the page after the reload does not begin at the prompt it was left at: ' +
                    JSON.stringify(second.subarray(0, 80).toString('latin1')));
    } else {
      expectSame(failures, 'the game before the reload', first.subarray(0, at), whole.subarray(0, at));
      expectSame(failures, 'the game after the reload', second, whole.subarray(at));
      expectSame(failures, 'the prompt shown again', second.subarray(0, again.length), Buffer.from(again, 'latin1'));
    }
    expectSame(failures, 'the exit code', String(await page.evaluate(() => window.kadrunePlayer.exitCode)), '0');
    expectSame(failures, 'the records kept after the game ended', String((await kept()).length), '0');

    // New game after a reload: the world afresh, and the game left behind
    // is not kept.
    await open(() => page.reload());
    expectSame(failures, 'the New game button on a new game', String(await shown('new-game')), 'false');
    await steps(['get lantern', 'n']);
    await open(() => page.reload());
    // The first click asks; the focus going back to the line takes that
    // back, and only a second click in a row starts anew.
    const label = () => page.$eval('#new-game', (element) => element.textContent);
    await page.click('#new-game');
    expectSame(failures, 'New game clicked once', await label(), 'Leave this game? Click again');
    await page.focus('#line');
    expectSame(failures, 'New game after the focus went back', await label(), 'New game');
    await page.click('#new-game');
    await open(() => page.click('#new-game'));
    await steps(['look', 'quit', 'y']);
    expectSame(failures, 'a new game', await pageOutput(page), onConsole(['look', 'quit', 'y']));

    // A record that is no game is passed over: the page plays a new game.
    const key = record[0][0];
    for (const damaged of ['{"image": "AAAA"}', 'not a record', '{"image": "not base64!"}']) {
      await page.evaluate((k, text) => window.localStorage.setItem(k, text), key, damaged);
      await open(() => page.reload());
      await steps(['look', 'quit', 'y']);
      expectSame(failures, `a new game after the record ${damaged}`, await pageOutput(page),
                 onConsole(['look', 'quit', 'y']));
      const said = await page.$eval('#notices', (element) => element.textContent);
      if (!said.includes('could not be resumed, and a new game starts.')) {
        failures.push(`after the record ${damaged} the page says ${JSON.stringify(said)}`);
      }
    }
  } catch (error) {
    failures.push(String(error.stack || error));
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  reportAndExit(failures, 'the game kept in the browser went on after a reload as on the console');
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
