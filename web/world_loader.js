// The worlds the page can open: a world archive (a .zip of a world folder's
// data files) fetched from an address or picked from the player's disk, or
// a folder of data files, plain or scrambled, picked or dropped. What comes
// out is the world's folder name and its files, each a plain name and its
// bytes, for the module (see world_files.js); the files are only read, and
// what cannot be a world is a WorldProblem whose message the page shows.
// Archives are read with fflate.
'use strict';

window.KadruneWorlds = (function () {
  const MEBIBYTE = 1024 * 1024;
  // Bounds on what a world may be: far beyond any world written by hand,
  // well within what a browser can hold.
  const MAX_ARCHIVE_BYTES = 64 * MEBIBYTE;
  const MAX_FILE_BYTES = 16 * MEBIBYTE;
  const MAX_WORLD_BYTES = 64 * MEBIBYTE;
  const MAX_FILES = 256;
  const MAX_NAME_BYTES = 100;

  class WorldProblem extends Error {}

  // A file name the world folder can hold: one plain name, not hidden.
  function isWorldFileName(name) {
    return name !== '' && !name.startsWith('.') && !/[\/\\\0]/.test(name) &&
           new TextEncoder().encode(name).length <= MAX_NAME_BYTES;
  }

  // world.txt in any case is the world's description, read as world.txt.
  function fileNamed(name, bytes) {
    return { name: name.toLowerCase() === 'world.txt' ? 'world.txt' : name, bytes };
  }

  function checkWorld(what, folder, files) {
    if (files.length === 0) throw new WorldProblem(`${what} holds no files of a world.`);
    if (files.length > MAX_FILES) {
      throw new WorldProblem(`${what} holds ${files.length} files; a world has at most ${MAX_FILES}.`);
    }
    const total = files.reduce((sum, file) => sum + file.bytes.length, 0);
    if (total > MAX_WORLD_BYTES) throw new WorldProblem(`${what} is larger than a world can be (64 MB).`);
    return { folder, files };
  }

  function tooLarge(what, name) {
    return new WorldProblem(`${what} is not a world: ${JSON.stringify(name)} in it is larger than ` +
                            'a world\'s file can be (16 MB).');
  }

  // The archive's files: those of its top folder, or of the one folder that
  // holds everything; folders within, hidden files and the folders that
  // some systems add (__MACOSX) are passed over.
  function fromArchive(bytes, archiveName) {
    const what = `The world archive ${JSON.stringify(archiveName)}`;
    if (bytes.length > MAX_ARCHIVE_BYTES) throw new WorldProblem(`${what} is larger than a world can be (64 MB).`);
    let entries;
    // What the files taken will need, by the sizes the archive declares,
    // which bound what is unpacked: checked before any is unpacked.
    let count = 0;
    let total = 0;
    try {
      entries = fflate.unzipSync(bytes, {
        filter(entry) {
          if (entry.name.endsWith('/')) return false;
          const parts = entry.name.split('/');
          if (parts.length > 2 || parts[0] === '__MACOSX' || !parts.every(isWorldFileName)) return false;
          if (entry.originalSize > MAX_FILE_BYTES) throw tooLarge(what, entry.name);
          count += 1;
          total += entry.originalSize;
          if (count > MAX_FILES) throw new WorldProblem(`${what} holds more than ${MAX_FILES} files; a world has at most ${MAX_FILES}.`);
          if (total > MAX_WORLD_BYTES) throw new WorldProblem(`${what} is larger than a world can be (64 MB).`);
          return true;
        },
      });
    } catch (error) {
      if (error instanceof WorldProblem) throw error;
      throw new WorldProblem(`${what} cannot be read as a .zip archive (${error.message || error}).`);
    }
    const names = Object.keys(entries);
    const atTop = names.filter((name) => !name.includes('/'));
    const folders = new Set(names.filter((name) => name.includes('/')).map((name) => name.split('/')[0]));
    let folder = archiveName.replace(/^.*[\/\\]/, '').replace(/\.zip$/i, '') || 'world';
    let chosen = atTop;
    if (atTop.length === 0 && folders.size === 1) {
      folder = [...folders][0];
      chosen = names;
    } else if (atTop.length === 0 && folders.size > 1) {
      throw new WorldProblem(`${what} holds several folders (${[...folders].sort().join(', ')}); ` +
                             'a world archive holds one world\'s files.');
    }
    return checkWorld(what, folder, chosen.map((name) => fileNamed(name.replace(/^.*\//, ''), entries[name])));
  }

  // Files picked or dropped: one archive, or the files of one folder (as a
  // folder picker gives them, with paths relative to the folder's parent).
  async function fromFiles(fileList, folderName) {
    const files = Array.from(fileList);
    if (files.length === 1 && /\.zip$/i.test(files[0].name)) {
      if (files[0].size > MAX_ARCHIVE_BYTES) {
        throw new WorldProblem(`The world archive ${JSON.stringify(files[0].name)} is larger than a world can be (64 MB).`);
      }
      return fromArchive(new Uint8Array(await files[0].arrayBuffer()), files[0].name);
    }
    const relative = (file) => file.webkitRelativePath || file.relativePath || file.name;
    const folder = folderName || (relative(files[0] || { name: '' }).split('/').slice(-2, -1)[0]) || 'world';
    const what = `The folder ${JSON.stringify(folder)}`;
    const chosen = files.filter((file) => {
      const parts = relative(file).split('/');
      return parts.length <= 2 && isWorldFileName(parts[parts.length - 1]);
    });
    if (chosen.length > MAX_FILES) {
      throw new WorldProblem(`${what} holds ${chosen.length} files; a world has at most ${MAX_FILES}.`);
    }
    const read = [];
    let total = 0;
    for (const file of chosen) {
      if (file.size > MAX_FILE_BYTES) throw tooLarge(what, file.name);
      total += file.size;
      if (total > MAX_WORLD_BYTES) throw new WorldProblem(`${what} is larger than a world can be (64 MB).`);
      read.push(fileNamed(file.name, new Uint8Array(await file.arrayBuffer())));
    }
    return checkWorld(what, folder, read);
  }

  // A dropped item: an archive, or a folder, whose files (not those of its
  // folders within) are read.
  async function fromDropped(dataTransfer) {
    const entries = Array.from(dataTransfer.items || [])
      .map((item) => (item.webkitGetAsEntry ? item.webkitGetAsEntry() : null))
      .filter((entry) => entry !== null);
    const folder = entries.length === 1 && entries[0].isDirectory ? entries[0] : null;
    if (folder === null) return fromFiles(dataTransfer.files, null);
    const reader = folder.createReader();
    const children = [];
    for (;;) {
      const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
      if (batch.length === 0) break;
      children.push(...batch);
      if (children.length > MAX_FILES) break;
    }
    const files = await Promise.all(children.filter((entry) => entry.isFile)
      .map((entry) => new Promise((resolve, reject) => entry.file(resolve, reject))));
    return fromFiles(files, folder.name);
  }

  // The bytes of a world archive at an address (relative to the page's own),
  // read to at most the size an archive may have.
  async function fetchArchive(address) {
    let url;
    try {
      url = new URL(address, window.location.href);
    } catch (error) {
      throw new WorldProblem(`${JSON.stringify(address)} is not an address of a world archive.`);
    }
    if (url.protocol !== 'http:' && url.protocol !== 'https:' && url.protocol !== window.location.protocol) {
      throw new WorldProblem(`${JSON.stringify(address)} is not an address of a world archive.`);
    }
    const name = decodeURIComponent(url.pathname.replace(/^.*\//, '')) || url.host;
    let response;
    try {
      // The page's first script may have asked for it already; that answer
      // is taken once.
      const early = window.kadruneEarlyWorld;
      window.kadruneEarlyWorld = null;
      response = await (early && early.href === url.href ? early.answer : fetch(url, { credentials: 'omit' }));
    } catch (error) {
      if (url.origin !== window.location.origin && window.location.protocol !== 'file:') {
        throw new WorldProblem(`The browser would not read the world at ${url.href}: the site ${url.origin} ` +
                               'does not let pages of other sites read it (CORS), or cannot be reached. ' +
                               'Its host must allow it, or the world be put beside this page.');
      }
      if (window.location.protocol === 'file:') {
        throw new WorldProblem(`The world at ${url.href} could not be read: a page opened from the disk ` +
                               'cannot read the files beside it. Serve its folder with a web server, or ' +
                               'publish the world with kadrune-publish --single-file.');
      }
      throw new WorldProblem(`The world at ${url.href} could not be fetched (${error.message || error}).`);
    }
    if (!response.ok) {
      throw new WorldProblem(`The world at ${url.href} could not be fetched: the server answered ` +
                             `${response.status} ${response.statusText}.`.replace(/ \.$/, '.'));
    }
    const chunks = [];
    let size = 0;
    const reader = response.body.getReader();
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      if (size > MAX_ARCHIVE_BYTES) {
        reader.cancel();
        throw new WorldProblem(`The world archive ${JSON.stringify(name)} is larger than a world can be (64 MB).`);
      }
      chunks.push(value);
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return fromArchive(bytes, name);
  }

  return { WorldProblem, fromArchive, fromFiles, fromDropped, fetchArchive };
})();
