// The forms as the programs' own arguments: the page computes nothing the programs print.

function searchArguments(state, format) {
  const args = [`--format=${format}`];
  const tol = state.get('tol');
  if (tol !== null) args.push(state.get('unit') === 'ppm' ? `--ppm=${tol}` : `--tolerance=${tol}`);
  else if (state.get('unit') === 'ppm') args.push('--ppm=5');
  const ions = [state.get('ions'), state.get('ionmore')].filter(Boolean).join(',');
  if (ions) args.push(`--ion=${ions}`);
  else if (state.get('charge')) args.push(state.get('charge'));
  for (const input of document.querySelectorAll('#ranges input')) {
    const range = state.get(input.name);
    if (range !== null) args.push(`-${input.dataset.letter}${range.trim()}`);
  }
  if (state.get('alphabet')) args.push(`--elements=${state.get('alphabet')}`);
  if (state.get('rules')) args.push(`--rules=${state.get('rules')}`);
  if (state.get('pattern')) args.push(`--pattern=${state.get('pattern')}`);
  if (state.get('sort')) args.push(`--sort=${state.get('sort')}`);
  return args;
}

// emfind --spectra over a file the page wrote into the module's file system, with the
// search form's alphabet, rules, precursor tolerance and ion types.
function spectraArguments(state, search, name) {
  const args = [`--spectra=${name}`, '--format=json', '--annotate', `--top=${state.get('top') || 3}`];
  if (state.get('fppm')) args.push(`--fragment-ppm=${state.get('fppm')}`);
  const tol = search.get('tol');
  if (tol !== null) args.push(search.get('unit') === 'ppm' ? `--ppm=${tol}` : `--tolerance=${tol}`);
  const ions = [search.get('ions'), search.get('ionmore')].filter(Boolean).join(',');
  if (ions) args.push(`--ion=${ions}`);
  if (search.get('alphabet')) args.push(`--elements=${search.get('alphabet')}`);
  if (search.get('rules')) args.push(`--rules=${search.get('rules')}`);
  return ['emfind', ...args];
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

// isotope's arguments: the ion type goes to the program, which forms the ion's formula.
function patternArguments(state, format, extra = []) {
  const args = [`--format=${format}`, ...extra];
  if (state.get('view') === 'fine') args.push('--fine');
  if (state.get('resolution')) args.push(`--resolution=${state.get('resolution')}`);
  if (state.get('analyzer')) args.push(`--analyzer=${state.get('analyzer')}`);
  const ion = (state.get('pion') || '').trim();
  if (ion) args.push(`--ion=${ion}`);
  args.push('--', (state.get('formula') || '').trim());
  return ['isotope', ...args];
}

function joinOutputs(results, format) {
  // Each run of a data format starts with the header row; the list's output has it once.
  if (format === 'json') return results.map((r) => r.stdout).join('');
  return results.map((r, i) => (i === 0 ? r.stdout : r.stdout.slice(r.stdout.indexOf('\n') + 1))).join('');
}
