// The page of the browser player. It shows what the game writes as a
// terminal would show it and gives the game the lines and keys the player
// types: it is the page's half of the game's console (web_console.cpp), and
// gives the saved games a place in the browser's storage.
'use strict';

(function () {
  const NAMED_COLOURS = 16;

  // Text the game writes, shown as a terminal shows it: a line feed ends a
  // line, a backspace moves back one column so that what follows writes over
  // it, a carriage return goes back to the start of the line, a tab to the
  // next multiple of eight. Colour strings (ANSI escape sequences) become
  // styles; any other escape sequence is left out.
  class Terminal {
    constructor(lines, current, screen) {
      this.lines = lines;
      this.current = current;
      this.screen = screen;
      this.decoder = new TextDecoder('utf-8');
      this.cells = [];
      this.column = 0;
      this.escape = null;  // null, 'esc' after ESC, or the parameters of ESC [
      this.attributes = {};
      this.style = '';
    }

    write(bytes) {
      for (const character of this.decoder.decode(bytes, { stream: true })) this.take(character);
      this.showCurrent();
    }

    // What the player typed, where a terminal's echo puts it.
    echo(text) {
      for (const character of text) this.put(character);
      this.endLine();
      this.showCurrent();
    }

    take(character) {
      const code = character.codePointAt(0);
      if (this.escape === 'esc') {
        this.escape = character === '[' ? '' : null;
        return;
      }
      if (this.escape !== null) {
        if (code >= 0x40 && code <= 0x7e) {
          if (character === 'm') this.selectGraphics(this.escape);
          this.escape = null;
        } else {
          this.escape += character;
        }
        return;
      }
      switch (code) {
        case 0x1b: this.escape = 'esc'; return;
        case 0x0a: this.endLine(); return;
        case 0x0d: this.column = 0; return;
        case 0x08: this.column = Math.max(0, this.column - 1); return;
        case 0x09: this.moveTo((Math.floor(this.column / 8) + 1) * 8); return;
        case 0x07: this.ring(); return;
        default:
          if (code >= 0x20 && code !== 0x7f && !(code >= 0x80 && code < 0xa0)) this.put(character);
      }
    }

    put(character) {
      this.moveTo(this.column);
      this.cells[this.column] = { character, style: this.style };
      this.column += 1;
    }

    moveTo(column) {
      while (this.cells.length < column) this.cells.push({ character: ' ', style: '' });
      this.column = column;
    }

    endLine() {
      this.lines.append(this.render(this.cells), '\n');
      this.cells = [];
      this.column = 0;
    }

    showCurrent() {
      this.current.replaceChildren(this.render(this.cells));
    }

    render(cells) {
      const fragment = document.createDocumentFragment();
      let start = 0;
      for (let i = 1; i <= cells.length; ++i) {
        if (i < cells.length && cells[i].style === cells[start].style) continue;
        const text = cells.slice(start, i).map((cell) => cell.character).join('');
        if (cells[start].style === '') {
          fragment.append(text);
        } else {
          const span = document.createElement('span');
          span.style.cssText = cells[start].style;
          span.textContent = text;
          fragment.append(span);
        }
        start = i;
      }
      return fragment;
    }

    ring() {
      this.screen.classList.remove('bell');
      void this.screen.offsetWidth;
      this.screen.classList.add('bell');
    }

    // ESC [ ... m: bold, dim, italic, underline, reverse and the colours:
    // 8 and 8 bright ones, 256 by number, or red, green and blue.
    selectGraphics(parameters) {
      const numbers = parameters === '' ? [0] : parameters.split(/[;:]/).map((p) => Number(p) || 0);
      let a = this.attributes;
      for (let i = 0; i < numbers.length; ++i) {
        const n = numbers[i];
        if (n === 0) a = this.attributes = {};
        else if (n === 1) a.bold = true;
        else if (n === 2) a.dim = true;
        else if (n === 3) a.italic = true;
        else if (n === 4) a.underline = true;
        else if (n === 7) a.reverse = true;
        else if (n === 22) a.bold = a.dim = false;
        else if (n === 23) a.italic = false;
        else if (n === 24) a.underline = false;
        else if (n === 27) a.reverse = false;
        else if (n >= 30 && n <= 37) a.foreground = palette(n - 30);
        else if (n >= 90 && n <= 97) a.foreground = palette(n - 90 + 8);
        else if (n >= 40 && n <= 47) a.background = palette(n - 40);
        else if (n >= 100 && n <= 107) a.background = palette(n - 100 + 8);
        else if (n === 39) a.foreground = null;
        else if (n === 49) a.background = null;
        else if (n === 38 || n === 48) {
          let colour = null;
          if (numbers[i + 1] === 5) {
            colour = palette(numbers[i + 2] || 0);
            i += 2;
          } else if (numbers[i + 1] === 2) {
            colour = 'rgb(' + numbers.slice(i + 2, i + 5).map((c) => c || 0).join(',') + ')';
            i += 4;
          }
          if (n === 38) a.foreground = colour; else a.background = colour;
        }
      }
      this.style = cssOf(this.attributes);
    }
  }

  function palette(n) {
    if (n < NAMED_COLOURS) return 'var(--c' + n + ')';
    if (n < 232) {
      const steps = [0, 95, 135, 175, 215, 255];
      const i = n - 16;
      return 'rgb(' + [Math.floor(i / 36), Math.floor(i / 6) % 6, i % 6].map((c) => steps[c]).join(',') + ')';
    }
    const grey = 8 + (n - 232) * 10;
    return 'rgb(' + grey + ',' + grey + ',' + grey + ')';
  }

  function cssOf(a) {
    let foreground = a.foreground || null;
    let background = a.background || null;
    if (a.reverse) [foreground, background] = [background || 'var(--bg)', foreground || 'var(--fg)'];
    const css = [];
    if (foreground) css.push('color:' + foreground);
    if (background) css.push('background:' + background);
    if (a.bold) css.push('font-weight:bold');
    if (a.dim) css.push('opacity:0.7');
    if (a.italic) css.push('font-style:italic');
    if (a.underline) css.push('text-decoration:underline');
    return css.join(';');
  }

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
  const screen = element('screen');
  const input = element('line');
  const cursor = element('cursor');
  const status = element('status');
  const goOn = element('continue');
  const again = element('again');
  const terminal = new Terminal(element('lines'), element('current'), screen);
  const encoder = new TextEncoder();

  // What the page did, in order, for the tests: the bytes the game wrote,
  // the lines typed, the keys pressed, the end of input.
  const record = [];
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

  function toBase64(bytes) {
    return btoa(Array.from(bytes, (b) => String.fromCharCode(b)).join(''));
  }
  window.kadrunePlayer = player;

  function scrollDown() {
    screen.scrollTop = screen.scrollHeight;
  }

  function wait(kind, hint) {
    player.waiting = kind;
    player.reads += 1;
    input.hidden = kind !== 'line';
    cursor.hidden = kind !== 'key';
    goOn.hidden = kind !== 'key';
    status.textContent = hint;
    if (kind === 'line') input.focus({ preventScroll: true });
    scrollDown();
    return new Promise((resolve) => {
      answer = (value) => {
        answer = null;
        player.waiting = null;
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

  function endOfInput() {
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
    if (event.key === 'Enter') {
      event.preventDefault();
      const text = input.value;
      input.value = '';
      submitLine(text);
    } else if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
      event.preventDefault();
      recall(event.key === 'ArrowUp' ? -1 : 1);
    } else if (event.ctrlKey && (event.key === 'd' || event.key === 'D') && input.value === '') {
      // Ctrl-D on an empty line ends the input, as on a terminal.
      event.preventDefault();
      endOfInput();
    } else {
      return;
    }
    event.stopPropagation();
  });

  document.addEventListener('keydown', (event) => {
    // With Ctrl, Alt or Meta a key is the browser's (Ctrl-C copies).
    if (player.waiting !== 'key' || event.isComposing || event.ctrlKey || event.metaKey || event.altKey) return;
    const byte = keyByte(event);
    if (byte === null) return;
    event.preventDefault();
    pressKey(byte);
  });

  // A phone's keyboard may give no key names; a tap on the screen or on the
  // bar's button goes on too.
  goOn.addEventListener('click', () => { if (player.waiting === 'key') pressKey(0x0a); });
  screen.addEventListener('click', () => {
    if (player.waiting === 'key') pressKey(0x0a);
    else if (player.waiting === 'line' && String(window.getSelection()) === '') input.focus();
  });
  again.addEventListener('click', () => window.location.reload());

  // The saved games of this world, kept in the browser under one name.
  const storageName = 'kadrune-saves:' + document.body.dataset.world;
  const storage = {
    load: () => window.localStorage.getItem(storageName),
    store: (text) => window.localStorage.setItem(storageName, text),
  };

  const kadrunePage = {
    write(bytes) {
      record.push(['out', bytes]);
      terminal.write(bytes);
    },
    warn(bytes) {
      console.warn(new TextDecoder().decode(bytes).replace(/\n$/, ''));
    },
    readLine: () => wait('line', 'Type a command and press Enter.'),
    readKey: () => wait('key', 'Press a key, or tap, to go on.'),
    storage,
    gameOver(code) {
      player.exitCode = code;
      status.textContent = code === 0 ? 'The game has ended.' : 'The game could not go on.';
      again.hidden = false;
      scrollDown();
    },
  };

  createKadrune({
    kadrunePage,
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
    player.storedFiles = () => JSON.parse(storage.load() || '{"files": {}}').files;
  }).catch((error) => {
    status.textContent = 'The game could not be started: ' + error;
  });
})();
