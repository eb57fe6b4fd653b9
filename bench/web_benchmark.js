// The browser player's speed against the console program's, on the same
// world and the same commands: the time per command of the WebAssembly
// module under Node next to the native program's, and the time from the
// page's first script to the game's first prompt in a headless Chromium.
//
//   node bench/web_benchmark.js --native BUILD --web WEB_BUILD
//        [--commands 100000] [--runs 7] [--page-runs 15] [--no-page]
//
// BUILD is a native build folder (the release preset's, build-release) with
// kadrune and kadrune-pack; WEB_BUILD the web preset's (build-web), with
// player/kadrune.js. Both play the full-capacity world of make_world.py,
// scrambled by the native kadrune-pack with the built-in key, and its
// walkthrough's first N commands. Runs alternate, native then module, each
// in a fresh process, so that the machine's drift enters both sides of a
// pair alike; the figures are medians, the ratio the median of the pairs'.
//
// Per command, native: the wall time of N commands piped in, less that of a
// run with none, over N. In the module: the time from the first prompt to
// the end of the game, less the same with no commands, over N (the page's
// writes are counted and dropped, as /dev/null takes the console's).
// The first prompt: from the start of the first script of the page
// (the moment its file has arrived; the page is served from 127.0.0.1) to
// the page asking for the first command, for ?world=worlds/school.zip. Each
// page is a first visit: it opens in a browser context of its own, whose
// caches (the files, and the code the browser compiled from them) start
// empty; the browser's own address-bar popup is not loaded beside it (see
// web/test/browser.js).
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync, execFileSync } = require('child_process');

const HERE = __dirname;
const SOURCE = path.dirname(HERE);

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at < 0 ? fallback : process.argv[at + 1];
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// One run of the module in this process: the seconds from the first prompt
// to the game's end, printed for the parent.
async function child(moduleFile, world, inputFile) {
  const input = fs.readFileSync(inputFile);
  let position = 0;
  let written = 0;
  let firstPrompt = null;
  let finished;
  const over = new Promise((resolve) => { finished = resolve; });
  const files = fs.readdirSync(world).filter((name) => !name.startsWith('.'))
    .map((name) => ({ name, bytes: new Uint8Array(fs.readFileSync(path.join(world, name))) }));
  let stored = null;
  const page = {
    write: (bytes) => { written += bytes.length; },
    warn: (bytes) => process.stderr.write(bytes),
    readLine: async () => {
      if (firstPrompt === null) firstPrompt = process.hrtime.bigint();
      if (position >= input.length) return null;
      let end = input.indexOf(10, position);
      if (end < 0) end = input.length;
      const line = input.subarray(position, end);
      position = end + 1;
      return line;
    },
    readKey: async () => (position < input.length ? input[position++] : null),
    storage: { load: () => stored, store: (text) => { stored = text; } },
    gameOver: (code) => finished(code),
  };
  const createKadrune = require(moduleFile);
  await createKadrune({ kadrunePage: page, kadruneWorld: { folder: path.basename(world), files },
    print: () => {}, printErr: (text) => process.stderr.write(text + '\n') });
  const code = await over;
  const end = process.hrtime.bigint();
  if (code !== 0) throw new Error('the game ended with exit code ' + code);
  console.log(JSON.stringify({ seconds: Number(end - firstPrompt) / 1e9, written }));
}

function prepare(native, work, commands) {
  const plain = path.join(work, 'fen-plain');
  const world = path.join(work, 'fen');
  const walk = path.join(work, 'fen-walkthrough.txt');
  execFileSync('python3', [path.join(HERE, 'make_world.py'), plain, '--commands', String(commands),
    '--walkthrough', walk], { stdio: 'inherit' });
  fs.rmSync(world, { recursive: true, force: true });
  execFileSync(path.join(native, 'kadrune-pack'), ['--dir', plain, world], { stdio: 'inherit' });
  const lines = fs.readFileSync(walk, 'utf8').split('\n').filter((line) => line !== '');
  const input = path.join(work, 'commands.txt');
  const none = path.join(work, 'none.txt');
  fs.writeFileSync(input, lines.slice(0, commands).map((line) => line + '\n').join(''));
  fs.writeFileSync(none, '');
  return { world, input, none };
}

const cleanEnvironment = () => Object.fromEntries(Object.entries(process.env)
  .filter(([name]) => !name.startsWith('KADRUNE_')));

function nativeRun(native, world, inputFile, work) {
  const stdin = fs.openSync(inputFile, 'r');
  const start = process.hrtime.bigint();
  const run = spawnSync(path.join(native, 'kadrune'), ['--data', world],
    { stdio: [stdin, 'ignore', 'inherit'], cwd: work, env: cleanEnvironment() });
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  fs.closeSync(stdin);
  if (run.status !== 0) throw new Error('kadrune ended with exit code ' + run.status);
  return seconds;
}

function moduleRun(moduleFile, world, inputFile, work) {
  const run = spawnSync(process.execPath, [__filename, '--child', moduleFile, world, inputFile],
    { cwd: work, env: cleanEnvironment(), encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'] });
  if (run.status !== 0) throw new Error('the module run failed');
  return JSON.parse(run.stdout).seconds;
}

// The first prompt of the page in a headless Chromium, in milliseconds from
// the first script's arrival and from the start of the navigation.
async function pageRuns(webBuild, runs) {
  const { launch, serve } = require(path.join(SOURCE, 'web', 'test', 'browser.js'));
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'kadrune-page-bench-'));
  const server = await serve(path.join(webBuild, 'player'));
  const browser = await launch(scratch);
  const address = `http://127.0.0.1:${server.address().port}/?world=worlds/school.zip`;
  const fromScript = [];
  const fromNavigation = [];
  try {
    for (let run = 0; run <= runs; ++run) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      // The status line says so when the game first waits for a command.
      await page.evaluateOnNewDocument(() => {
        new MutationObserver((changes, observer) => {
          const status = document.getElementById('status');
          if (status && status.textContent === 'Type a command and press Enter.') {
            window.kadruneFirstPrompt = performance.now();
            observer.disconnect();
          }
        }).observe(document, { subtree: true, childList: true, characterData: true });
      });
      await page.goto(address);
      await page.waitForFunction(() => window.kadruneFirstPrompt !== undefined, { timeout: 20000 });
      const times = await page.evaluate(() => {
        const firstScript = performance.getEntriesByType('resource')
          .filter((entry) => entry.initiatorType === 'script')
          .reduce((first, entry) => Math.min(first, entry.responseEnd), Infinity);
        return { prompt: window.kadruneFirstPrompt, firstScript };
      });
      await page.close();
      await context.close();
      // The first run starts the browser's processes for pages; it is not
      // counted.
      if (run === 0) continue;
      fromScript.push(times.prompt - times.firstScript);
      fromNavigation.push(times.prompt);
    }
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  return { fromScript: median(fromScript), fromNavigation: median(fromNavigation) };
}

async function main() {
  if (process.argv[2] === '--child') {
    await child(...process.argv.slice(3, 6));
    return;
  }
  const native = path.resolve(option('--native', path.join(SOURCE, 'build-release')));
  const webBuild = path.resolve(option('--web', path.join(SOURCE, 'build-web')));
  const commands = Number(option('--commands', '100000'));
  const runs = Number(option('--runs', '7'));
  const moduleFile = path.join(webBuild, 'player', 'kadrune.js');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kadrune-web-bench-'));
  const { world, input, none } = prepare(native, work, commands);

  const nativeTimes = [];
  const moduleTimes = [];
  const ratios = [];
  for (let run = 0; run < runs; ++run) {
    const n = (nativeRun(native, world, input, work) - nativeRun(native, world, none, work)) / commands;
    const m = (moduleRun(moduleFile, world, input, work) - moduleRun(moduleFile, world, none, work)) / commands;
    nativeTimes.push(n);
    moduleTimes.push(m);
    ratios.push(m / n);
  }
  const us = (seconds) => (seconds * 1e6).toFixed(2);
  console.log(`full-capacity world, ${commands.toLocaleString('en')} commands, median of ${runs} ` +
              `alternated runs (node ${process.version}, ${os.cpus()[0].model}):`);
  console.log(`  native kadrune      ${us(median(nativeTimes)).padStart(8)} µs per command`);
  console.log(`  module under Node   ${us(median(moduleTimes)).padStart(8)} µs per command`);
  console.log(`  module / native     ${median(ratios).toFixed(2).padStart(8)} (pair by pair)`);
  if (!process.argv.includes('--no-page')) {
    const page = await pageRuns(webBuild, Number(option('--page-runs', '15')));
    console.log(`the page's first prompt in headless Chromium (The Last Bell, from 127.0.0.1):`);
    console.log(`  from the first script     ${page.fromScript.toFixed(1).padStart(6)} ms`);
    console.log(`  from the navigation       ${page.fromNavigation.toFixed(1).padStart(6)} ms`);
  }
  fs.rmSync(work, { recursive: true, force: true });
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
