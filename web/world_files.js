// The world the module plays: the page hands its files over as
// Module.kadruneWorld = { folder, files: [{ name, bytes }] } (the world's
// folder name, and each file's plain name and bytes as the player had them,
// plain or scrambled), and they are put into /world before the game starts.
// The files were only read, never run: they are the game's data.
// Module.kadruneWorld may also be a promise of it: the module is then made
// (its WebAssembly compiled) while the page still reads the world, and the
// game starts once it is there; a world that cannot be read never starts.
Module.preRun = [].concat(Module.preRun || [], [() => {
  addRunDependency('kadrune-world');
  Promise.resolve(Module.kadruneWorld).then((world) => {
    Module.kadruneWorld = world;
    FS.mkdirTree('/world');
    for (const file of world.files) {
      // Only a plain name: a file of the world folder, never one elsewhere.
      if (/^[^\/]+$/.test(file.name) && file.name !== '.' && file.name !== '..') {
        FS.writeFile('/world/' + file.name, file.bytes);
      }
    }
    removeRunDependency('kadrune-world');
  }, () => {});
}]);
