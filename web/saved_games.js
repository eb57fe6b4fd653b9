// Saved games in the page's persistent storage. While the game runs they are
// files of /saves, the engine's current folder in the in-memory file system.
// The storage holds one record of every saved file for each world: it is
// read into /saves before the game starts, and after every save the files
// that save wrote are put into it in one write of the whole record, so that
// a save is kept whole or not at all. A damaged part of the record blocks
// nothing: it is named on the console and passed over, and a save of its
// name replaces it.
//
// A world is known by its identity: its title (or its folder's name) and a
// digest of its data files, so that two worlds of one name keep their saves
// apart. The storage of a world is the page's: Module.kadrunePage.openStorage
// (identity) gives one with load() (the record's text, or null when there is
// none), store(text) (throws when the text is not kept) and otherVersions()
// (the records' texts of other digests under the same name). A page without
// openStorage (the tests' scripted page) gives one storage as
// Module.kadrunePage.storage.
Module.kadruneSavedGames = {
  folder: '/saves',
  // The files the storage holds, as far as this page knows: as loaded, or
  // as last kept.
  kept: {},

  // The stored record, read without trusting it: its files by their paths
  // below /saves, each as the base64 of its bytes (good), the entries as
  // stored, damaged ones included (all), and the console's note on each
  // damaged part (damaged). A record that is not one at all is damaged as a
  // whole and holds nothing; a file whose bytes are not base64 text, or
  // whose name is not a plain path below /saves, is passed over.
  readStored(text = this.storage.load()) {
    const stored = { good: {}, all: {}, damaged: [] };
    if (text === null || text === undefined) return stored;
    let record;
    try {
      record = JSON.parse(text);
    } catch (error) {
      stored.damaged.push(wholeRecordDamaged(describe(error)));
      return stored;
    }
    if (!record || typeof record.files !== 'object' || record.files === null ||
        Array.isArray(record.files)) {
      stored.damaged.push(wholeRecordDamaged('it is not a record of files'));
      return stored;
    }
    stored.all = record.files;
    // A damaged member damages its whole saved game: the engine takes the
    // other four for files in the way of a save, not for a saved game.
    const damagedGames = new Map();
    for (const path of Object.keys(record.files)) {
      const base64 = record.files[path];
      if (!this.isPlainPath(path)) {
        stored.damaged.push(fileDamaged(path, 'its name is not one in the game\'s folder', false));
      } else if (!isBase64(base64)) {
        const game = saveNameOf(path);
        if (game === null) stored.damaged.push(fileDamaged(path, 'its bytes are not base64 text', true));
        else if (!damagedGames.has(game)) damagedGames.set(game, path);
      } else {
        stored.good[path] = base64;
      }
    }
    for (const [game, path] of damagedGames) {
      stored.damaged.push(gameDamaged(game, path, 'its bytes are not base64 text'));
      for (const member of Object.keys(stored.good)) {
        if (saveNameOf(member) === game) delete stored.good[member];
      }
    }
    return stored;
  },

  // The world in /world is the one the game plays: its identity is worked
  // out, its storage opened and /saves filled from it.
  async openWorld(title) {
    const identity = { name: title || Module.kadruneWorld.folder, digest: await worldDigest() };
    const page = Module.kadrunePage;
    this.storage = page.openStorage ? page.openStorage(identity) : page.storage;
    // The game in progress is kept for the same world (autosave.js).
    if (Module.kadruneAutosave) Module.kadruneAutosave.open(identity);
    if (page.worldOpened) page.worldOpened(Object.assign({ title }, identity));
    this.load();
    // Only a world with a title has versions: two worlds known by their
    // folder's name alone (two folders called world) share nothing.
    if (title) this.offerOtherVersions(identity);
  },

  // The saved games made with another version of this world (the same name,
  // other data files: an author's corrected version) are put into /saves
  // beside this version's own, where no saved game of this version has their
  // name, and the page warns of each; they stay in their own record, and a
  // save under this version keeps them in this one.
  offerOtherVersions(identity) {
    if (!this.storage.otherVersions) return;
    const own = new Set(Object.keys(this.kept).map(saveNameOf));
    const offered = new Set();
    for (const text of this.storage.otherVersions()) {
      let stored;
      try {
        stored = this.readStored(text);
      } catch (error) {
        continue;
      }
      for (const path of Object.keys(stored.good)) {
        const game = saveNameOf(path);
        if (game === null || own.has(game) || FS.analyzePath(this.folder + '/' + path).exists) continue;
        this.put(path, stored.good[path]);
        offered.add(game);
      }
    }
    for (const game of offered) {
      const note = 'The saved game ' + JSON.stringify(game) + ' was made with another version of ' +
                   identity.name + '. It can be restored, but the game may have changed since.';
      if (Module.kadrunePage.notice) Module.kadrunePage.notice(note);
      else Module.kadrunePage.warn(new TextEncoder().encode('kadrune: ' + note + '\n'));
    }
  },

  // Fills /saves from the storage. What is damaged is named on the console
  // and passed over: the other saved games can still be restored, and a
  // save of a damaged game's name replaces it.
  load() {
    let stored;
    try {
      stored = this.readStored();
    } catch (error) {
      stored = { good: {}, all: {}, damaged: [wholeRecordDamaged(describe(error))] };
    }
    for (const note of stored.damaged) Module.kadrunePage.warn(new TextEncoder().encode(note));
    for (const path of Object.keys(stored.good)) this.put(path, stored.good[path]);
    this.kept = stored.good;
  },

  // Keeps the files of a save that has just been written (names as the
  // engine gave them, relative to its current folder), together with what
  // the storage holds now, which another page of the same world may have
  // changed: every entry stays as it is stored, damaged ones too, except
  // those this save replaces, and a record that is damaged as a whole is
  // replaced by a record of this save's files. Null when they are kept; else the
  // reason, and the files are put back in /saves as the storage holds them.
  keep(names) {
    const paths = names.map((name) => this.pathOf(name));
    let stored = null;
    let reason = null;
    try {
      stored = this.readStored();
      const files = Object.assign({}, stored.all);
      for (const path of paths) files[path] = toBase64(FS.readFile(this.folder + '/' + path));
      this.storage.store(JSON.stringify({ files }));
      for (const path of paths) stored.good[path] = files[path];
      this.kept = stored.good;
      return null;
    } catch (error) {
      reason = describe(error);
    }
    const earlier = stored ? stored.good : this.kept;
    for (const path of paths) {
      if (Object.prototype.hasOwnProperty.call(earlier, path)) this.put(path, earlier[path]);
      else FS.unlink(this.folder + '/' + path);
    }
    return reason;
  },

  // A path as a save writes it below /saves: relative, with no empty, '.'
  // or '..' part.
  isPlainPath(path) {
    return typeof path === 'string' && path !== '' &&
           path.split('/').every((part) => part !== '' && part !== '.' && part !== '..');
  },

  // Whether the storage can keep files of these names: only those below
  // /saves, not a name the player gave as an absolute path or one that
  // climbs out.
  keepsAll(names) {
    return names.every((name) => this.pathOf(name) !== null);
  },

  // The path of a file below /saves; null for one elsewhere.
  pathOf(name) {
    const full = PATH.normalize(name.startsWith('/') ? name : FS.cwd() + '/' + name);
    const prefix = this.folder + '/';
    return full.startsWith(prefix) ? full.slice(prefix.length) : null;
  },

  put(path, base64) {
    const full = this.folder + '/' + path;
    FS.mkdirTree(PATH.dirname(full));
    FS.writeFile(full, fromBase64(base64));
  },
};

// A refusal of the browser's storage is known by its name
// (QuotaExceededError, SecurityError); any other error by its message.
function describe(error) {
  if (typeof DOMException !== 'undefined' && error instanceof DOMException) return error.name;
  return (error && error.message) || String(error) || 'unknown error';
}

function wholeRecordDamaged(reason) {
  return 'kadrune: the saved games in the browser\'s storage cannot be read (' + reason +
         ') and are passed over; the next save replaces them\n';
}

// The name as JSON writes it, so that no byte of it reaches the console raw.
function fileDamaged(path, reason, replaceable) {
  return 'kadrune: the saved file ' + JSON.stringify(path) + ' in the browser\'s storage is ' +
         'damaged (' + reason + ') and is passed over' +
         (replaceable ? '; a save of that name replaces it\n' : '\n');
}

function gameDamaged(game, path, reason) {
  return 'kadrune: the saved game ' + JSON.stringify(game) + ' in the browser\'s storage is ' +
         'damaged (' + JSON.stringify(path) + ': ' + reason + ') and is passed over; a save of ' +
         'that name replaces it\n';
}

// The name of the saved game that a file of this path is a member of (the
// path without its .USR, .ITM, .TCH, .PZL or .DAT); null for another file.
function saveNameOf(path) {
  const found = /^(.*)\.(USR|ITM|TCH|PZL|DAT)$/.exec(path);
  return found ? found[1] : null;
}

// Whether a stored entry is base64 text as toBase64 writes it.
function isBase64(text) {
  return typeof text === 'string' && text.length % 4 === 0 &&
         /^[A-Za-z0-9+/]*={0,2}$/.test(text);
}

function toBase64(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary);
}

function fromBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// The digest of the world's data files, as the engine reads them: the
// SHA-256 of every file of /world but world.txt, in name order, each as its
// name, a line feed, its size, a line feed and its bytes. Where the browser
// has no Web Crypto (a page served over plain http from another machine) it
// is a 32-bit FNV-1a of the same bytes, marked as such.
async function worldDigest() {
  const names = FS.readdir('/world').filter((name) => name !== '.' && name !== '..' &&
                                                      name.toLowerCase() !== 'world.txt').sort();
  const parts = [];
  for (const name of names) {
    const bytes = FS.readFile('/world/' + name);
    parts.push(new TextEncoder().encode(name + '\n' + bytes.length + '\n'), bytes);
  }
  const whole = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    whole.set(part, at);
    at += part.length;
  }
  const subtle = globalThis.crypto && globalThis.crypto.subtle;
  if (subtle) {
    const digest = new Uint8Array(await subtle.digest('SHA-256', whole));
    return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
  }
  let hash = 0x811c9dc5;
  for (const byte of whole) hash = Math.imul(hash ^ byte, 0x01000193) >>> 0;
  return 'fnv1a-' + hash.toString(16).padStart(8, '0');
}

Module.preRun = [].concat(Module.preRun || [], [() => FS.mkdirTree(Module.kadruneSavedGames.folder)]);
