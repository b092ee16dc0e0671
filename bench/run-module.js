// Runs one program of the page's WebAssembly module under node, as the page's worker runs it:
//   node bench/run-module.js build/wasm/web/masstools.js emfind --format=json ... --mass=300
// prints what the program printed and exits with its status; the time of the run inside the
// module goes to standard error ("module: 123.4 ms"), so that /usr/bin/time -v gives the
// whole process around it.
'use strict';

const fs = require('fs');

const [modulePath, ...argv] = process.argv.slice(2);
if (!modulePath || argv.length === 0) {
  process.stderr.write('usage: node run-module.js MODULE.js PROGRAM [ARGUMENT ...]\n');
  process.exit(2);
}
// The module is built for a browser's worker: it asks only for importScripts and its
// worker's address.
const createMasstools = new Function('importScripts', 'self',
  `${fs.readFileSync(modulePath, 'utf8')}; return createMasstools;`)(() => {}, { location: { href: '' } });

createMasstools().then((module) => {
  const pointers = argv.map((arg) => {
    const size = module.lengthBytesUTF8(arg) + 1;
    const at = module._malloc(size);
    module.stringToUTF8(arg, at, size);
    return at;
  });
  const argvAt = module._malloc(4 * (pointers.length + 1));
  pointers.forEach((at, i) => { module.HEAPU32[(argvAt >> 2) + i] = at; });
  module.HEAPU32[(argvAt >> 2) + pointers.length] = 0;
  const input = fs.readFileSync(0);
  const inputAt = module._malloc(input.length + 1);
  module.HEAPU8.set(input, inputAt);

  const start = performance.now();
  const resultAt = module._masstools_run(pointers.length, argvAt, inputAt, input.length);
  const ms = performance.now() - start;

  // struct RunResult { int status; char* out; size_t out_size; char* err; size_t err_size; }
  const field = (i) => module.HEAPU32[(resultAt >> 2) + i];
  process.stdout.write(module.HEAPU8.subarray(field(1), field(1) + field(2)));
  process.stderr.write(module.HEAPU8.subarray(field(3), field(3) + field(4)));
  process.stderr.write(`module: ${ms.toFixed(1)} ms\n`);
  process.exitCode = module.HEAP32[resultAt >> 2];
});
