// The functions of the player's module that can be on the call stack while
// the game waits for the page: those from which a call can reach one of
// the imports that suspend the module (a read of a line or a key, the
// opening of the world's storage, a file's sync). Asyncify instruments only
// these (-sASYNCIFY_ONLY); instrumenting every function, as it does when
// it is given no list, costs the whole game a check at every call.
//
//   node read_paths.js WASM_DIS MODULE.wasm LIST
//
// MODULE.wasm is the module linked with the same options and the names of
// its functions kept, and its code as Binaryen optimized it before Asyncify:
// the same functions, by the same names, that the module without names has
// when Asyncify runs. The call graph is read from its text (wasm-dis):
//   - a call is an edge to the function called;
//   - an indirect call may reach any function of the table of its type;
//   - a call through an exception trampoline (invoke_*) reaches the
//     function whose table index is its first argument, or, where that is
//     not a constant, any function of the table of the type it calls.
// LIST gets the names, one a line, as Emscripten's option reads them.
// With READ_PATHS_WHY=NAME set, it also prints how the function NAME can
// reach a wait.
'use strict';

const fs = require('fs');
const { execFileSync } = require('child_process');

// What suspends the module: the page's asynchronous functions and the
// imports that Emscripten lets sleep.
const SUSPENDING = /^(__asyncjs__.*|page_read_line|page_read_key|page_open_world|__wasi_fd_sync|fd_sync|emscripten_sleep|emscripten_wget.*|emscripten_idb_.*|_emval_await|_dlopen_js)$/;

// wasm-dis writes the characters a name in its text cannot hold as \XX.
const unescape = (name) => name.replace(/\\([0-9a-f]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));

// A signature in one form for a function's header and a type's: the
// parameter and result types.
function signature(text) {
  const params = [...text.matchAll(/\(param (?:\$[^\s)]+ )?([^)]+)\)/g)].flatMap((m) => m[1].trim().split(/\s+/));
  const result = /\(result ([^)]+)\)/.exec(text);
  return params.join(',') + '->' + (result ? result[1].trim() : '');
}

// The signature of the function an exception trampoline calls, from its
// name: invoke_ then the result's letter and the parameters' (v none, i
// i32, j i64, f f32, d f64).
function trampolineTarget(name) {
  const letters = /invoke_([vijfd]+)$/.exec(name)[1];
  const type = { v: '', i: 'i32', j: 'i64', f: 'f32', d: 'f64' };
  return [...letters.slice(1)].map((letter) => type[letter]).join(',') + '->' + type[letters[0]];
}

function callGraph(text) {
  const types = new Map();
  const functions = new Map();  // name -> its signature, and what it calls
  const table = [];
  const imports = new Set();
  let current = null;
  const lines = text.split('\n');
  for (let i = 0; i < lines.length; ++i) {
    const line = lines[i];
    let m;
    if ((m = /^ \(type (\$[^\s)]+) \(func(.*)\)\)$/.exec(line))) {
      types.set(m[1], signature(m[2]));
    } else if ((m = /^ \(import "[^"]*" "[^"]*" \(func (\$[^\s)]+)(.*)\)\)$/.exec(line))) {
      imports.add(m[1]);
      functions.set(m[1], { signature: signature(m[2]), calls: new Set(), indirect: new Set(), trampolined: new Set() });
      current = null;
    } else if ((m = /^ \(func (\$[^\s)]+)(.*)$/.exec(line))) {
      current = { signature: signature(m[2]), calls: new Set(), indirect: new Set(), trampolined: new Set() };
      functions.set(m[1], current);
    } else if ((m = /^ \(elem \(i32\.const (\d+)\)(?: func)?((?: \$[^\s)]+)*)\)$/.exec(line))) {
      const names = m[2].trim().split(' ');
      names.forEach((name, k) => { table[Number(m[1]) + k] = name; });
    } else if (/^ \(/.test(line)) {
      current = null;
    } else if (current !== null) {
      if ((m = /\(call (\$[^\s)]+)/.exec(line))) {
        const callee = m[1];
        if (/^\$(legalimport\$)?invoke_/.test(callee)) {
          const target = /^\s*\(i32\.const (\d+)\)\s*$/.exec(lines[i + 1] || '');
          if (target) {
            current.calls.add(Number(target[1]));
          }
          else current.trampolined.add(trampolineTarget(callee));
        } else {
          current.calls.add(callee);
        }
      } else if ((m = /\(call_indirect (?:\$[^\s)]+ )?\(type (\$[^\s)]+)\)/.exec(line))) {
        current.indirect.add(m[1]);
      }
    }
  }
  // The functions an indirect call may reach: those of the table of its
  // type. An import is in the table only for the trampolines that call it:
  // the engine takes the address of none of the page's functions.
  const tableByType = new Map();
  for (const name of table) {
    if (name === undefined || imports.has(name)) continue;
    const sig = functions.get(name).signature;
    if (!tableByType.has(sig)) tableByType.set(sig, new Set());
    tableByType.get(sig).add(name);
  }
  const callees = new Map();
  for (const [name, f] of functions) {
    const out = new Set();
    for (const call of f.calls) {
      if (typeof call === 'number') {
        if (table[call] === undefined) throw new Error(`${name} calls the table's empty slot ${call}`);
        out.add(table[call]);
      } else {
        out.add(call);
      }
    }
    for (const type of f.indirect) {
      if (!types.has(type)) throw new Error(`the type ${type} that ${name} calls through is not defined`);
      for (const target of tableByType.get(types.get(type)) || []) out.add(target);
    }
    for (const sig of f.trampolined) for (const target of tableByType.get(sig) || []) out.add(target);
    callees.set(name, out);
  }
  return { functions, imports, callees };
}

function main() {
  const [wasmDis, module, list] = process.argv.slice(2);
  const text = execFileSync(wasmDis, [module], { maxBuffer: 1 << 30, encoding: 'utf8' });
  const { functions, imports, callees } = callGraph(text);
  const seeds = [...imports].filter((name) => SUSPENDING.test(unescape(name.slice(1))));
  if (!seeds.some((name) => name === '$page_read_line')) {
    throw new Error(`${module} imports no page_read_line: not the player's module, or its names are gone`);
  }
  // Backwards from the suspending imports to every function that can call them.
  const callers = new Map([...functions.keys()].map((name) => [name, []]));
  for (const [name, out] of callees) for (const callee of out) callers.get(callee).push(name);
  const reaching = new Set(seeds);
  const queue = [...seeds];
  while (queue.length > 0) {
    for (const caller of callers.get(queue.pop())) {
      if (!reaching.has(caller)) {
        reaching.add(caller);
        queue.push(caller);
      }
    }
  }
  // Emscripten reads '.', '#' and '?' in a list as a space, '&' and ',':
  // in a name they are matched by a wildcard instead, and so is the suffix
  // of a function's copy ("f() (.12)", "g.3"), whose number may differ
  // from one link to the next.
  const pattern = (name) => name.replace(/( \(\.\d+\)|\.\d+)$/, '*').replace(/[.#?]+/g, '*');
  const names = [...new Set([...reaching].filter((name) => !imports.has(name))
    .map((name) => pattern(unescape(name.slice(1)))))].sort();
  if (process.env.READ_PATHS_WHY) {
    // Why a function is listed: a path from the first whose name begins so
    // (READ_PATHS_WHY='kadrune::advance_persons') to a suspending import.
    const from = [...functions.keys()].find((name) => unescape(name).startsWith('$' + process.env.READ_PATHS_WHY));
    if (from === undefined) {
      console.log(`read_paths.js: no function's name begins with ${process.env.READ_PATHS_WHY}`);
    } else if (!reaching.has(from)) {
      console.log(`read_paths.js: ${unescape(from).slice(1, 91)} cannot wait for the page`);
    } else {
      const seen = new Map([[from, null]]);
      const todo = [from];
      while (todo.length) {
        const f = todo.shift();
        if (seeds.includes(f)) {
          const path = [];
          for (let g = f; g; g = seen.get(g)) path.unshift(unescape(g).slice(0, 90));
          console.log(path.join('\n  -> '));
          break;
        }
        for (const c of callees.get(f)) {
          if (reaching.has(c) && !seen.has(c)) {
            seen.set(c, f);
            todo.push(c);
          }
        }
      }
    }
  }
  fs.writeFileSync(list, names.join('\n') + '\n');
  console.log(`read_paths.js: ${names.length} of ${functions.size - imports.size} functions can wait for the page`);
}

main();
