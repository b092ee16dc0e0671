// Runs one program of the page's WebAssembly module under node, through the page's own
// worker code (web/worker.js's runProgram):
//   node bench/run-module.js build/wasm/web/masstools.js emfind --format=json ... --mass=300
// prints what the program printed and exits with its status; the time of the run inside the
// module goes to standard error ("module: 123.4 ms"), so that /usr/bin/time -v gives the
// whole process around it.
'use strict';

const fs = require('fs');
const path = require('path');

const [modulePath, ...argv] = process.argv.slice(2);
if (!modulePath || argv.length === 0) {
  process.stderr.write('usage: node run-module.js MODULE.js PROGRAM [ARGUMENT ...]\n');
  process.exit(2);
}
// The module is built for a browser's worker: it asks only for importScripts and its
// worker's address.
const createMasstools = new Function('importScripts', 'self',
  `${fs.readFileSync(modulePath, 'utf8')}; return createMasstools;`)(() => {}, { location: { href: '' } });
const moduleReady = createMasstools();
// The worker's script, given the one module and a worker's side that posts nowhere.
const workerText = fs.readFileSync(path.join(__dirname, '..', 'web', 'worker.js'), 'utf8');
const runProgram = new Function('createMasstools', 'self', `${workerText}; return runProgram;`)(
  () => moduleReady, { postMessage() {} });

moduleReady.then((module) => {
  const result = runProgram(module, argv, fs.readFileSync(0, 'utf8'));
  process.stdout.write(result.stdout);
  process.stderr.write(result.stderr);
  process.stderr.write(`module: ${result.ms.toFixed(1)} ms\n`);
  process.exitCode = result.status;
});
