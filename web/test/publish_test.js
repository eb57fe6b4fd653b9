// A site that kadrune-publish writes, as a player finds it: the web build
// installed into a fresh prefix (cmake --install), the installed
// kadrune-publish there finding the installed player by itself, the sample
// world published, the site served on 127.0.0.1 and played in a headless
// Chromium to its end; and the same world published --single-file, one
// HTML file opened from the disk and played. Each writes what the console
// program writes for the same typing.
//
//   node publish_test.js WEB_BUILD PUBLISH_PROGRAM CONSOLE_PROGRAM SOURCE_FOLDER
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { consoleProgram, expectSame, reportAndExit } = require('./harness');
const { launch, serve, typedInput, play, pageOutput } = require('./browser');

function run(program, args, options = {}) {
  const done = spawnSync(program, args, options);
  if (done.error) throw done.error;
  if (done.status !== 0) {
    throw new Error(`${path.basename(program)} ${args.join(' ')} failed:\n${done.stdout}${done.stderr}`);
  }
  return done;
}

async function main() {
  const [webBuild, publishProgram, program, source] = process.argv.slice(2).map((p) => path.resolve(p));
  const onConsoleProgram = consoleProgram(program);
  consoleProgram(publishProgram);
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'kadrune-publish-'));
  const prefix = path.join(scratch, 'prefix');
  run(process.env.CMAKE || 'cmake', ['--install', webBuild, '--prefix', prefix]);
  fs.mkdirSync(path.join(prefix, 'bin'));
  const publish = path.join(prefix, 'bin', 'kadrune-publish');
  fs.copyFileSync(publishProgram, publish);
  fs.chmodSync(publish, 0o755);

  const world = path.join(source, 'worlds', 'sample');
  const site = path.join(scratch, 'site');
  const single = path.join(scratch, 'single');
  run(publish, [world, site]);
  run(publish, ['--single-file', world, single]);
  const failures = [];
  expectSame(failures, 'the single file\'s folder', fs.readdirSync(single).join(' '), 'index.html');

  const walkthrough = fs.readFileSync(path.join(__dirname, 'sample.in'), 'latin1').split('\n').slice(0, -1);
  const packed = path.join(path.dirname(program), 'worlds', 'sample');
  const onConsole = (steps) => {
    const folder = fs.mkdtempSync(path.join(scratch, 'console-'));
    return run(onConsoleProgram, ['--data', packed], { cwd: folder, input: typedInput(steps) }).stdout;
  };

  const server = await serve(site);
  const browser = await launch(scratch);
  try {
    const page = await browser.newPage();
    page.on('pageerror', (error) => failures.push('the page threw: ' + error.message));
    const sessions = [
      ['the published site', `http://127.0.0.1:${server.address().port}/`, walkthrough],
      ['the single file', 'file://' + path.join(single, 'index.html'), ['look', 'north', 'quit', 'y']],
    ];
    for (const [what, url, steps] of sessions) {
      await page.goto(url);
      await play(page, steps);
      expectSame(failures, `${what}: the bytes the page was given`, await pageOutput(page), onConsole(steps));
      expectSame(failures, `${what}: the tab's title`, await page.title(), 'Lantern Hill');
      expectSame(failures, `${what}: the exit code`, String(await page.evaluate(() => window.kadrunePlayer.exitCode)), '0');
    }
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  reportAndExit(failures, 'a published site and a single file, each played as on the console');
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
