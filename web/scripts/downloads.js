// Downloads: the table as the program writes it in a format, every digit as printed: the same
// run again in that format.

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

async function downloadText(table, format) {
  if (table === 'search') {
    const results = await runner.run(searchRuns(search.state || formState($('search-form')), format));
    return joinOutputs(results, format);
  }
  const [result] = await runner.run([{ argv: patternArguments(formState($('pattern-form')), format), input: '' }]);
  return result.stdout;
}

async function download(table, format) {
  const text = await downloadText(table, format);
  saveText(text, `${table === 'search' ? 'compositions' : 'pattern'}.${format}`, TYPES[format]);
}
