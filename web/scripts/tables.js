// The tables: numbers shown at a reading precision, each cell holding the full value the
// program printed (data-value, and on hover); the downloads keep every digit.

// How each column reads: decimals (signed: with a + before positive values), or
// significant digits. Columns not named show as printed.
const CANDIDATE_READING = {
  rdb: { digits: 1 }, mass: { digits: 4 }, mz: { digits: 4 }, measured: { digits: 4 },
  delta_mmu: { digits: 2, signed: true }, delta_ppm: { digits: 2, signed: true }, score: { digits: 3 },
};
const PEAK_READING = { mass: { digits: 0 }, nominal: { digits: 0 }, mz: { digits: 5 }, percent: { digits: 2 }, fraction: { significant: 4 } };

function cellText(reading, value) {
  if (value === undefined || value === null) return '';
  if (typeof value !== 'number' || !reading) return String(value);
  const text = reading.significant ? value.toPrecision(reading.significant) : value.toFixed(reading.digits);
  return reading.signed && value >= 0 ? `+${text}` : text;
}

// One row of cells; numbers keep the full value as the program printed it.
function tableRow(row, keys, readings) {
  const tr = document.createElement('tr');
  for (const key of keys) {
    const td = document.createElement('td');
    const value = row[key];
    td.textContent = cellText(readings[key], value);
    if (typeof value === 'number') {
      td.title = String(value);
      td.dataset.value = String(value);
    }
    tr.append(td);
  }
  return tr;
}

// ---- the candidate table ----

const search = { state: null, rows: [], columns: [], sortKey: null, sortDir: 1, found: 0, evaluated: 0, ms: 0 };

function candidateColumns(ionRun, scored) {
  const columns = [
    { key: 'formula', title: 'formula' },
    { key: 'rdb', title: 'RDB' },
    { key: ionRun ? 'mz' : 'mass', title: 'm/z' },
    { key: 'delta_mmu', title: 'Δ mmu' },
    { key: 'delta_ppm', title: 'Δ ppm' },
  ];
  if (ionRun) columns.push({ key: 'ion', title: 'ion' });
  if (scored) columns.push({ key: 'score', title: 'score' });
  return columns;
}

function renderCandidates(onSelect) {
  const table = $('candidates');
  const head = table.tHead;
  const body = table.tBodies[0];
  head.replaceChildren();
  body.replaceChildren();
  const headRow = head.insertRow();
  const multi = new Set(search.rows.map((r) => r.label + r.measured)).size > 1;
  const columns = multi ? [{ key: 'label', title: 'label' }, { key: 'measured', title: 'measured' }, ...search.columns] : search.columns;
  for (const column of columns) {
    const th = document.createElement('th');
    th.textContent = column.title;
    th.dataset.key = column.key;
    if (search.sortKey === column.key) th.setAttribute('aria-sort', search.sortDir > 0 ? 'ascending' : 'descending');
    th.addEventListener('click', () => {
      search.sortDir = search.sortKey === column.key ? -search.sortDir : 1;
      search.sortKey = column.key;
      renderCandidates(onSelect);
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
  appendSelectableRows(body, rows, columns.map((column) => column.key), CANDIDATE_READING, onSelect);
  table.hidden = search.rows.length === 0;
}

// Rows that a click selects (one at a time) and hands to onSelect.
function appendSelectableRows(body, rows, keys, readings, onSelect) {
  const fragment = document.createDocumentFragment();
  for (const row of rows) {
    const tr = tableRow(row, keys, readings);
    tr.addEventListener('click', () => {
      for (const other of body.querySelectorAll('.selected')) other.classList.remove('selected');
      tr.classList.add('selected');
      onSelect(row);
    });
    fragment.append(tr);
  }
  body.append(fragment);
}

// ---- the peaks of a pattern: nominal peaks, fine sticks or centroids ----

function renderPeaks(peaks) {
  const table = $('peaks');
  const keys = peaks.length ? Object.keys(peaks[0]) : [];
  table.tHead.replaceChildren();
  const head = table.tHead.insertRow();
  for (const key of keys) head.append(Object.assign(document.createElement('th'), { textContent: key }));
  const body = table.tBodies[0];
  body.replaceChildren();
  const fragment = document.createDocumentFragment();
  for (const peak of peaks) fragment.append(tableRow(peak, keys, PEAK_READING));
  body.append(fragment);
  table.hidden = peaks.length === 0;
}
