// The module's WebAssembly, which this one file holds as a data: address
// (so that a page and Node load the same single file). Emscripten would
// fetch that address, which a browser queues behind the page's other work
// and decodes slowly; it is decoded at once here instead, and compiled while
// the page still reads the world (see world_files.js).
if (!Module.instantiateWasm) {
  Module.instantiateWasm = (imports, receive) => {
    WebAssembly.instantiate(tryParseAsDataURI(wasmBinaryFile), imports).then(
      (made) => receive(made.instance, made.module),
      (error) => {
        err('the game\'s WebAssembly cannot be compiled: ' + error);
        abort(error);
      });
    return {};
  };
}
