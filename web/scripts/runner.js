// Running the programs: one worker holds the module and runs a request's programs in order,
// reporting each as it ends. Cancel ends the worker and starts a fresh one.

// A page from file:// may not start a worker from a file, so the worker is always started
// from the text of the build's masstools-worker function (the module and worker.js).
function startWorker() {
  const source = `(${masstoolsWorkerMain.toString()})();`;
  const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
  const worker = new Worker(url);
  URL.revokeObjectURL(url);
  return worker;
}

const runner = {
  worker: null,
  nextId: 1,
  pending: null,  // { id, resolve, reject, onProgress }
  ready: null,

  start() {
    this.worker = startWorker();
    this.ready = new Promise((resolve) => {
      this.worker.onmessage = (event) => {
        const data = event.data;
        if (data.ready) { resolve(); return; }
        if (!this.pending || data.id !== this.pending.id) return;
        if (data.error !== undefined) {
          // The module may be left broken: the next request gets a fresh one.
          const { reject } = this.pending;
          this.pending = null;
          this.restart();
          reject(new Error(data.error));
        } else if (data.done) {
          const { resolve: done } = this.pending;
          this.pending = null;
          done(data.results);
        } else if (this.pending.onProgress) {
          this.pending.onProgress(data.index + 1, data.total, data.result);
        }
      };
    });
    this.worker.onerror = (event) => {
      if (this.pending) {
        const { reject } = this.pending;
        this.pending = null;
        reject(new Error(event.message || 'the module stopped'));
      }
      this.restart();
    };
  },

  restart() {
    this.worker.terminate();
    this.start();
  },

  // runs: [{argv, input}] in order; resolves with their results. files: {name: bytes}
  // the runs read, written into the module's file system for them (the bytes are handed
  // over: the caller keeps no use of them).
  run(runs, onProgress, files = {}) {
    if (this.pending) this.cancel();
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending = { id, resolve, reject, onProgress };
      // The files' bytes move to the worker rather than being copied.
      this.worker.postMessage({ id, runs, files }, Object.values(files).map((bytes) => bytes.buffer));
    });
  },

  cancel() {
    if (!this.pending) return;
    const { reject } = this.pending;
    this.pending = null;
    this.restart();
    reject(new Error('cancelled'));
  },
};
