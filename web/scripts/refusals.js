// A refusal shows the program's own words, and names and marks the form field they are about.

// Each program message names its option; the field that gives that option.
const OPTION_FIELDS = {
  search: {
    '-m': 'mz', '--mass': 'mz', '-t': 'tol', '--tolerance': 'tol', '--ppm': 'tol', '--ion': 'ion-more',
    '--pattern': 'pattern', '--elements': 'alphabet', '--rules': 'rules', '--sort': 'sort',
  },
  pattern: {
    '--ion': 'pattern-ion', '--resolution': 'resolution', '--analyzer': 'analyzer', '--fine': 'view',
  },
  spectra: {
    '--top': 'spectra-top', '--fragment-ppm': 'fragment-ppm', '--spectra': 'spectra-file', '--ppm': 'tol',
    '--tolerance': 'tol', '--ion': 'ion-more', '--elements': 'alphabet', '--rules': 'rules',
  },
};

// The id of the field a message line is about, or null.
function refusedField(panel, line) {
  const option = /option (-[-a-zA-Z0-9]+)/i.exec(line);
  if (option) {
    const named = OPTION_FIELDS[panel][option[1]];
    if (named) return named;
    if (panel === 'search' && /^-\w$/.test(option[1]) && $(`range-${option[1][1]}`)) return `range-${option[1][1]}`;
  }
  if (panel === 'search' && /line \d+/.test(line)) return 'list';
  if (panel === 'pattern' && line) return 'formula';
  if (panel === 'spectra' && line) return 'spectra-file';  // a bad entry, named by file and line
  return null;
}

// The words of a field's label ("Tolerance", "Carbon").
function fieldName(id) {
  const field = $(id);
  const label = document.querySelector(`label[for="${id}"]`) || field.closest('label');
  return (label ? label.firstChild.textContent : id).trim();
}

// Shows the messages of results; true when there were any (a warning refuses too: a field
// read other than as written is refused, as a typo would be).
function showErrors(panel, results) {
  const text = results.map((r) => r.stderr).join('');
  $(`${panel}-errors`).textContent = text;
  for (const input of document.querySelectorAll(`#${panel}-form .invalid`)) input.classList.remove('invalid');
  const named = [];
  for (const line of text.split('\n')) {
    const id = refusedField(panel, line);
    if (!id || !$(id)) continue;
    $(id).classList.add('invalid');
    if (!named.includes(id)) named.push(id);
  }
  $(`${panel}-fields`).textContent = named.length ? `Check: ${named.map(fieldName).join(', ')}.` : '';
  $(`${panel}-fields`).dataset.fields = named.join(' ');
  return text !== '';
}

// A refusal of the page's own, before any program runs.
function refuse(panel, id, text) {
  showErrors(panel, [{ stderr: text }]);
  $(id).classList.add('invalid');
  $(`${panel}-fields`).textContent = `Check: ${fieldName(id)}.`;
  $(`${panel}-fields`).dataset.fields = id;
  document.body.dataset.state = 'refused';
}
