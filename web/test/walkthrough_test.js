// The walkthrough of the page's world, played twice: by the console program
// with the walkthrough as its piped input, and by the WebAssembly module of
// the page under Node, a scripted page in place of the real one. The two
// must write the same bytes, tell the author the same, end with the same
// exit code and leave the same saved games, both in the module's folder and
// in the page's storage.
//
//   node walkthrough_test.js MODULE CONSOLE_PROGRAM WORLD WALKTHROUGH
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { scriptedPage } = require('./scripted_page');
const { consoleProgram, expectSame, filesOf, reportAndExit, worldOf } = require('./harness');

async function main() {
  const [moduleFile, program, world, walkthrough] = process.argv.slice(2).map((p) => path.resolve(p));
  const onConsoleProgram = consoleProgram(program);
  const input = fs.readFileSync(walkthrough);

  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kadrune-walkthrough-'));
  const onConsole = spawnSync(onConsoleProgram, ['--data', world], { cwd: folder, input });
  if (onConsole.error) throw onConsole.error;

  const inModule = scriptedPage(input);
  const stray = [];
  const createKadrune = require(moduleFile);
  const module = await createKadrune({
    kadrunePage: inModule.page,
    kadruneWorld: worldOf(world),
    print: (text) => stray.push(text),
    printErr: (text) => stray.push(text),
  });
  const exitCode = await inModule.over;

  const failures = [];
  expectSame(failures, 'the transcript', Buffer.concat(inModule.output), onConsole.stdout);
  expectSame(failures, 'the notes to the author', Buffer.concat(inModule.warnings), onConsole.stderr);
  expectSame(failures, 'the exit code', String(exitCode), String(onConsole.status));
  expectSame(failures, 'the standard streams of the module', stray.join('\n'), '');

  const saved = filesOf(folder);
  const inFolder = {};
  for (const name of module.FS.readdir('/saves')) {
    if (name !== '.' && name !== '..') inFolder[name] = Buffer.from(module.FS.readFile('/saves/' + name));
  }
  const inStorage = {};
  const record = inModule.stored === null ? { files: {} } : JSON.parse(inModule.stored);
  for (const name of Object.keys(record.files)) inStorage[name] = Buffer.from(record.files[name], 'base64');
  expectSame(failures, 'the saved games in the module', inFolder, saved);
  expectSame(failures, 'the saved games in the storage', inStorage, saved);
  fs.rmSync(folder, { recursive: true, force: true });

  reportAndExit(failures, `the walkthrough (${input.length} bytes typed, ${onConsole.stdout.length} written, ` +
              `${Object.keys(saved).length} saved files) plays the same in the module as on the console`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
