// The Spectra panel: a spectra file opened from the disk (read in the browser and written
// into the module's file system, never uploaded), emfind --spectra's JSON rows into a table
// of the spectra with their best candidates, and a chosen spectrum's peaks as sticks, the
// explained ones labelled with their fragment formula.

const spectra = { file: null, candidates: [], annotations: new Map(), peaks: new Map(), ms: 0, run: 0, cancelled: 0 };

const SPECTRUM_COLUMNS = [
  { key: 'spectrum', title: '#' }, { key: 'title', title: 'title' }, { key: 'precursor_mz', title: 'precursor m/z' },
  { key: 'ion', title: 'ion' }, { key: 'rank', title: 'rank' }, { key: 'formula', title: 'formula' },
  { key: 'score', title: 'score' }, { key: 'explained_peaks', title: 'explained' }, { key: 'peaks', title: 'peaks' },
  { key: 'explained_intensity', title: 'intensity' }, { key: 'error_ppm', title: 'Δ ppm' },
];
const SPECTRUM_READING = {
  precursor_mz: { digits: 4 }, score: { digits: 3 }, explained_intensity: { digits: 3 }, error_ppm: { digits: 2, signed: true },
};

// The annotated rows as candidates (one row per spectrum and rank) and each candidate's
// explained peaks; a spectrum without a candidate keeps its one row.
function readSpectraRows(text) {
  spectra.candidates = [];
  spectra.annotations = new Map();
  for (const line of text.split('\n')) {
    if (!line) continue;
    const row = JSON.parse(line);
    const key = `${row.spectrum}/${row.rank}`;
    if (!spectra.annotations.has(key)) {
      spectra.annotations.set(key, []);
      spectra.candidates.push(row);
    }
    if (row.peak_mz !== null) spectra.annotations.get(key).push(row);
  }
}

function readPeakLines(text) {
  spectra.peaks = new Map();
  for (const line of text.split('\n')) {
    if (!line) continue;
    const record = JSON.parse(line);
    spectra.peaks.set(record.spectrum, record.peaks);
  }
}

// The peak each explained row labels, by its index in peaks. emfind explains peaks closer
// than the fragment tolerance as one, at their intensity-weighted m/z, and gives the
// intensity of the highest of them: that one, the nearest of that intensity, is labelled.
function fragmentLabels(peaks, explained) {
  const labels = new Map();
  for (const row of explained) {
    let best = -1;
    for (const [i, [mz, intensity]] of peaks.entries()) {
      if (intensity !== row.peak_intensity) continue;
      if (best < 0 || Math.abs(mz - row.peak_mz) < Math.abs(peaks[best][0] - row.peak_mz)) best = i;
    }
    if (best >= 0) labels.set(best, row.fragment);
  }
  return labels;
}

// A candidate's spectrum: every peak as a stick at its share of the highest, the peaks the
// candidate explains labelled with their fragment.
function showSpectrum(candidate) {
  const peaks = spectra.peaks.get(candidate.spectrum) || [];
  const highest = peaks.reduce((high, [, intensity]) => Math.max(high, intensity), 0) || 1;
  const explained = spectra.annotations.get(`${candidate.spectrum}/${candidate.rank}`) || [];
  const labels = fragmentLabels(peaks, explained);
  const sticks = peaks.map(([mz, intensity], i) => ({ mz, percent: 100 * intensity / highest, label: labels.get(i) ?? null }));
  const what = candidate.formula ? ` — ${candidate.formula} ${candidate.ion}` : '';
  renderPlot(sticks, { title: `Spectrum ${candidate.spectrum}: ${candidate.title}${what}`, target: 'spectrum-plot' });
  $('spectrum-plot').dataset.spectrum = candidate.spectrum;
  $('spectrum-plot').dataset.rank = candidate.rank ?? '';
}

function renderSpectra() {
  const table = $('spectra-table');
  table.tHead.replaceChildren();
  const head = table.tHead.insertRow();
  for (const column of SPECTRUM_COLUMNS) head.append(Object.assign(document.createElement('th'), { textContent: column.title }));
  const body = table.tBodies[0];
  body.replaceChildren();
  appendSelectableRows(body, spectra.candidates, SPECTRUM_COLUMNS.map((column) => column.key), SPECTRUM_READING,
    showSpectrum);
  table.hidden = spectra.candidates.length === 0;
}

// A file name the program reads as a file: "-" would be standard input.
function spectraFileName(name) {
  return name === '-' || name.startsWith('-') ? `./${name}` : name;
}

// Cancel: the run in the worker ends; one still reading its file does not start.
function cancelSpectra() {
  spectra.cancelled = spectra.run;
  runner.cancel();
}

function readableSize(bytes) {
  const [size, unit] = bytes < 1e3 ? [bytes, 'bytes'] : bytes < 1e6 ? [bytes / 1e3, 'kB'] :
    bytes < 1e9 ? [bytes / 1e6, 'MB'] : [bytes / 1e9, 'GB'];
  return `${unit === 'bytes' ? size : size.toFixed(1)} ${unit}`;
}

async function runSpectra() {
  const file = $('spectra-file').files[0];
  if (!file) {
    refuse('spectra', 'spectra-file', 'Open an MGF, MSP or MassBank file.');
    return;
  }
  // Opening another file, or ranking again, supersedes a run still reading its file.
  const run = ++spectra.run;
  const name = spectraFileName(file.name);
  const argv = spectraArguments(formState($('spectra-form')), formState($('search-form')), name);
  $('spectra-button').disabled = true;
  // A large file takes minutes: what is being ranked, and a way to stop it.
  $('spectra-cancel').disabled = false;
  $('spectra-progress').textContent = `ranking ${file.name} (${readableSize(file.size)})…`;
  // The last file's spectra go: none of them may stand beside this file's name or failure.
  spectra.candidates = [];
  renderSpectra();
  $('spectrum-plot').replaceChildren();
  $('spectra-summary').textContent = '';
  showErrors('spectra', []);
  document.body.dataset.state = 'busy';
  try {
    // The browser refuses to read a file changed on the disk since it was chosen: the user
    // chooses it again, and the field is emptied so that choosing it counts as a change.
    const bytes = await file.arrayBuffer().then((buffer) => new Uint8Array(buffer), (error) => {
      if (run === spectra.run) $('spectra-file').value = '';
      throw new Error(`${file.name} cannot be read (${error.message}); if it changed since it was opened, open it again.`);
    });
    if (run !== spectra.run) return;
    if (spectra.cancelled === run) throw new Error('cancelled');
    const [ranked, peaks] = await runner.run([{ argv, input: '' }, { argv: ['spectrum-peaks', name], input: '' }], null,
      { [name]: bytes });
    // Bad entries are named and skipped: the other spectra are still answered.
    const refused = showErrors('spectra', [ranked]);
    readSpectraRows(ranked.stdout);
    readPeakLines(peaks.stdout);
    spectra.file = file.name;
    spectra.ms = ranked.ms;
    renderSpectra();
    $('spectrum-plot').replaceChildren();
    if (spectra.candidates.length) {
      $('spectra-table').tBodies[0].rows[0].classList.add('selected');
      showSpectrum(spectra.candidates[0]);
    }
    const count = new Set(spectra.candidates.map((c) => c.spectrum)).size;
    $('spectra-summary').textContent = spectra.candidates.length ?
      `${count} spectra of ${file.name} ranked (${spectra.ms.toFixed(1)} ms).` : '';
    document.body.dataset.state = refused && !spectra.candidates.length ? 'refused' : 'done';
  } catch (error) {
    if (run !== spectra.run) return;
    $('spectra-errors').textContent = error.message === 'cancelled' ? 'Cancelled.' : `Stopped: ${error.message}`;
    document.body.dataset.state = 'cancelled';
  } finally {
    if (run === spectra.run) {
      $('spectra-button').disabled = false;
      $('spectra-cancel').disabled = true;
      $('spectra-progress').textContent = '';
    }
  }
}
