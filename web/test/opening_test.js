// The page opens a world in every way a player may give one, in a headless
// Chromium: by address (a world archive beside the page, or at another site
// that allows it or refuses it), by an archive picked from the disk (its
// files in a folder of their own, plain), by a folder of plain files picked,
// and refuses a damaged archive and a world without its files with the
// words the page and the console give. What a world's game writes is what
// the console program writes, typed the same. Saved games go by the world's
// identity: a corrected version of a world offers the saves of the earlier
// one with a warning, and the saves of earlier pages (kept by folder name)
// are still read. The game's WebAssembly is compiled when its host sends it
// as plain bytes too. And the reflow of a fixture text at a phone's width: a
// paragraph's lines joined, a table's kept.
//
//   node opening_test.js PLAYER_FOLDER CONSOLE_PROGRAM SOURCE_FOLDER
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { consoleProgram, expectSame, reportAndExit } = require('./harness');
const { launch, serve, typedInput, play, pageOutput } = require('./browser');

const PHONE = { width: 390, height: 740, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };
const DESKTOP = { width: 1000, height: 760 };

async function main() {
  const [playerFolder, program, source] = process.argv.slice(2).map((p) => path.resolve(p));
  const onConsoleProgram = consoleProgram(program);
  const fflate = require(path.join(source, 'web', 'node_modules', 'fflate'));
  const plainSample = path.join(source, 'worlds', 'sample');
  const packedSample = path.join(path.dirname(program), 'worlds', 'sample');
  const here = __dirname;
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'kadrune-opening-'));
  const failures = [];

  // What the console program writes for the typed steps, in a folder of its
  // own (saved games kept there), on the packed sample world.
  const onConsole = (steps, folder, world = packedSample) => {
    fs.mkdirSync(folder, { recursive: true });
    const run = spawnSync(onConsoleProgram, ['--data', world], { cwd: folder, input: typedInput(steps) });
    if (run.error) throw run.error;
    return run;
  };
  const filesOfFolder = (folder, prefix) => {
    const files = {};
    for (const name of fs.readdirSync(folder)) {
      if (!name.startsWith('.')) files[prefix + name] = [fs.readFileSync(path.join(folder, name)), { mtime: new Date(2000, 0, 1) }];
    }
    return files;
  };
  const writeArchive = (name, files) => {
    const file = path.join(scratch, name);
    fs.writeFileSync(file, fflate.zipSync(files));
    return file;
  };

  const server = await serve(playerFolder);
  const url = `http://127.0.0.1:${server.address().port}/`;
  // Two other sites with the sample's archive: one that lets other sites'
  // pages read it, one that does not.
  const sharing = await serve(playerFolder, { 'Access-Control-Allow-Origin': '*' });
  const closed = await serve(playerFolder);
  // A host that does not know .wasm files and sends them as plain bytes.
  const { '.wasm': wasm, ...known } = require('./browser').TYPES;
  const untyped = await serve(playerFolder, {}, known);
  const browser = await launch(scratch);
  const page = await browser.newPage();
  page.on('pageerror', (error) => failures.push('the page threw: ' + error.message));

  const shown = (id) => page.$eval('#' + id, (element) => (element.hidden ? null : element.textContent));
  const waitFor = (what) => page.waitForFunction(what, { timeout: 10000 });
  const ready = () => waitFor(() => window.kadrunePlayer.waiting !== null || window.kadrunePlayer.exitCode !== null ||
                                    !document.getElementById('chooser').hidden);
  const pick = async (id, file) => {
    const input = await page.$('#' + id);
    await input.uploadFile(file);
    await ready();
  };
  const playedAsOnConsole = async (what, steps, folder, world) => {
    await play(page, steps);
    expectSame(failures, what + ': the bytes the page was given', await pageOutput(page),
               onConsole(steps, folder, world).stdout);
  };

  try {
    // The reflow, on the page's own terminal at a phone's width and a wide
    // screen's.
    await page.setViewport(PHONE);
    await page.goto(url);
    const fixture = fs.readFileSync(path.join(here, 'reflow.txt'));
    for (const [narrow, expected] of [[true, 'reflow-phone.txt'], [false, 'reflow.txt']]) {
      const text = await page.evaluate((bytes, on) => {
        const lines = document.createElement('pre');
        const terminal = new KadruneTerminal(lines, document.createElement('span'), document.body);
        terminal.setReflow(on);
        terminal.write(new Uint8Array(bytes));
        return lines.textContent;
      }, [...fixture], narrow);
      expectSame(failures, `the fixture text ${narrow ? 'on a phone' : 'on a wide screen'}`, text,
                 fs.readFileSync(path.join(here, expected), 'utf8'));
    }

    // The chooser offers the page's worlds, the sample first.
    const offered = await page.$$eval('#worlds a', (links) => links.map((a) => `${a.textContent} ${a.getAttribute('href')}`));
    expectSame(failures, 'the worlds offered', offered.join('\n'),
               'Lantern Hill ?world=worlds%2Fsample.zip\nThe Last Bell ?world=worlds%2Fschool.zip');

    // A folder of plain files, played through the sample's walkthrough.
    await page.setViewport(DESKTOP);
    await pick('pick-folder', plainSample);
    const walkthrough = fs.readFileSync(path.join(here, 'sample.in'), 'latin1').split('\n').slice(0, -1);
    await playedAsOnConsole('the picked folder', walkthrough, path.join(scratch, 'folder'));
    expectSame(failures, 'the tab\'s title', await page.title(), 'Lantern Hill');

    // An archive whose plain files are in a folder of its own; a key typed
    // while the focus is elsewhere goes to the line.
    await page.goto(url);
    await pick('pick-archive', writeArchive('lantern.zip', filesOfFolder(plainSample, 'lantern/')));
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.type('look');
    expectSame(failures, 'the line typed with the focus elsewhere', await page.$eval('#line', (e) => e.value), 'look');
    await page.$eval('#line', (e) => { e.value = ''; });
    await playedAsOnConsole('the picked archive', ['look', 'save', 'well', { end: true }], path.join(scratch, 'archive'));

    // Archives that hold no world, each refused with its message, the first
    // dropped on the page, the others picked.
    const big = new Uint8Array(16 * 1024 * 1024 + 1);
    const refusals = [
      ['broken.zip', Buffer.from('this is not an archive'),
       'The world archive "broken.zip" cannot be read as a .zip archive (invalid zip data).'],
      ['two.zip', fflate.zipSync({ 'a/GP.DAT': new Uint8Array(1), 'b/GP.DAT': new Uint8Array(1) }),
       'The world archive "two.zip" holds several folders (a, b); a world archive holds one world\'s files.'],
      ['big.zip', fflate.zipSync({ 'big/Total.DAT': big }),
       'The world archive "big.zip" is not a world: "big/Total.DAT" in it is larger than a world\'s file can be (16 MB).'],
      ['empty.zip', fflate.zipSync({ '.hidden': new Uint8Array(1), 'a/b/deep.DAT': new Uint8Array(1) }),
       'The world archive "empty.zip" holds no files of a world.'],
    ];
    for (const [name, bytes, message] of refusals) {
      await page.goto(url);
      if (name === 'broken.zip') {
        await page.evaluate((content, file) => {
          const dropped = new DataTransfer();
          dropped.items.add(new File([new Uint8Array(content)], file));
          document.dispatchEvent(new DragEvent('drop', { dataTransfer: dropped, bubbles: true, cancelable: true }));
        }, [...bytes], name);
        await waitFor(() => !document.getElementById('problem').hidden);
      } else {
        fs.writeFileSync(path.join(scratch, name), bytes);
        await pick('pick-archive', path.join(scratch, name));
      }
      expectSame(failures, `the message for ${name}`, String(await shown('problem')), message);
    }
    const partial = path.join(scratch, 'partial');
    fs.mkdirSync(partial);
    for (const name of ['world.txt', 'GP.DAT']) fs.copyFileSync(path.join(packedSample, name), path.join(partial, name));
    await page.goto(url);
    await pick('pick-archive', writeArchive('partial.zip', filesOfFolder(partial, '')));
    await waitFor(() => window.kadrunePlayer.exitCode !== null);
    const refused = onConsole([], path.join(scratch, 'refused'), partial);
    expectSame(failures, 'the message for a world without its files', String(await shown('failure')),
               refused.stderr.toString().split(partial).join('/world'));

    // By address: at another site that allows it, and at one that does not.
    await page.goto(`${url}?world=http://127.0.0.1:${sharing.address().port}/worlds/sample.zip`);
    await ready();
    expectSame(failures, 'the world from a site that allows it', String(await page.evaluate(() => window.kadrunePlayer.waiting)), 'line');
    const refusing = `http://127.0.0.1:${closed.address().port}/worlds/sample.zip`;
    await page.goto(`${url}?world=${encodeURIComponent(refusing)}`);
    await ready();
    expectSame(failures, 'the message for a site that refuses', String(await shown('problem')),
               `The browser would not read the world at ${refusing}: the site ` +
               `http://127.0.0.1:${closed.address().port} does not let pages of other sites read it (CORS), ` +
               'or cannot be reached. Its host must allow it, or the world be put beside this page.');

    // By address, from the host that does not call the module application/wasm.
    await page.goto(`http://127.0.0.1:${untyped.address().port}/?world=worlds/sample.zip`);
    await playedAsOnConsole('the module sent as plain bytes', ['look', { end: true }], path.join(scratch, 'untyped'));

    // A corrected version of the sample (one text changed): the save made
    // with the first is offered with a warning and restores.
    const corrected = filesOfFolder(plainSample, '');
    corrected['notice.txt'][0] = Buffer.from(corrected['notice.txt'][0].toString('latin1').replace('the', 'The'), 'latin1');
    await page.goto(url);
    await pick('pick-archive', writeArchive('sample.zip', corrected));
    expectSame(failures, 'the notice of another version\'s save', String(await shown('notices')),
               'The saved game "WELL" was made with another version of Lantern Hill. It can be restored, ' +
               'but the game may have changed since.');
    const correctedFolder = path.join(scratch, 'corrected');
    fs.mkdirSync(correctedFolder);
    for (const name of Object.keys(corrected)) fs.writeFileSync(path.join(correctedFolder, name), corrected[name][0]);
    const correctedPacked = path.join(scratch, 'corrected-packed');
    spawnSync(path.join(path.dirname(program), 'kadrune-pack'), ['--dir', correctedFolder, correctedPacked]);
    const later = path.join(scratch, 'later');
    fs.cpSync(path.join(scratch, 'archive'), later, { recursive: true });
    await playedAsOnConsole('the other version\'s save', ['restore', 'well', { end: true }], later, correctedPacked);

    // Two worlds without a title, both in a folder called world: the
    // second has no save of the first's.
    const untitled = (files) => Object.fromEntries(Object.entries(files).filter(([name]) => name !== 'world.txt'));
    await page.goto(url);
    await pick('pick-archive', writeArchive('world.zip', untitled(filesOfFolder(plainSample, ''))));
    await play(page, ['save', 'well', { end: true }]);
    await page.goto(url);
    await pick('pick-archive', writeArchive('world.zip', untitled(corrected)));
    expectSame(failures, 'the saves of another world of the same folder name',
               JSON.stringify([await shown('notices'), await page.evaluate(() => window.kadrunePlayer.savedFiles())]),
               '[null,{}]');

    // The saves of an earlier page, kept under the world's folder name,
    // still restore: the archive's save above, moved where that page kept it.
    await page.evaluate(() => {
      const own = Object.keys(localStorage).filter((key) => key.startsWith('kadrune-saves:Lantern%20Hill:'));
      const record = localStorage.getItem(own.sort()[0]);
      localStorage.clear();
      localStorage.setItem('kadrune-saves:sample', record);
    });
    await page.goto(url + '?world=worlds/sample.zip');
    await ready();
    const earlier = path.join(scratch, 'earlier');
    fs.cpSync(path.join(scratch, 'archive'), earlier, { recursive: true });
    await playedAsOnConsole('the earlier page\'s save', ['restore', 'well', { end: true }], earlier);
  } finally {
    await browser.close();
    for (const s of [server, sharing, closed, untyped]) s.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  reportAndExit(failures, 'worlds opened by address, archive and folder, refused with their messages, saves kept by identity');
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
