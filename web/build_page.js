// Writes the browser player's folder: its world archives (each world folder,
// as kadrune-pack scrambled it, in a .zip made with fflate), the page that
// offers them, the page's template for kadrune-publish, and the style sheet
// and scripts the page names, fflate among them.
//
// The archives store their files as they are: the page then takes them out
// of the archive at once, where inflating them in JavaScript, not yet
// compiled when the page starts, took longer than the engine's whole
// start-up (a world is some tens of kilobytes either way). Each script
// begins with V8's hint that all its functions run as the page loads, so
// that the browser compiles them while it reads them, beside the page's
// other work, rather than one by one when each is first called.
//
//   node build_page.js SOURCE_FOLDER PLAYER_FOLDER WORLD_FOLDER...
'use strict';

const fs = require('fs');
const path = require('path');
const fflate = require('fflate');

// The same date in every archive, so that a build writes the same bytes.
const ARCHIVE_DATE = new Date('2000-01-01T00:00:00');
const COMPILE_HINT = '//# allFunctionsCalledOnLoad\n';

function escapeHtml(text) {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

// The world's title: world.txt's first line, as kadrune shows it.
function titleOf(folder) {
  let text = '';
  try {
    text = fs.readFileSync(path.join(folder, 'world.txt'), 'utf8');
  } catch (error) {
    return path.basename(folder);
  }
  const line = text.split('\n')[0].replace(/\r$/, '').replace(/[\x00-\x1f\x7f]/g, '?');
  return line || path.basename(folder);
}

function main() {
  const [source, player, ...worlds] = process.argv.slice(2);
  fs.mkdirSync(path.join(player, 'worlds'), { recursive: true });
  const offered = [];
  for (const world of worlds) {
    const files = {};
    for (const name of fs.readdirSync(world).sort()) {
      if (name.startsWith('.') || !fs.statSync(path.join(world, name)).isFile()) continue;
      files[name] = [fs.readFileSync(path.join(world, name)), { mtime: ARCHIVE_DATE }];
    }
    const archive = 'worlds/' + path.basename(world) + '.zip';
    fs.writeFileSync(path.join(player, archive), fflate.zipSync(files, { level: 0, mtime: ARCHIVE_DATE }));
    offered.push({ title: titleOf(world), archive });
  }

  const template = fs.readFileSync(path.join(source, 'page.html'), 'utf8');
  const names = (marker) => new RegExp(`<!--%${marker} ([^%]*)%-->`).exec(template)[1].split(' ');
  const scripts = names('KADRUNE_SCRIPTS');
  const styles = names('KADRUNE_STYLE');
  const modules = names('KADRUNE_MODULE');
  const list = JSON.stringify(offered).replace(/</g, '\\u003c');
  const page = template
    .replace('%KADRUNE_TITLE%', escapeHtml('Kadrune'))
    .replace('%KADRUNE_WORLD%', '')
    .replace(/<!--%KADRUNE_STYLE [^%]*%-->/, styles.map((name) => `<link rel="stylesheet" href="${name}">`).join('\n'))
    .replace(/<!--%KADRUNE_MODULE [^%]*%-->/, modules.map((name) => `<meta name="kadrune-module" content="${name}">`).join('\n'))
    .replace('<!--%KADRUNE_DATA%-->', `<script type="application/json" id="kadrune-worlds">${list}</script>`)
    .replace(/<!--%KADRUNE_SCRIPTS [^%]*%-->/, scripts.map((name) => `<script src="${name}"></script>`).join('\n'));
  fs.copyFileSync(path.join(source, 'page.html'), path.join(player, 'page.html'));
  const hinted = (file) => COMPILE_HINT + fs.readFileSync(file, 'utf8');
  fs.writeFileSync(path.join(player, 'fflate.js'), hinted(path.join(source, 'node_modules', 'fflate', 'umd', 'index.js')));
  for (const name of styles) fs.copyFileSync(path.join(source, name), path.join(player, name));
  for (const name of scripts) {
    if (name !== 'fflate.js' && name !== 'kadrune.js') fs.writeFileSync(path.join(player, name), hinted(path.join(source, name)));
  }
  fs.writeFileSync(path.join(player, 'index.html'), page);
}

main();
