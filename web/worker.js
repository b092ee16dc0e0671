// The worker's side: runs the programs in the WebAssembly module, one request at a time,
// and reports each run as it ends, so that the page shows progress over a mass list. The
// page stops a search by ending this worker and starting a new one.
'use strict';

// The files the page writes go in a folder of their own: a file named as one of the
// module's folders ("tmp", "dev", "home") could not be written beside them.
const moduleReady = createMasstools().then((module) => {
  module.FS.mkdir('/files');
  module.FS.chdir('/files');
  return module;
});

// One program run: argv[0] names the program; returns its status and both outputs.
function runProgram(module, argv, input) {
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  const pointers = argv.map((arg) => {
    const size = module.lengthBytesUTF8(arg) + 1;
    const at = module._malloc(size);
    module.stringToUTF8(arg, at, size);
    return at;
  });
  const argvAt = module._malloc(4 * (pointers.length + 1));
  pointers.forEach((at, i) => { module.HEAPU32[(argvAt >> 2) + i] = at; });
  module.HEAPU32[(argvAt >> 2) + pointers.length] = 0;
  const bytes = encoder.encode(input || '');
  const inputAt = module._malloc(bytes.length + 1);
  module.HEAPU8.set(bytes, inputAt);

  const start = performance.now();
  const resultAt = module._masstools_run(pointers.length, argvAt, inputAt, bytes.length);
  const ms = performance.now() - start;

  // struct RunResult { int status; char* out; size_t out_size; char* err; size_t err_size; }
  const words = module.HEAPU32;
  const field = (i) => words[(resultAt >> 2) + i];
  const text = (at, size) => decoder.decode(module.HEAPU8.subarray(at, at + size));
  const result = {
    status: module.HEAP32[resultAt >> 2],
    stdout: text(field(1), field(2)),
    stderr: text(field(3), field(4)),
    ms,
  };
  module._masstools_free(resultAt);
  pointers.forEach((at) => module._free(at));
  module._free(argvAt);
  module._free(inputAt);
  return result;
}

// A request's files ({name: bytes}) are written into the module's file system for its
// runs and removed after them: the file the user opened never leaves the browser.
// The file system keeps the bytes the page handed over rather than a copy: a spectra file
// may be large.
function writeFiles(module, files) {
  for (const [name, bytes] of Object.entries(files)) module.FS.writeFile(name, bytes, { canOwn: true });
}

function removeFiles(module, files) {
  for (const name of Object.keys(files)) {
    try {
      module.FS.unlink(name);
    } catch {
      // never written
    }
  }
}

self.onmessage = async (event) => {
  const module = await moduleReady;
  const { id, runs, files = {} } = event.data;
  const results = [];
  try {
    writeFiles(module, files);
    for (let i = 0; i < runs.length; i++) {
      const result = runProgram(module, runs[i].argv, runs[i].input);
      results.push(result);
      self.postMessage({ id, index: i, total: runs.length, result });
    }
  } catch (error) {
    // Said to the page, which would otherwise wait for the request for ever.
    self.postMessage({ id, error: String(error && error.message || error) });
    return;
  } finally {
    removeFiles(module, files);
  }
  self.postMessage({ id, done: true, results });
};
self.postMessage({ loading: true });
moduleReady.then(() => self.postMessage({ ready: true }));
