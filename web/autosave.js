// The game in progress in the page's persistent storage. At every prompt
// the engine hands over its play image (kept_game.cpp), and it is stored as
// one record, {"image": BASE64}, in one write that replaces the last one
// whole: the record is always a whole image of some prompt, the last one
// the storage took. When the page is opened again the game goes on from
// it; a game that ends takes it away. A record that cannot be read is named
// on the console and passed over, and the next prompt replaces it.
//
// The storage is the page's, one for each world, opened by its identity
// (see saved_games.js): Module.kadrunePage.openAutosave(identity) gives one
// with load() (the record's text, or null), store(text) (throws when the
// text is not kept) and remove(). A page without openAutosave may give one
// as Module.kadrunePage.autosave; a page with neither keeps no game.
// The helpers describe, isBase64, toBase64 and fromBase64 are those of
// saved_games.js, which comes before this file in the module.
Module.kadruneAutosave = {
  storage: null,
  refusalTold: false,

  open(identity) {
    const page = Module.kadrunePage;
    this.storage = page.openAutosave ? page.openAutosave(identity) : (page.autosave || null);
  },

  // The image kept, as bytes; null when there is none, and no bytes when
  // the record cannot be read (told here, with why).
  load() {
    if (this.storage === null) return null;
    try {
      const text = this.storage.load();
      if (text === null || text === undefined) return null;
      const record = JSON.parse(text);
      if (!record || !isBase64(record.image) || record.image === '') {
        throw new Error('it is not a record of a game');
      }
      return fromBase64(record.image);
    } catch (error) {
      Module.kadrunePage.warn(new TextEncoder().encode(
        'kadrune: the game kept in the browser\'s storage cannot be read (' + describe(error) +
        ') and is passed over; a new game starts\n'));
      return new Uint8Array(0);
    }
  },

  // Whether the storage took the image. A refusal is told once: the game
  // goes on, and the record keeps the last prompt it took.
  keep(image) {
    if (this.storage === null) return false;
    try {
      this.storage.store(JSON.stringify({ image: toBase64(image) }));
      return true;
    } catch (error) {
      if (!this.refusalTold) {
        this.refusalTold = true;
        const note = 'The browser\'s storage would not keep the game in progress (' + describe(error) +
                     '). The game goes on, but if this page is closed it goes on from an earlier move, ' +
                     'or starts anew.';
        if (Module.kadrunePage.notice) Module.kadrunePage.notice(note);
        else Module.kadrunePage.warn(new TextEncoder().encode('kadrune: ' + note + '\n'));
      }
      return false;
    }
  },

  forget() {
    if (this.storage === null) return;
    try {
      this.storage.remove();
    } catch (error) {
      // A record that cannot be taken away is replaced by the next game.
    }
  },
};
