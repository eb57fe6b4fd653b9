// Runs the player's link and fails it where Binaryen finds a name of the
// list of functions to instrument (read_paths.js, -sASYNCIFY_ONLY=@LIST)
// that matches no function: such a function could wait for the page
// without being instrumented, and the game would break where it waits.
// A pattern for the copies of a function listed by its own name too
// ("f()*" beside "f()") may match none: the link made no copy.
//
//   node checked_link.js COMMAND [ARGUMENT...]
'use strict';

const fs = require('fs');
const { spawnSync } = require('child_process');

const [command, ...args] = process.argv.slice(2);
const link = spawnSync(command, args, { encoding: 'utf8', maxBuffer: 1 << 28 });
process.stdout.write(link.stdout || '');
process.stderr.write(link.stderr || '');
if (link.error) {
  console.error(`checked_link.js: cannot run ${command}: ${link.error.message}`);
  process.exit(1);
}
const option = args.find((arg) => arg.startsWith('-sASYNCIFY_ONLY=@'));
if (link.status === 0 && option) {
  const listed = new Set(fs.readFileSync(option.slice('-sASYNCIFY_ONLY=@'.length), 'utf8').split('\n'));
  const unmatched = [...(link.stderr + link.stdout).matchAll(/onlylist contained a non-(?:matching pattern|existing function name): (.*) \(\S*\)$/gm)]
    .map((m) => m[1])
    .filter((pattern) => !(pattern.endsWith('*') && listed.has(pattern.slice(0, -1))));
  if (unmatched.length > 0) {
    console.error('checked_link.js: these functions that can wait for the page are not instrumented:\n  ' +
                  unmatched.join('\n  '));
    process.exit(1);
  }
}
process.exit(link.status === null ? 1 : link.status);
