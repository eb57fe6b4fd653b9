// What the web tests need: the console program to compare with, and whole
// results compared with a failure that shows where they part.
'use strict';

const fs = require('fs');
const path = require('path');

// Every file of a folder by name, with its bytes.
function filesOf(folder) {
  const files = {};
  for (const name of fs.readdirSync(folder).sort()) files[name] = fs.readFileSync(path.join(folder, name));
  return files;
}

function show(bytes) {
  return JSON.stringify(Buffer.from(bytes).toString('latin1'));
}

// Adds a message to failures unless actual and expected are the same: two
// byte strings, two strings, or two sets of named files.
function expectSame(failures, what, actual, expected) {
  if (Buffer.isBuffer(expected) || typeof expected === 'string') {
    const a = Buffer.from(actual);
    const e = Buffer.from(expected);
    if (a.equals(e)) return;
    let at = 0;
    while (at < a.length && at < e.length && a[at] === e[at]) ++at;
    const from = Math.max(0, at - 120);
    failures.push(`${what} differs at byte ${at} of ${a.length} (expected ${e.length}):\n` +
                  `  got:      ${show(a.subarray(from, at + 120))}\n` +
                  `  expected: ${show(e.subarray(from, at + 120))}`);
    return;
  }
  const names = Object.keys(actual).sort();
  const expectedNames = Object.keys(expected).sort();
  if (names.join('/') !== expectedNames.join('/')) {
    failures.push(`${what}: files ${JSON.stringify(names)}, expected ${JSON.stringify(expectedNames)}`);
    return;
  }
  for (const name of names) expectSame(failures, `${what}: ${name}`, actual[name], expected[name]);
}

// The console program, or the end of the test with what to do about it.
function consoleProgram(file) {
  try {
    fs.accessSync(file, fs.constants.X_OK);
  } catch (error) {
    console.error(`the console program ${file} is not there: build it first ` +
                  '(cmake --preset default && cmake --build --preset default), ' +
                  'or point KADRUNE_CONSOLE_PROGRAM at one');
    process.exit(1);
  }
  return file;
}

// A world folder as the page hands it to the module (Module.kadruneWorld).
function worldOf(folder) {
  const files = Object.entries(filesOf(folder)).filter(([name]) => !name.startsWith('.'))
    .map(([name, bytes]) => ({ name, bytes: new Uint8Array(bytes) }));
  return { folder: path.basename(folder), files };
}

// The end of a test: every failure told and exit code 1, or the one line
// that says what passed.
function reportAndExit(failures, passed) {
  if (failures.length > 0) {
    for (const failure of failures) console.error(failure);
    process.exit(1);
  }
  console.log(passed);
}

module.exports = { consoleProgram, expectSame, filesOf, reportAndExit, worldOf };
