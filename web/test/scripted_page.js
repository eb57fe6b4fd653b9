// A page for the module under Node: the typed input given up front and cut
// into lines and keys as the console program cuts its piped input, the
// output and the author's notes collected, and the saved games kept in a
// string instead of the browser's storage.
'use strict';

const LINE_FEED = 10;
const CARRIAGE_RETURN = 13;

// stored: the storage's text when the page is loaded (null: nothing stored).
function scriptedPage(input, stored = null) {
  let position = 0;
  let finished;
  const run = {
    output: [],
    warnings: [],
    stored,
    over: new Promise((resolve) => { finished = resolve; }),
  };
  run.page = {
    write: (bytes) => run.output.push(Buffer.from(bytes)),
    warn: (bytes) => run.warnings.push(Buffer.from(bytes)),
    // A line ends at a line feed, which is not part of it, and so does a
    // carriage return right before one; a last line without a line feed
    // still counts.
    readLine: async () => {
      if (position >= input.length) return null;
      let end = input.indexOf(LINE_FEED, position);
      let next = end + 1;
      if (end < 0) end = next = input.length;
      else if (end > position && input[end - 1] === CARRIAGE_RETURN) end -= 1;
      const line = new Uint8Array(input.subarray(position, end));
      position = next;
      return line;
    },
    readKey: async () => (position < input.length ? input[position++] : null),
    storage: {
      load: () => run.stored,
      store: (text) => { run.stored = text; },
    },
    gameOver: (code) => finished(code),
  };
  return run;
}

module.exports = { scriptedPage };
