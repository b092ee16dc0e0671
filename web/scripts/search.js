// The composition search: emfind's JSON lines into the candidate table.

async function runSearch() {
  const state = formState($('search-form'));
  saveAddress('search');
  const runs = searchRuns(state, 'json');
  if (runs.length === 0) {
    refuse('search', 'mz', 'Give a measured m/z, or a mass list with one mass a line.');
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
    renderCandidates(showCandidatePattern);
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

// A candidate's row shows the pattern of its ion beside the measured pattern, if any.
function showCandidatePattern(row) {
  $('formula').value = row.formula;
  $('pattern-ion').value = row.ion || '';
  runPattern(measuredPattern(search.state && search.state.get('pattern')));
}
