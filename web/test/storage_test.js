// Damaged saved games in the page's storage block nothing: the module,
// under Node with a scripted page, names each damaged part on the console,
// passes over it, plays exactly as the console program plays with the files
// that are left, and a save of a damaged file's name replaces it, while
// every other stored entry stays as it was.
//
//   node storage_test.js MODULE CONSOLE_PROGRAM WORLD
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { scriptedPage } = require('./scripted_page');
const { consoleProgram, expectSame, filesOf, reportAndExit, worldOf } = require('./harness');

const MEMBERS = ['.USR', '.ITM', '.TCH', '.PZL', '.DAT'];

async function playInModule(moduleFile, world, input, stored) {
  const run = scriptedPage(Buffer.from(input), stored);
  const createKadrune = require(moduleFile);
  const stray = [];
  await createKadrune({
    kadrunePage: run.page,
    kadruneWorld: worldOf(world),
    print: (text) => stray.push(text),
    printErr: (text) => stray.push(text),
  });
  run.exitCode = await run.over;
  run.stray = stray.join('\n');
  return run;
}

function storedFiles(text) {
  const files = {};
  const record = JSON.parse(text).files;
  for (const name of Object.keys(record)) {
    files[name] = /^[A-Za-z0-9+/]*={0,2}$/.test(record[name])
      ? Buffer.from(record[name], 'base64') : record[name];
  }
  return files;
}

async function main() {
  const [moduleFile, program, world] = process.argv.slice(2).map((p) => path.resolve(p));
  const onConsoleProgram = consoleProgram(program);
  const failures = [];

  // Compares a session in the module with the console program in a folder
  // that holds the files the module could read: output, notes (the module's
  // begin with its notes on the damage), exit code.
  async function session(what, input, stored, folderFiles, damageNotes) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kadrune-storage-'));
    for (const name of Object.keys(folderFiles)) fs.writeFileSync(path.join(folder, name), folderFiles[name]);
    const onConsole = spawnSync(onConsoleProgram, ['--data', world], { cwd: folder, input });
    if (onConsole.error) throw onConsole.error;
    const inModule = await playInModule(moduleFile, world, input, stored);
    expectSame(failures, what + ': the transcript', Buffer.concat(inModule.output), onConsole.stdout);
    // The notes on the damage, given whole or, where they quote the words of
    // the platform's JSON reader, as a pattern.
    let notes = Buffer.concat(inModule.warnings).toString('latin1');
    if (damageNotes instanceof RegExp) {
      const found = notes.match(damageNotes);
      if (!found || found.index !== 0) failures.push(`${what}: the notes ${JSON.stringify(notes)} do not begin with ${damageNotes}`);
      else notes = notes.slice(found[0].length);
      damageNotes = '';
    }
    expectSame(failures, what + ': the notes', Buffer.from(notes, 'latin1'),
               Buffer.concat([Buffer.from(damageNotes), onConsole.stderr]));
    expectSame(failures, what + ': the exit code', String(inModule.exitCode), String(onConsole.status));
    expectSame(failures, what + ': the standard streams of the module', inModule.stray, '');
    const saved = filesOf(folder);
    fs.rmSync(folder, { recursive: true, force: true });
    return { stored: inModule.stored, saved };
  }

  // Two saved games, kept whole.
  const first = await session('two saves', 'save\ngood\ne\nsave\nbad\n', null, {}, '');
  expectSame(failures, 'two saves: the storage', storedFiles(first.stored), first.saved);

  // One file of BAD made unreadable, and an entry whose name leaves the
  // game's folder: both named and passed over, BAD as a whole. RESTORE of
  // BAD finds no saved game, GOOD is restored, and SAVE BAD replaces BAD.
  const damaged = JSON.parse(first.stored);
  damaged.files['BAD.ITM'] = 'not base64!';
  damaged.files['../ESCAPE.USR'] = 'AAAA';
  const left = Object.assign({}, first.saved);
  for (const member of MEMBERS) delete left['BAD' + member];
  const second = await session('damaged files', 'restore\nbad\nrestore\ngood\nsave\nbad\nrestore\nbad\n',
                               JSON.stringify(damaged), left,
                               'kadrune: the saved file "../ESCAPE.USR" in the browser\'s storage is ' +
                               'damaged (its name is not one in the game\'s folder) and is passed over\n' +
                               'kadrune: the saved game "BAD" in the browser\'s storage is damaged ' +
                               '("BAD.ITM": its bytes are not base64 text) and is passed over; a save of ' +
                               'that name replaces it\n');
  const expected = Object.assign({}, second.saved, { '../ESCAPE.USR': Buffer.from('AAAA', 'base64') });
  expectSame(failures, 'damaged files: the storage', storedFiles(second.stored), expected);
  for (const member of MEMBERS) {
    expectSame(failures, 'damaged files: GOOD' + member + ' as first saved',
               second.saved['GOOD' + member], first.saved['GOOD' + member]);
  }

  // A record that is no record at all: named, passed over, and replaced by
  // the next save.
  const third = await session('a damaged record', 'restore\ngood\nsave\nbad\n', '{"files": {"BAD.U', {},
                              new RegExp("kadrune: the saved games in the browser's storage cannot be " +
                                         'read \\([^\\n]+\\) and are passed over; the next save ' +
                                         'replaces them\\n'));
  expectSame(failures, 'a damaged record: the storage', storedFiles(third.stored), third.saved);
  const notARecord = await session('not a record of files', 'save\nbad\n', '{"files": [1]}', {},
                                   "kadrune: the saved games in the browser's storage cannot be read " +
                                   '(it is not a record of files) and are passed over; the next save ' +
                                   'replaces them\n');
  expectSame(failures, 'not a record of files: the storage', storedFiles(notARecord.stored),
             notARecord.saved);

  reportAndExit(failures, 'damaged saved games in the storage are named, passed over and replaced by a save');
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
