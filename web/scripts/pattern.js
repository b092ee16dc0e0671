// The isotope pattern: isotope's JSON record into the plot and the peak table. A nominal
// pattern, the fine sticks (--fine) or the centroids at a resolving power, of a molecule
// or of an ion of it.

const pattern = { formula: null, peaks: [], ms: 0 };

async function runPattern(measured) {
  const state = formState($('pattern-form'));
  saveAddress(search.state ? 'search' : 'pattern');
  if (!(state.get('formula') || '').trim()) {
    refuse('pattern', 'formula', 'Give a formula, such as C6H12O6.');
    return;
  }
  document.body.dataset.state = 'busy';
  try {
    const requests = [{ argv: patternArguments(state, 'json'), input: '' }];
    // At a resolving power the profile is drawn under the centroids.
    if (state.get('resolution') && state.get('view') !== 'fine')
      requests.push({ argv: patternArguments(state, 'json', ['--profile']), input: '' });
    const [result, profile] = await runner.run(requests);
    const refused = showErrors('pattern', [result]);
    pattern.ms = result.ms;
    pattern.peaks = [];
    let record = null;
    if (!refused) {
      record = JSON.parse(result.stdout.split('\n')[0]);
      pattern.formula = record.formula;
      pattern.peaks = record.peaks || record.centroids || record.sticks || [];
    }
    const ion = record && record.ion ? ` as ${record.ion}` : '';
    const title = `${pattern.formula}${ion} (${pattern.ms.toFixed(1)} ms)`;
    const points = !refused && profile && profile.status === 0 ? JSON.parse(profile.stdout.split('\n')[0]).points || [] : [];
    renderPlot(pattern.peaks, { points, measured, title });
    renderPeaks(pattern.peaks);
    $('pattern-downloads').hidden = refused;
    document.body.dataset.state = refused ? 'refused' : 'done';
  } catch (error) {
    document.body.dataset.state = 'cancelled';
    $('pattern-errors').textContent = error.message;
  }
}
