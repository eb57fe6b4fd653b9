// The world the module plays: the page hands its files over as
// Module.kadruneWorld = { folder, files: [{ name, bytes }] } (the world's
// folder name, and each file's plain name and bytes as the player had them,
// plain or scrambled), and they are put into /world before the game starts.
// The files were only read, never run: they are the game's data.
Module.preRun = [].concat(Module.preRun || [], [() => {
  const world = Module.kadruneWorld;
  FS.mkdirTree('/world');
  for (const file of world.files) {
    // Only a plain name: a file of the world folder, never one elsewhere.
    if (/^[^\/]+$/.test(file.name) && file.name !== '.' && file.name !== '..') {
      FS.writeFile('/world/' + file.name, file.bytes);
    }
  }
}]);
