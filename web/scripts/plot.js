// The plot of a pattern: a stick per peak against its mass (nominal peaks) or m/z (fine
// sticks, centroids), the profile under the centroids, the measured pattern beside them.

const SVG = 'http://www.w3.org/2000/svg';

function svgElement(name, attributes, text) {
  const element = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  if (text !== undefined) element.textContent = text;
  return element;
}

// peaks: [{mass|mz, percent, label?}]; points: the profile [{mz, percent}]; measured:
// [{offset, percent}] from the first peak's nominal mass. A peak's label (a spectrum's
// fragment formula) is written above its stick. target: the id of the plot's box.
function renderPlot(peaks, { points = [], measured = null, title = '', target = 'plot' } = {}) {
  const plot = $(target);
  plot.replaceChildren();
  if (!peaks.length) return;
  const exact = peaks[0].mz !== undefined;
  const at = (peak) => (exact ? peak.mz : peak.mass);
  const labelled = peaks.some((peak) => peak.label);
  const width = 560; const height = labelled ? 300 : 240; const left = 48; const bottom = 36; const top = labelled ? 84 : 24;
  // Not Math.min(...list): a profile spectrum's hundreds of thousands of points overflow
  // the stack as arguments.
  const lowest = peaks.reduce((low, peak) => Math.min(low, at(peak)), Infinity);
  const highest = peaks.reduce((high, peak) => Math.max(high, at(peak)), -Infinity);
  // Room for the labels, which lean right.
  const pad = labelled ? Math.max(2, 0.08 * (highest - lowest)) : 0.5;
  const first = Math.floor(lowest) - pad;
  const last = Math.max(Math.ceil(highest) + pad, first + 4);
  const x = (position) => left + (width - left - 10) * (position - first) / (last - first);
  const y = (percent) => top + (height - top - bottom) * (1 - percent / 100);
  const unit = x(1) - x(0);
  const barWidth = exact ? 2 : Math.max(unit * (measured ? 0.35 : 0.6), 1);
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
  const bar = (position, percent, shift, className, hover) => {
    const rect = svgElement('rect', { class: className, x: x(position) + shift, y: y(percent), width: barWidth, height: Math.max(y(0) - y(percent), 0.5) });
    rect.append(svgElement('title', {}, hover));
    svg.append(rect);
  };
  for (const peak of peaks) {
    const hover = `${exact ? 'm/z ' : ''}${at(peak)}: ${peak.percent} %${peak.label ? `, ${peak.label}` : ''}`;
    bar(at(peak), peak.percent, measured ? -barWidth : -barWidth / 2, peak.label ? 'bar explained' : 'bar', hover);
    if (peak.label) {
      const [px, py] = [x(at(peak)), y(peak.percent) - 3];
      svg.append(svgElement('text', { x: px, y: py, class: 'legend fragment', transform: `rotate(-60 ${px} ${py})` }, peak.label));
    }
  }
  if (measured) {
    const base = exact ? Math.round(peaks[0].mz) : peaks[0].mass;
    for (const m of measured) bar(base + m.offset, m.percent, 0, 'bar measured', `measured M+${m.offset}: ${m.percent} %`);
    svg.append(svgElement('text', { x: width - 200, y: 15, class: 'legend', fill: '#e8710a' }, 'orange: measured'));
  }
  svg.append(svgElement('text', { x: (width + left) / 2, y: height - 6, 'text-anchor': 'middle', class: 'legend' }, exact ? 'm/z' : 'nominal mass'));
  plot.append(svg);
}
