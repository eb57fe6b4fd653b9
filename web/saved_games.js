// Saved games in the page's persistent storage. While the game runs they are
// files of /saves, the engine's current folder in the in-memory file system.
// The storage holds one record of every saved file: it is read into /saves
// before the game starts, and after every save the files that save wrote are
// put into it in one write of the whole record, so that a save is kept whole
// or not at all. The storage itself is the page's: Module.kadrunePage.storage
// with load() (the record's text, or null when there is none) and
// store(text) (throws when the text is not kept).
Module.kadruneSavedGames = {
  folder: '/saves',
  // The files the storage holds, as far as this page knows: as loaded, or
  // as last kept.
  kept: {},

  // The files of the stored record by their paths below /saves, each as the
  // base64 of its bytes.
  storedFiles() {
    const text = Module.kadrunePage.storage.load();
    if (text === null || text === undefined) return {};
    const record = JSON.parse(text);
    if (!record || typeof record.files !== 'object' || record.files === null) {
      throw new Error('the stored saved games are not a record of files');
    }
    return record.files;
  },

  // Fills /saves from the storage. A record that cannot be read is left as
  // it is, and the next save says why it cannot be kept.
  load() {
    FS.mkdirTree(this.folder);
    try {
      const files = this.storedFiles();
      for (const path of Object.keys(files)) this.put(path, files[path]);
      this.kept = files;
    } catch (error) {
      Module.kadrunePage.warn(new TextEncoder().encode(
        'kadrune: the saved games in the browser cannot be read (' + describe(error) + ')\n'));
    }
  },

  // Keeps the files of a save that has just been written (names as the
  // engine gave them, relative to its current folder), together with what
  // the storage holds now, which another page of the same world may have
  // changed. Null when they are kept; else the reason, and the files are
  // put back in /saves as the storage holds them.
  keep(names) {
    const paths = names.map((name) => this.pathOf(name));
    let stored = null;
    let reason = null;
    try {
      stored = this.storedFiles();
      const files = Object.assign({}, stored);
      for (const path of paths) files[path] = toBase64(FS.readFile(this.folder + '/' + path));
      Module.kadrunePage.storage.store(JSON.stringify({ files }));
      this.kept = files;
      return null;
    } catch (error) {
      reason = describe(error);
    }
    const earlier = stored || this.kept;
    for (const path of paths) {
      if (Object.prototype.hasOwnProperty.call(earlier, path)) this.put(path, earlier[path]);
      else FS.unlink(this.folder + '/' + path);
    }
    return reason;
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

Module.preRun = [].concat(Module.preRun || [], [() => Module.kadruneSavedGames.load()]);
