// The page: reads the form into the programs' own arguments, runs them in the worker, and
// shows what they print. Every number on the page is a number the programs printed.
'use strict';

const ELEMENT_ROWS = [
  // [option letter, symbol]: emfind's -X a-b ranges, in the order of its help screen.
  ['C', 'C'], ['1', '13C'], ['H', 'H'], ['D', 'D'], ['N', 'N'], ['M', '15N'], ['O', 'O'],
  ['F', 'F'], ['A', 'Na'], ['I', 'Si'], ['P', 'P'], ['S', 'S'], ['L', 'Cl'], ['B', 'Br'],
];

const $ = (id) => document.getElementById(id);

// ---- the worker ----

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
        if (data.done) {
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

  // runs: [{argv, input}] in order; resolves with their results.
  run(runs, onProgress) {
    if (this.pending) this.cancel();
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending = { id, resolve, reject, onProgress };
      this.worker.postMessage({ id, runs });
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

// ---- the form and the address ----

function buildRanges() {
  const box = $('ranges');
  for (const [letter, symbol] of ELEMENT_ROWS) {
    const label = document.createElement('label');
    label.textContent = `${symbol} `;
    const input = document.createElement('input');
    input.name = `r${letter}`;
    input.id = `range-${letter}`;
    input.placeholder = 'min-max';
    input.title = `emfind -${letter}: the count range of ${symbol}, as 0-10`;
    label.append(input);
    box.append(label);
  }
}

function formState(form) {
  const state = new URLSearchParams();
  for (const element of Array.from(form.elements)) {
    if (!element.name) continue;
    if (element.type === 'checkbox') continue;
    if (element.value !== '') state.set(element.name, element.value);
  }
  if (form.id === 'search-form') {
    const ions = [...form.querySelectorAll('#ions input[type=checkbox]:checked')].map((box) => box.value);
    if (ions.length) state.set('ions', ions.join(','));
  }
  return state;
}

function restoreForm(form, state) {
  for (const element of Array.from(form.elements)) {
    if (!element.name || element.type === 'checkbox') continue;
    element.value = state.get(element.name) ?? (element.tagName === 'SELECT' ? element.options[0].value : '');
  }
  if (form.id === 'search-form') {
    const ions = (state.get('ions') || '').split(',');
    for (const box of form.querySelectorAll('#ions input[type=checkbox]')) box.checked = ions.includes(box.value);
  }
}

// The address holds both forms and which one ran last: #run=search&mz=...
function saveAddress(run) {
  const state = new URLSearchParams();
  state.set('run', run);
  for (const [key, value] of formState($('search-form'))) state.set(key, value);
  for (const [key, value] of formState($('pattern-form'))) state.set(key, value);
  history.replaceState(null, '', `#${state}`);
}

// ---- arguments ----

function searchArguments(state, format) {
  const args = [`--format=${format}`];
  const tol = state.get('tol');
  if (tol !== null) args.push(state.get('unit') === 'ppm' ? `--ppm=${tol}` : `--tolerance=${tol}`);
  else if (state.get('unit') === 'ppm') args.push('--ppm=5');
  const ions = [state.get('ions'), state.get('ionmore')].filter(Boolean).join(',');
  if (ions) args.push(`--ion=${ions}`);
  else if (state.get('charge')) args.push(state.get('charge'));
  for (const [letter] of ELEMENT_ROWS) {
    const range = state.get(`r${letter}`);
    if (range !== null) args.push(`-${letter}${range.trim()}`);
  }
  if (state.get('alphabet')) args.push(`--elements=${state.get('alphabet')}`);
  if (state.get('rules')) args.push(`--rules=${state.get('rules')}`);
  if (state.get('pattern')) args.push(`--pattern=${state.get('pattern')}`);
  if (state.get('sort')) args.push(`--sort=${state.get('sort')}`);
  return args;
}

// One run per mass, so that the worker reports progress after each; a list's lines are
// searched as the program searches a list, each line its own list.
function searchRuns(state, format) {
  const args = searchArguments(state, format);
  const mz = (state.get('mz') || '').trim();
  if (mz !== '') return [{ argv: ['emfind', ...args, `--mass=${mz}`], input: '' }];
  const lines = (state.get('list') || '').split('\n');
  const runs = [];
  for (const [i, line] of lines.entries()) {
    if (line.trim() === '') break;  // an empty line ends a list, as in the program
    // Comment lines before it keep the line's number in the program's messages.
    runs.push({ argv: ['emfind', ...args, '-'], input: `${';\n'.repeat(i)}${line}\n` });
  }
  return runs;
}

function joinOutputs(results, format) {
  // Each run of a data format starts with the header row; the list's output has it once.
  if (format === 'json') return results.map((r) => r.stdout).join('');
  return results.map((r, i) => (i === 0 ? r.stdout : r.stdout.slice(r.stdout.indexOf('\n') + 1))).join('');
}

function showErrors(panel, results) {
  const text = results.map((r) => r.stderr).join('');
  $(`${panel}-errors`).textContent = text;
  for (const span of document.querySelectorAll(`#${panel}-form .error[data-for]`)) span.textContent = '';
  for (const input of document.querySelectorAll(`#${panel}-form .invalid`)) input.classList.remove('invalid');
  // Each message names its option; the field of that option is marked.
  const fields = {
    '-m': 'mz', '--mass': 'mz', '-t': 'tol', '--tolerance': 'tol', '--ppm': 'tol', '--ion': 'ion-more',
    '--pattern': 'pattern', '--elements': 'alphabet', '--rules': 'rules', '--resolution': 'resolution',
    '--sort': 'sort',
  };
  for (const line of text.split('\n')) {
    const option = /option (-[-a-zA-Z0-9]+)/.exec(line);
    let id = option && (fields[option[1]] || (/^-[A-Z1]$/.test(option[1]) ? `range-${option[1][1]}` : null));
    if (!id && /line \d+/.test(line)) id = 'list';
    if (!id && panel === 'pattern' && line) id = 'formula';
    if (id && $(id)) $(id).classList.add('invalid');
  }
  return text !== '';
}

// ---- the candidate table ----

const search = { state: null, rows: [], columns: [], sortKey: null, sortDir: 1, found: 0, evaluated: 0, ms: 0 };

function candidateColumns(ionRun, scored) {
  const columns = [
    { key: 'formula', title: 'formula', text: true },
    { key: 'rdb', title: 'RDB', digits: 1 },
    { key: ionRun ? 'mz' : 'mass', title: 'm/z', digits: 4 },
    { key: 'delta_mmu', title: 'Δ mmu', digits: 2, signed: true },
    { key: 'delta_ppm', title: 'Δ ppm', digits: 2, signed: true },
  ];
  if (ionRun) columns.push({ key: 'ion', title: 'ion', text: true });
  if (scored) columns.push({ key: 'score', title: 'score', digits: 3 });
  return columns;
}

function cellText(column, value) {
  if (value === undefined || value === null) return '';
  if (column.text) return String(value);
  const text = value.toFixed(column.digits);
  return column.signed && value >= 0 ? `+${text}` : text;
}

function renderCandidates() {
  const table = $('candidates');
  const head = table.tHead;
  const body = table.tBodies[0];
  head.replaceChildren();
  body.replaceChildren();
  const headRow = head.insertRow();
  const multi = new Set(search.rows.map((r) => r.label + r.measured)).size > 1;
  const columns = multi ? [{ key: 'label', title: 'label', text: true }, { key: 'measured', title: 'measured', digits: 4 }, ...search.columns] : search.columns;
  for (const column of columns) {
    const th = document.createElement('th');
    th.textContent = column.title;
    th.dataset.key = column.key;
    if (search.sortKey === column.key) th.setAttribute('aria-sort', search.sortDir > 0 ? 'ascending' : 'descending');
    th.addEventListener('click', () => {
      search.sortDir = search.sortKey === column.key ? -search.sortDir : 1;
      search.sortKey = column.key;
      renderCandidates();
    });
    headRow.append(th);
  }
  let rows = search.rows;
  if (search.sortKey) {
    const key = search.sortKey;
    rows = [...rows].sort((a, b) => {
      const x = a[key]; const y = b[key];
      return search.sortDir * (typeof x === 'number' && typeof y === 'number' ? x - y : String(x).localeCompare(String(y)));
    });
  }
  const fragment = document.createDocumentFragment();
  for (const row of rows) {
    const tr = document.createElement('tr');
    for (const column of columns) {
      const td = document.createElement('td');
      const value = row[column.key];
      td.textContent = cellText(column, value);
      if (!column.text && value !== undefined) {
        // The full value as the program printed it, on hover and for the tests.
        td.title = String(value);
        td.dataset.value = String(value);
      }
      tr.append(td);
    }
    tr.addEventListener('click', () => {
      for (const other of body.querySelectorAll('.selected')) other.classList.remove('selected');
      tr.classList.add('selected');
      showCandidatePattern(row);
    });
    fragment.append(tr);
  }
  body.append(fragment);
  table.hidden = search.rows.length === 0;
}

async function runSearch() {
  const state = formState($('search-form'));
  saveAddress('search');
  const runs = searchRuns(state, 'json');
  if (runs.length === 0) {
    $('search-errors').textContent = 'Give a measured m/z, or a mass list with one mass a line.';
    $('mz').classList.add('invalid');
    document.body.dataset.state = 'refused';
    return;
  }
  $('search-button').disabled = true;
  $('cancel-button').disabled = false;
  const progress = $('progress');
  progress.hidden = runs.length < 2;
  progress.max = runs.length;
  progress.value = 0;
  $('progress-text').textContent = runs.length > 1 ? `0 of ${runs.length} masses` : 'searching…';
  document.body.dataset.state = 'busy';
  try {
    const results = await runner.run(runs, (done, total) => {
      progress.value = done;
      $('progress-text').textContent = `${done} of ${total} masses`;
    });
    // A warning means a field was read other than as written: refused, as a typo would be.
    const refused = showErrors('search', results);
    search.state = state;
    search.rows = [];
    search.found = 0;
    search.evaluated = 0;
    search.ms = results.reduce((sum, r) => sum + r.ms, 0);
    let ionRun = false;
    let scored = false;
    if (!refused) {
      for (const result of results) {
        for (const line of result.stdout.split('\n')) {
          if (!line) continue;
          const record = JSON.parse(line);
          ionRun = ionRun || 'ions' in record;
          scored = scored || (Array.isArray(record.pattern) && record.pattern.length > 0);
          search.found += record.found;
          search.evaluated += record.evaluated;
          for (const c of record.candidates) search.rows.push({ label: record.label, measured: record.measured, ...c });
        }
      }
    }
    search.columns = candidateColumns(ionRun, scored);
    search.sortKey = null;
    renderCandidates();
    $('search-summary').textContent = refused ? '' :
      `${search.found} formulas found by evaluating ${search.evaluated} formulae (${search.ms.toFixed(1)} ms).`;
    $('search-summary').dataset.found = search.found;
    $('search-summary').dataset.evaluated = search.evaluated;
    $('search-downloads').hidden = refused;
    $('progress-text').textContent = '';
    document.body.dataset.state = refused ? 'refused' : 'done';
  } catch (error) {
    $('progress-text').textContent = error.message === 'cancelled' ? 'Cancelled.' : `Stopped: ${error.message}`;
    document.body.dataset.state = 'cancelled';
  } finally {
    $('search-button').disabled = false;
    $('cancel-button').disabled = true;
    progress.hidden = true;
  }
}

// ---- isotope patterns ----

const pattern = { formula: null, peaks: [], measured: null, ms: 0 };

// Element counts of a formula written as symbols and counts ("C6H12O6", "NH4").
function formulaCounts(text) {
  const counts = new Map();
  const term = /(\[\d+[A-Z][a-z]?\]|[A-Z][a-z]?)(\d*)/gy;
  let match;
  let at = 0;
  while (at < text.length && (match = term.exec(text))) {
    counts.set(match[1], (counts.get(match[1]) || 0) + (match[2] === '' ? 1 : Number(match[2])));
    at = term.lastIndex;
  }
  return at === text.length ? counts : null;
}

// The formula of an ion of M ("[M+H]+", "[2M+Na]+", "[M+H-H2O]+"), or null when the
// notation is not one these simple forms cover; isotope then shows M itself.
function ionFormula(formula, ion) {
  const notation = /^\[(\d*)M((?:[+-]\d*[A-Za-z0-9\[\]]+)*)\]\d*[+-]$/.exec(ion.trim());
  const base = formulaCounts(formula);
  if (!notation || !base) return null;
  const multiplier = notation[1] === '' ? 1 : Number(notation[1]);
  const counts = new Map([...base].map(([symbol, n]) => [symbol, n * multiplier]));
  for (const part of notation[2].match(/[+-]\d*[A-Za-z0-9\[\]]+/g) || []) {
    const sign = part[0] === '+' ? 1 : -1;
    const [, times, group] = /^[+-](\d*)(.*)$/.exec(part);
    const groupCounts = formulaCounts(group);
    if (!groupCounts) return null;
    for (const [symbol, n] of groupCounts) counts.set(symbol, (counts.get(symbol) || 0) + sign * n * (times === '' ? 1 : Number(times)));
  }
  if ([...counts.values()].some((n) => n < 0)) return null;
  // Hill order: C and H first, then the rest alphabetically; a count of 1 is left out.
  const rank = (symbol) => (symbol === 'C' ? '0' : symbol === 'H' ? '1' : `2${symbol}`);
  return [...counts].filter(([, n]) => n > 0).sort(([a], [b]) => rank(a).localeCompare(rank(b)))
    .map(([symbol, n]) => `${symbol}${n === 1 ? '' : n}`).join('');
}

function patternArguments(state, format) {
  const args = [`--format=${format}`];
  if (state.get('resolution')) args.push(`--resolution=${state.get('resolution')}`);
  let formula = (state.get('formula') || '').trim();
  const ion = (state.get('pion') || '').trim();
  if (ion) formula = ionFormula(formula, ion) || formula;
  args.push('--', formula);
  return args;
}

const SVG = 'http://www.w3.org/2000/svg';

function svgElement(name, attributes, text) {
  const element = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  if (text !== undefined) element.textContent = text;
  return element;
}

// Bars of percent against mass, the measured pattern (if any) beside them.
function renderPlot(peaks, measured, title) {
  const plot = $('plot');
  plot.replaceChildren();
  if (!peaks.length) return;
  const width = 560; const height = 240; const left = 48; const bottom = 36; const top = 24;
  const masses = peaks.map((p) => p.mass);
  const first = Math.min(...masses); const last = Math.max(...masses);
  const span = Math.max(last - first + 1, 4);
  const step = (width - left - 10) / span;
  const barWidth = Math.max(step * (measured ? 0.35 : 0.6), 1);
  const y = (percent) => top + (height - top - bottom) * (1 - percent / 100);
  const svg = svgElement('svg', { viewBox: `0 0 ${width} ${height}`, width, height, role: 'img', 'aria-label': title });
  svg.append(svgElement('text', { x: left, y: 15, class: 'legend' }, title));
  for (const tick of [0, 25, 50, 75, 100]) {
    svg.append(svgElement('line', { x1: left - 4, x2: width - 10, y1: y(tick), y2: y(tick), stroke: '#eee' }));
    svg.append(svgElement('text', { x: left - 6, y: y(tick) + 4, 'text-anchor': 'end', class: 'legend' }, tick));
  }
  const labelEvery = Math.ceil(span / 12);
  peaks.forEach((peak, i) => {
    const x = left + (peak.mass - first + 0.5) * step;
    const bar = svgElement('rect', { class: 'bar', x: x - barWidth, y: y(peak.percent), width: barWidth, height: Math.max(y(0) - y(peak.percent), 0.5) });
    bar.append(svgElement('title', {}, `${peak.mass}: ${peak.percent} %`));
    svg.append(bar);
    if (i % labelEvery === 0) svg.append(svgElement('text', { x, y: height - bottom + 14, 'text-anchor': 'middle', class: 'legend' }, peak.mass));
  });
  if (measured) {
    for (const m of measured) {
      const x = left + (peaks[0].mass + m.offset - first + 0.5) * step;
      const bar = svgElement('rect', { class: 'bar measured', x, y: y(m.percent), width: barWidth, height: Math.max(y(0) - y(m.percent), 0.5) });
      bar.append(svgElement('title', {}, `measured M+${m.offset}: ${m.percent} %`));
      svg.append(bar);
    }
    svg.append(svgElement('text', { x: width - 200, y: 15, class: 'legend', fill: '#e8710a' }, 'orange: measured'));
  }
  svg.append(svgElement('text', { x: (width + left) / 2, y: height - 6, 'text-anchor': 'middle', class: 'legend' }, 'nominal mass'));
  plot.append(svg);
}

// Centroids at a resolving power: a stick per peak at its m/z, on an m/z axis, over the
// profile they come from.
function renderCentroids(peaks, points, title) {
  const plot = $('plot');
  plot.replaceChildren();
  const width = 560; const height = 240; const left = 48; const bottom = 36; const top = 24;
  const mzs = peaks.map((p) => p.mz);
  const first = Math.floor(Math.min(...mzs)) - 0.5; const last = Math.ceil(Math.max(...mzs)) + 0.5;
  const x = (mz) => left + (width - left - 10) * (mz - first) / (last - first);
  const y = (percent) => top + (height - top - bottom) * (1 - percent / 100);
  const svg = svgElement('svg', { viewBox: `0 0 ${width} ${height}`, width, height, role: 'img', 'aria-label': title });
  svg.append(svgElement('text', { x: left, y: 15, class: 'legend' }, title));
  for (const tick of [0, 25, 50, 75, 100]) {
    svg.append(svgElement('line', { x1: left - 4, x2: width - 10, y1: y(tick), y2: y(tick), stroke: '#eee' }));
    svg.append(svgElement('text', { x: left - 6, y: y(tick) + 4, 'text-anchor': 'end', class: 'legend' }, tick));
  }
  const step = Math.max(1, Math.ceil((last - first) / 12));
  for (let m = Math.ceil(first); m <= last; m += step)
    svg.append(svgElement('text', { x: x(m), y: height - bottom + 14, 'text-anchor': 'middle', class: 'legend' }, m));
  if (points.length) {
    const line = points.map((p) => `${x(p.mz).toFixed(1)},${y(p.percent).toFixed(1)}`).join(' ');
    svg.append(svgElement('polyline', { points: line, fill: 'none', stroke: '#999', 'stroke-width': 1 }));
  }
  for (const peak of peaks) {
    const stick = svgElement('rect', { class: 'bar', x: x(peak.mz) - 1, y: y(peak.percent), width: 2, height: Math.max(y(0) - y(peak.percent), 0.5) });
    stick.append(svgElement('title', {}, `m/z ${peak.mz}: ${peak.percent} %`));
    svg.append(stick);
  }
  svg.append(svgElement('text', { x: (width + left) / 2, y: height - 6, 'text-anchor': 'middle', class: 'legend' }, 'm/z'));
  plot.append(svg);
}

function renderPeaks(peaks) {
  const table = $('peaks');
  const columns = peaks.length ? Object.keys(peaks[0]) : [];
  table.tHead.replaceChildren();
  const head = table.tHead.insertRow();
  for (const name of columns) head.append(Object.assign(document.createElement('th'), { textContent: name }));
  const body = table.tBodies[0];
  body.replaceChildren();
  for (const peak of peaks) {
    const tr = body.insertRow();
    for (const name of columns) {
      const td = tr.insertCell();
      td.textContent = String(peak[name]);
      td.dataset.value = String(peak[name]);
    }
  }
  table.hidden = peaks.length === 0;
}

function measuredPattern(text) {
  if (!text) return null;
  const peaks = [];
  for (const part of text.split(',')) {
    const match = /^\s*M\+(\d+)\s*:\s*([0-9.eE+-]+)\s*$/.exec(part);
    if (match) peaks.push({ offset: Number(match[1]), percent: Number(match[2]) });
  }
  return peaks.length ? peaks : null;
}

async function runPattern(measured) {
  const state = formState($('pattern-form'));
  saveAddress(search.state ? 'search' : 'pattern');
  if (!(state.get('formula') || '').trim()) {
    $('pattern-errors').textContent = 'Give a formula, such as C6H12O6.';
    $('formula').classList.add('invalid');
    document.body.dataset.state = 'refused';
    return;
  }
  document.body.dataset.state = 'busy';
  try {
    const requests = [{ argv: ['isotope', ...patternArguments(state, 'json')], input: '' }];
    // At a resolving power the profile is drawn under the centroids.
    if (state.get('resolution'))
      requests.push({ argv: ['isotope', '--profile', ...patternArguments(state, 'json')], input: '' });
    const [result, profile] = await runner.run(requests);
    const refused = showErrors('pattern', [result]);
    pattern.ms = result.ms;
    pattern.peaks = [];
    if (!refused) {
      const record = JSON.parse(result.stdout.split('\n')[0]);
      pattern.formula = record.formula;
      pattern.peaks = record.peaks || record.centroids || [];
    }
    const title = `${pattern.formula} (${pattern.ms.toFixed(1)} ms)`;
    const points = !refused && profile && profile.status === 0 ? JSON.parse(profile.stdout.split('\n')[0]).points || [] : [];
    if (pattern.peaks.length && pattern.peaks[0].mz !== undefined) renderCentroids(pattern.peaks, points, title);
    else renderPlot(pattern.peaks, measured, title);
    renderPeaks(pattern.peaks);
    $('pattern-downloads').hidden = refused;
    document.body.dataset.state = refused ? 'refused' : 'done';
  } catch (error) {
    document.body.dataset.state = 'cancelled';
    $('pattern-errors').textContent = error.message;
  }
}

function showCandidatePattern(row) {
  $('formula').value = row.formula;
  $('pattern-ion').value = row.ion || '';
  runPattern(measuredPattern(search.state && search.state.get('pattern')));
}

// ---- downloads ----

function saveText(text, name, type) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([text], { type }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

const TYPES = { csv: 'text/csv', tsv: 'text/tab-separated-values', json: 'application/x-ndjson' };

// The table as the program writes it in format: the same search run again in that format.
async function downloadText(table, format) {
  if (table === 'search') {
    const results = await runner.run(searchRuns(search.state || formState($('search-form')), format));
    return joinOutputs(results, format);
  }
  const [result] = await runner.run([{ argv: ['isotope', ...patternArguments(formState($('pattern-form')), format)], input: '' }]);
  return result.stdout;
}

async function download(table, format) {
  const text = await downloadText(table, format);
  saveText(text, `${table === 'search' ? 'compositions' : 'pattern'}.${format}`, TYPES[format]);
}

// ---- options that only some builds of the programs have ----

async function detectOptions() {
  // The long options of the ion layer are not on the help screen: ask each program whether
  // it knows the option, by its refusal of an unknown one.
  const rows = [...document.querySelectorAll('.optional[data-option]')];
  const program = (option) => (option === '--resolution' ? 'isotope' : 'emfind');
  const results = await runner.run(rows.map((row) => ({ argv: [program(row.dataset.option), `${row.dataset.option}=`], input: '' })));
  rows.forEach((row, i) => { row.hidden = results[i].stderr.includes(`unknown option '${row.dataset.option}'`); });
}

// ---- start ----

async function start() {
  buildRanges();
  runner.start();
  $('search-form').addEventListener('submit', (event) => { event.preventDefault(); runSearch(); });
  $('pattern-form').addEventListener('submit', (event) => { event.preventDefault(); runPattern(null); });
  $('cancel-button').addEventListener('click', () => runner.cancel());
  for (const button of document.querySelectorAll('#search-downloads button')) button.addEventListener('click', () => download('search', button.dataset.format));
  for (const button of document.querySelectorAll('#pattern-downloads button')) button.addEventListener('click', () => download('pattern', button.dataset.format));

  const state = new URLSearchParams(location.hash.slice(1));
  restoreForm($('search-form'), state);
  restoreForm($('pattern-form'), state);
  await runner.ready;
  await detectOptions();
  $('status').textContent = 'Ready.';
  document.body.dataset.state = 'ready';
  // A shared link restores both panels: the search it ran, and the pattern beside it.
  if (state.get('run') === 'search') await runSearch();
  if (state.get('formula')) await runPattern(state.get('run') === 'search' ? measuredPattern(state.get('pattern')) : null);
}

// For scripts driving the page (tests/web): the same calls the buttons make.
window.masstoolsPage = { runner, search, pattern, runSearch, runPattern, downloadText, ionFormula };

start();
