// Starting the page: the worker, the element rows from emfind's help, the options this build
// of the programs has, and the runs a shared address asks for.

async function detectOptions() {
  // The long options of the ion layer are not on the classic help screen: ask each program
  // whether it knows the option, by its refusal of an unknown one.
  const rows = [...document.querySelectorAll('.optional[data-option]')];
  const results = await runner.run(rows.map((row) => ({ argv: [row.dataset.program || 'emfind', `${row.dataset.option}=`], input: '' })));
  rows.forEach((row, i) => { row.hidden = results[i].stderr.includes(`unknown option '${row.dataset.option}'`); });
}

async function start() {
  runner.start();
  $('search-form').addEventListener('submit', (event) => { event.preventDefault(); runSearch(); });
  $('pattern-form').addEventListener('submit', (event) => { event.preventDefault(); runPattern(null); });
  $('spectra-form').addEventListener('submit', (event) => { event.preventDefault(); runSpectra(); });
  $('spectra-file').addEventListener('change', () => runSpectra());
  $('cancel-button').addEventListener('click', () => runner.cancel());
  $('spectra-cancel').addEventListener('click', cancelSpectra);
  for (const button of document.querySelectorAll('#search-downloads button')) button.addEventListener('click', () => download('search', button.dataset.format));
  for (const button of document.querySelectorAll('#pattern-downloads button')) button.addEventListener('click', () => download('pattern', button.dataset.format));

  await runner.ready;
  const [help] = await runner.run([{ argv: ['emfind', '--help'], input: '' }]);
  buildRanges(elementRows(help.stdout));
  const state = new URLSearchParams(location.hash.slice(1));
  restoreForm($('search-form'), state);
  restoreForm($('pattern-form'), state);
  await detectOptions();
  $('status').textContent = 'Ready.';
  document.body.dataset.state = 'ready';
  // A shared link restores both panels: the search it ran, and the pattern beside it.
  if (state.get('run') === 'search') await runSearch();
  if (state.get('formula')) await runPattern(state.get('run') === 'search' ? measuredPattern(state.get('pattern')) : null);
}

// For scripts driving the page (tests/web): the same calls the buttons make.
window.masstoolsPage = { runner, search, pattern, spectra, runSearch, runPattern, runSpectra, downloadText, elementRows };

start();
