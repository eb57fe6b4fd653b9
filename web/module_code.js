// The module's WebAssembly, kadrune.wasm. The page begins to compile it from
// its first script, as it streams in, and hands the promise of the compiled
// module over as Module.kadruneModuleCode (see page.html), which every game
// of the page takes again; without one (Node, or a page that gives none) it
// is read from beside this script and compiled here.
if (!Module.instantiateWasm) {
  Module.instantiateWasm = (imports, receive) => {
    const code = Module.kadruneModuleCode || getBinaryPromise().then((bytes) => WebAssembly.compile(bytes));
    // A module that cannot be made is told as such; what the start-up after
    // it throws ends the game as it stands.
    Promise.resolve(code)
      .then((module) => WebAssembly.instantiate(module, imports).then((instance) => [instance, module]))
      .then(([instance, module]) => receive(instance, module), (error) => {
        err('the game\'s WebAssembly cannot be compiled: ' + error);
        throw error;
      })
      .catch((error) => abort(error));
    return {};
  };
}
