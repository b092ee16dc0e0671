// The forms and the address: what the user typed, kept in the address so that a link
// restores it. The element rows come from emfind's own help screen.

const $ = (id) => document.getElementById(id);

// emfind's element range options as its help lists them: [letter, what it counts].
function elementRows(help) {
  const rows = [];
  let inRanges = false;
  for (const line of help.split('\n')) {
    if (/^\S/.test(line)) inRanges = line.startsWith('Element ranges');
    const row = inRanges && /^\s+-(\w), --[\w-]+=a-b\s+(\S+) atoms from a to b\.$/.exec(line);
    if (row) rows.push([row[1], row[2]]);
  }
  return rows;
}

function buildRanges(rows) {
  const box = $('ranges');
  for (const [letter, name] of rows) {
    const label = document.createElement('label');
    label.textContent = `${name} `;
    const input = document.createElement('input');
    input.name = `r${letter}`;
    input.id = `range-${letter}`;
    input.dataset.letter = letter;
    input.placeholder = 'min-max';
    input.title = `emfind -${letter}: the count range of ${name}, as 0-10`;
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

// The measured nominal pattern of the search form ("M+1:17.4,M+2:1.9"), drawn beside a
// candidate's pattern.
function measuredPattern(text) {
  if (!text) return null;
  const peaks = [];
  for (const part of text.split(',')) {
    const match = /^\s*M\+(\d+)\s*:\s*([0-9.eE+-]+)\s*$/.exec(part);
    if (match) peaks.push({ offset: Number(match[1]), percent: Number(match[2]) });
  }
  return peaks.length ? peaks : null;
}
