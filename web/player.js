// The page of the browser player. It finds the world to play (embedded in
// the page, named by ?world=ADDRESS or by the page, or chosen by the player
// from the worlds the page offers or from the player's disk), shows what the
// game writes as a terminal would show it and gives the game the lines and
// keys the player types: it is the page's half of the game's console
// (web_console.cpp), and gives the saved games of each world a place of
// their own in the browser's storage.
'use strict';

(function () {
  // The keys a game's pause can take, as a terminal sends them: the key is
  // the first byte of what the key sends.
  const KEY_BYTES = { Enter: 0x0a, Tab: 0x09, Backspace: 0x7f, Escape: 0x1b, Delete: 0x1b,
    ArrowUp: 0x1b, ArrowDown: 0x1b, ArrowLeft: 0x1b, ArrowRight: 0x1b, Home: 0x1b, End: 0x1b,
    PageUp: 0x1b, PageDown: 0x1b, Insert: 0x1b };

  function keyByte(event) {
    if ([...event.key].length === 1) return new TextEncoder().encode(event.key)[0];
    if (/^F\d+$/.test(event.key)) return 0x1b;
    return Object.prototype.hasOwnProperty.call(KEY_BYTES, event.key) ? KEY_BYTES[event.key] : null;
  }

  const element = (id) => document.getElementById(id);
  const chooser = element('chooser');
  const screen = element('screen');
  const input = element('line');
  const cursor = element('cursor');
  const status = element('status');
  const goOn = element('continue');
  const again = element('again');
  const other = element('other');
  const ask = element('ask');
  const encoder = new TextEncoder();
  // On a screen this narrow (a phone's), paragraphs reflow to its width.
  const narrow = window.matchMedia('(max-width: 40rem)');
  let terminal = null;

  // What the page did, in order, for the tests: the bytes the game wrote,
  // the lines typed, the keys pressed, the end of input.
  let record = [];
  const history = [];
  let historyIndex = 0;
  let draft = '';
  let answer = null;  // resolves the read the game waits on

  const player = {
    waiting: null,  // 'line' or 'key' while the game waits for one
    reads: 0,  // how many times the game has waited
    exitCode: null,  // once the game has ended
    steps: () => record.map(([kind, value]) => (kind === 'out' ? { out: toBase64(value) } : { [kind]: value })),
  };
  window.kadrunePlayer = player;

  function toBase64(bytes) {
    return btoa(Array.from(bytes, (b) => String.fromCharCode(b)).join(''));
  }

  function fromBase64(text) {
    const binary = atob(text.replace(/\s+/g, ''));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  function scrollDown() {
    screen.scrollTop = screen.scrollHeight;
  }

  function wait(kind, hint) {
    player.waiting = kind;
    KadruneGameButtons.waiting(kind);  // the game's buttons (game_buttons.js)
    player.reads += 1;
    input.hidden = kind !== 'line';
    cursor.hidden = kind !== 'key';
    goOn.hidden = kind !== 'key';
    status.textContent = hint;
    if (kind === 'line') input.focus({ preventScroll: true });
    else goOn.focus({ preventScroll: true });
    scrollDown();
    return new Promise((resolve) => {
      answer = (value) => {
        answer = null;
        player.waiting = null;
        KadruneGameButtons.waiting(null);
        input.hidden = true;
        cursor.hidden = true;
        goOn.hidden = true;
        resolve(value);
      };
    });
  }

  function submitLine(text) {
    record.push(['line', text]);
    terminal.echo(text);
    if (text !== '' && history[history.length - 1] !== text) history.push(text);
    historyIndex = history.length;
    draft = '';
    answer(encoder.encode(text));
  }

  // Ctrl-D on an empty line would end the game, as at a terminal: the page
  // asks first, and a second Ctrl-D or the bar's button says yes.
  function askToEnd() {
    ask.hidden = false;
    status.textContent = 'End the game? Press Ctrl-D again, or go on typing.';
  }

  function stopAsking() {
    if (ask.hidden) return;
    ask.hidden = true;
    if (player.waiting === 'line') status.textContent = 'Type a command and press Enter.';
  }

  function endOfInput() {
    stopAsking();
    record.push(['end', true]);
    answer(null);
  }

  function pressKey(byte) {
    record.push(['key', byte]);
    answer(byte);
  }

  function recall(step) {
    const index = historyIndex + step;
    if (index < 0 || index > history.length) return;
    if (historyIndex === history.length) draft = input.value;
    historyIndex = index;
    input.value = index === history.length ? draft : history[index];
    input.setSelectionRange(input.value.length, input.value.length);
  }

  // A key that the line takes goes no further: the game may wait for a key
  // by the time the event would reach the document.
  input.addEventListener('keydown', (event) => {
    if (player.waiting !== 'line' || event.isComposing) return;
    const ctrlD = event.ctrlKey && (event.key === 'd' || event.key === 'D');
    if (!ctrlD && !['Control', 'Shift', 'Alt', 'Meta'].includes(event.key)) stopAsking();
    if (event.key === 'Enter') {
      event.preventDefault();
      const text = input.value;
      input.value = '';
      submitLine(text);
    } else if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
      event.preventDefault();
      recall(event.key === 'ArrowUp' ? -1 : 1);
    } else if (ctrlD && input.value === '') {
      event.preventDefault();
      if (ask.hidden) askToEnd(); else endOfInput();
    } else {
      return;
    }
    event.stopPropagation();
  });

  document.addEventListener('keydown', (event) => {
    if (event.isComposing || event.ctrlKey || event.metaKey || event.altKey) return;
    // A key typed while the focus is elsewhere goes to the line.
    if (player.waiting === 'line' && event.target !== input && [...event.key].length === 1 &&
        !(event.target instanceof HTMLInputElement)) {
      event.preventDefault();
      input.focus({ preventScroll: true });
      input.setRangeText(event.key, input.selectionStart, input.selectionEnd, 'end');
      return;
    }
    // With Ctrl, Alt or Meta a key is the browser's (Ctrl-C copies).
    if (player.waiting !== 'key') return;
    const byte = keyByte(event);
    if (byte === null) return;
    event.preventDefault();
    pressKey(byte);
  });
  // The Go on button has the focus at a pause; a key there is taken above,
  // and only a click or a tap presses the button itself.
  goOn.addEventListener('keyup', (event) => event.preventDefault());

  // A phone's keyboard may give no key names; a tap on the screen or on the
  // bar's button goes on too.
  goOn.addEventListener('click', (event) => {
    if (player.waiting === 'key' && event.detail !== 0) pressKey(0x0a);
  });
  screen.addEventListener('click', () => {
    if (player.waiting === 'key') pressKey(0x0a);
    else if (player.waiting === 'line' && String(window.getSelection()) === '') input.focus();
  });
  element('end-game').addEventListener('click', () => { if (player.waiting === 'line') endOfInput(); });
  element('keep-playing').addEventListener('click', () => {
    stopAsking();
    input.focus();
  });
  other.addEventListener('click', () => { window.location.href = window.location.pathname; });
  narrow.addEventListener('change', () => { if (terminal) terminal.setReflow(narrow.matches); });

  // The browser's storage for one world, by its identity: the saved games
  // under 'kadrune-saves:', and any other record (the game in progress under 'kadrune-autosave:')
  // of the world under its own kind, each followed by the world's name and
  // digest. The saved games of the worlds this page was built with were
  // kept under the world's folder name alone by earlier pages; where the
  // world has no record of its own yet, that one is read.
  function storageName(kind, identity) {
    return 'kadrune-' + kind + ':' + encodeURIComponent(identity.name) + ':' + identity.digest;
  }

  function storageFor(world, identity) {
    const name = storageName('saves', identity);
    const earlier = world.fromPage ? 'kadrune-saves:' + world.folder : null;
    const sameName = 'kadrune-saves:' + encodeURIComponent(identity.name) + ':';
    return {
      load() {
        const text = window.localStorage.getItem(name);
        return text === null && earlier !== null ? window.localStorage.getItem(earlier) : text;
      },
      store: (text) => window.localStorage.setItem(name, text),
      otherVersions() {
        const texts = [];
        for (let i = 0; i < window.localStorage.length; ++i) {
          const key = window.localStorage.key(i);
          if (key !== name && key.startsWith(sameName)) texts.push(window.localStorage.getItem(key));
        }
        return texts;
      },
    };
  }

  // The game in progress (autosave.js), under a kind of its own.
  function autosaveKey(identity) {
    return storageName('autosave', identity);
  }

  function autosaveFor(identity) {
    const name = autosaveKey(identity);
    return {
      load: () => window.localStorage.getItem(name),
      store: (text) => window.localStorage.setItem(name, text),
      remove: () => window.localStorage.removeItem(name),
    };
  }

  function notice(text) {
    const notices = element('notices');
    const note = document.createElement('p');
    note.textContent = text;
    notices.append(note);
    notices.hidden = false;
  }

  // The game of a world, started afresh on a clean screen. The world may
  // still be on its way (a promise): the module is made meanwhile, and the
  // game starts once the world is there.
  function play(coming) {
    let world = coming;
    Promise.resolve(coming).then((read) => { world = read; }, () => {});
    KadruneGameButtons.stopped();
    chooser.hidden = true;
    screen.hidden = false;
    element('failure').hidden = true;
    element('notices').replaceChildren();
    element('notices').hidden = true;
    again.hidden = true;
    other.hidden = true;
    element('lines').replaceChildren();
    element('current').replaceChildren();
    terminal = new KadruneTerminal(element('lines'), element('current'), screen);
    terminal.setReflow(narrow.matches);
    record = [];
    player.exitCode = null;
    status.textContent = 'Loading the game...';
    const notes = [];
    const kadrunePage = {
      write(bytes) {
        record.push(['out', bytes]);
        terminal.write(bytes);
      },
      warn(bytes) {
        const text = new TextDecoder().decode(bytes);
        notes.push(text);
        console.warn(text.replace(/\n$/, ''));
      },
      readLine: () => wait('line', 'Type a command and press Enter.'),
      readKey: () => wait('key', 'Press a key, or tap, to go on.'),
      openStorage: (identity) => storageFor(world, identity),
      openAutosave: autosaveFor,
      // The game's buttons (game_buttons.js): Undo and Restart type at the
      // prompt; New game leaves the game kept and starts afresh.
      gameStarted(resumed, passedOver) {
        if (resumed) notice('The game goes on where you left it. New game starts it afresh.');
        if (passedOver) notice('The game kept in this browser could not be resumed, and a new game starts.');
        KadruneGameButtons.started({
          typeLine: (text) => { if (player.waiting === 'line' && answer) submitLine(text); },
          newGame() {
            // The game left behind waits for an answer that never comes.
            answer = null;
            player.waiting = null;
            try {
              autosaveFor(player.identity).remove();
            } catch (error) {
              // what cannot be taken away is replaced at the next prompt
            }
            play(world);
          },
        }, resumed);
      },
      worldOpened(identity) {
        player.identity = identity;
        document.title = identity.name;
      },
      notice,
      gameOver(code) {
        player.exitCode = code;
        KadruneGameButtons.stopped();
        status.textContent = code === 0 ? 'The game has ended.' : 'The game could not go on.';
        if (code !== 0) {
          // Why it could not: what kadrune says on the console.
          const failure = element('failure');
          failure.textContent = notes.join('');
          failure.hidden = false;
        }
        again.hidden = false;
        other.hidden = false;
        scrollDown();
      },
    };
    again.onclick = () => play(world);
    createKadrune({
      kadruneModuleCode: window.kadruneModuleCode,  // compiled from the page's first script
      kadrunePage,
      kadruneWorld: coming,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
    }).then((module) => {
      // The saved files in the game's folder and in the storage, by name, as
      // base64, for the tests.
      player.savedFiles = () => {
        const files = {};
        for (const name of module.FS.readdir('/saves')) {
          if (name !== '.' && name !== '..') files[name] = toBase64(module.FS.readFile('/saves/' + name));
        }
        return files;
      };
      player.storedFiles = () => JSON.parse(storageFor(world, player.identity).load() || '{"files": {}}').files;
    }).catch((error) => {
      status.textContent = 'The game could not be started: ' + error;
    });
  }

  // The chooser: the worlds this page was built with, the pickers, and what
  // went wrong with the last world asked for.
  function choose(problem) {
    screen.hidden = true;
    chooser.hidden = false;
    status.textContent = 'Choose a game.';
    const shown = element('problem');
    shown.textContent = problem || '';
    shown.hidden = !problem;
    document.title = 'Kadrune';
  }

  // A world from outside the page: a world the page's own module is made
  // for as it is read (see play), or, picked or dropped, one that is read
  // first. One that cannot be read is told on the chooser.
  async function open(load, { early = false } = {}) {
    status.textContent = 'Opening the world...';
    const coming = load();
    if (early) play(coming);
    let world;
    try {
      world = await coming;
    } catch (error) {
      choose(error instanceof KadruneWorlds.WorldProblem ? error.message : 'The world could not be opened: ' + error);
      return;
    }
    if (!early) play(world);
  }

  const offered = element('kadrune-worlds') ? JSON.parse(element('kadrune-worlds').textContent) : [];
  for (const world of offered) {
    const item = document.createElement('li');
    const link = document.createElement('a');
    link.href = '?world=' + encodeURIComponent(world.archive);
    link.textContent = world.title;
    item.append(link);
    element('worlds').append(item);
  }
  element('offered').hidden = offered.length === 0;
  const fromPage = (address) => offered.some((world) => world.archive === address);

  for (const picker of [element('pick-archive'), element('pick-folder')]) {
    picker.addEventListener('change', () => {
      if (picker.files.length > 0) open(() => KadruneWorlds.fromFiles(picker.files, null));
      picker.value = '';
    });
  }
  document.addEventListener('dragover', (event) => {
    if (chooser.hidden) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  });
  document.addEventListener('drop', (event) => {
    if (chooser.hidden) return;
    event.preventDefault();
    open(() => KadruneWorlds.fromDropped(event.dataTransfer));
  });

  const embedded = element('kadrune-world');
  const address = new URLSearchParams(window.location.search).get('world') || document.documentElement.dataset.world;
  if (embedded) {
    // Read once the module is under way, which its WebAssembly then compiles meanwhile.
    open(async () => {
      await null;
      return KadruneWorlds.fromArchive(fromBase64(embedded.textContent), embedded.dataset.name);
    }, { early: true });
  } else if (address) {
    open(async () => Object.assign(await KadruneWorlds.fetchArchive(address), { fromPage: fromPage(address) }),
         { early: true });
  } else {
    choose(null);
  }
})();
