// What the game writes, shown on the page as a terminal shows it, with the
// lines of its paragraphs joined again on a narrow screen.
'use strict';

window.KadruneTerminal = (function () {
  const NAMED_COLOURS = 16;

  // Text the game writes, shown as a terminal shows it: a line feed ends a
  // line, a backspace moves back one column so that what follows writes over
  // it, a carriage return goes back to the start of the line, a tab to the
  // next multiple of eight. Colour strings (ANSI escape sequences) become
  // styles; any other escape sequence is left out.
  class Terminal {
    constructor(lines, current, screen) {
      this.lines = lines;
      // Reflow: the line breaks inside a paragraph, shown as spaces on a
      // narrow screen; the block of laid-out lines being written; the last
      // line shown and the line break after it.
      this.reflow = false;
      this.softBreaks = [];
      this.laidOutBlock = null;
      this.previous = null;
      this.lastBreak = null;
      this.typed = false;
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
    // The line it ends is the player's, joined to no paragraph.
    echo(text) {
      for (const character of text) this.put(character);
      this.typed = true;
      this.endLine();
      this.typed = false;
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
      const text = this.cells.map((cell) => cell.character).join('');
      if (isLaidOut(text)) {
        if (this.laidOutBlock === null || this.lines.lastChild !== this.laidOutBlock) {
          this.laidOutBlock = document.createElement('span');
          this.laidOutBlock.className = 'laid-out';
          this.lines.append(this.laidOutBlock);
        }
        this.laidOutBlock.append(this.render(this.cells), '\n');
        this.lastBreak = null;
      } else {
        this.laidOutBlock = null;
        if (this.lastBreak !== null && !this.typed && continuesParagraph(this.previous, text)) {
          this.softBreaks.push(this.lastBreak);
          if (this.reflow) this.lastBreak.data = ' ';
        }
        this.lastBreak = document.createTextNode('\n');
        this.lines.append(this.render(this.cells), this.lastBreak);
        if (this.typed) this.lastBreak = null;
      }
      this.previous = text;
      this.cells = [];
      this.column = 0;
    }

    // On a narrow screen the lines of a paragraph are joined and wrap at
    // the screen's width; elsewhere every line stays as the game wrote it.
    setReflow(on) {
      this.reflow = on;
      for (const lineBreak of this.softBreaks) lineBreak.data = on ? ' ' : '\n';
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

  // The game writes its prose in lines of at most 80 columns, and lays out
  // tables, letters and headers with spaces. A line is laid out when it
  // begins with a space, holds a run of two spaces between words, or draws a
  // rule (three or more of - = _ * ~ #); a laid-out line keeps its shape.
  function isLaidOut(text) {
    return /^\s/.test(text) || /\S {2,}\S/.test(text) || /([-=_*~#])\1\1/.test(text);
  }

  // A line goes on the paragraph of the line before it when both are prose
  // and not blank, and the line before was full: the first word of this one
  // would have taken it past the width that prose is written to.
  const PROSE_WIDTH = 64;
  function continuesParagraph(previous, text) {
    if (previous === null || previous.trim() === '' || text.trim() === '' || isLaidOut(previous)) return false;
    const firstWord = text.split(' ')[0];
    return previous.trimEnd().length + 1 + firstWord.length > PROSE_WIDTH;
  }

  return Terminal;
})();
