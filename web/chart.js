// The distribution, drawn. The worker reads the program's --tally output
// ("sum count\n" a line, sums ascending) into what the chart needs
// (tallyChart); the page draws that as SVG and says in a sentence what is
// drawn (drawChart, chartSentence). Nothing here runs on loading.
'use strict';

// Up to this many sums, each is drawn; beyond, bins of equal width.
const chartEach = 4096;
const chartBins = 1000;
const chartTopsNamed = 10;

// Calls line(sum, count, text) for each line of the tally held in chunks
// (Uint8Arrays): the sum as a number (rounded beyond 2^53), its count, and
// a function giving the sum exactly, as text, while the call lasts.
// Returns the last sum, as text.
function tallyLines(chunks, line) {
  let digits = new Uint8Array(24);
  let previous = new Uint8Array(24);
  let length = 0;
  let previousLength = 0;
  let sum = 0;
  let count = 0;
  let inCount = false;
  const text = () => String.fromCharCode(...digits.subarray(0, length));
  for (const chunk of chunks) {
    for (let i = 0; i < chunk.length; ++i) {
      const b = chunk[i];
      if (b === 10) {
        line(digits[0] === 45 ? -sum : sum, count, text);
        [digits, previous, previousLength, length] = [previous, digits, length, 0];
        sum = 0;
        count = 0;
        inCount = false;
      } else if (b === 32) {
        inCount = true;
      } else if (inCount) {
        count = count * 10 + (b - 48);
      } else {
        digits[length++] = b;
        if (b !== 45) {
          sum = sum * 10 + (b - 48);
        }
      }
    }
  }
  return String.fromCharCode(...previous.subarray(0, previousLength));
}

// What the chart of a tally needs: {sums, best, tops, topSums (the first
// few, as text), low and high (as text), binned, width (sums a bin spans),
// xs and counts (each sum's, or each bin's largest count, with its middle)}.
function tallyChart(chunks) {
  const chart = {sums: 0, best: 0, tops: 0, topSums: [], low: '', high: '', lowX: 0, highX: 0,
    binned: false, width: 1, xs: [], counts: []};
  // Everything but the bins in one pass: the tally's first and last lines
  // are its range.
  chart.high = tallyLines(chunks, (x, count, text) => {
    if (++chart.sums === 1) {
      chart.low = text();
      chart.lowX = x;
    }
    chart.highX = x;
    if (count > chart.best) {
      chart.best = count;
      chart.tops = 0;
      chart.topSums = [];
    }
    if (count === chart.best && ++chart.tops <= chartTopsNamed) {
      chart.topSums.push(text());
    }
    if (chart.sums <= chartEach) {
      chart.xs.push(x);
      chart.counts.push(count);
    }
  });
  chart.binned = chart.sums > chartEach;
  if (chart.binned) {
    const span = chart.highX - chart.lowX;
    const bins = new Array(chartBins).fill(0);
    tallyLines(chunks, (x, count) => {
      const b = Math.min(chartBins - 1, Math.floor(((x - chart.lowX) / span) * chartBins));
      bins[b] = Math.max(bins[b], count);
    });
    chart.width = span / chartBins;
    chart.xs = bins.map((_, b) => chart.lowX + (b + 0.5) * chart.width);
    chart.counts = bins;
  }
  return chart;
}

// A number as a chart labels it: grouped, or in powers of ten when long.
function chartNumber(v) {
  if (Math.abs(v) < 1e7) {
    return Math.round(v).toLocaleString('en-US');
  }
  return v.toExponential(2).replace(/\.?0+e/, 'e').replace('e+', 'e');
}

// About n round values from low to high, whole numbers at least.
function chartTicks(low, high, n) {
  if (high <= low) {
    return [low];
  }
  const raw = (high - low) / n;
  const power = 10 ** Math.floor(Math.log10(raw));
  const step = Math.max(1, [1, 2, 5, 10].map((m) => m * power).find((s) => s >= raw));
  const ticks = [];
  for (let t = Math.ceil(low / step) * step; t <= high; t += step) {
    ticks.push(t);
  }
  return ticks;
}

// What the chart shows, in words: its text alternative.
function chartSentence(c) {
  const sums = c.sums === 1 ? `the one sum, ${c.low}` :
    `all ${c.sums.toLocaleString('en-US')} distinct sums from ${c.low} to ${c.high}`;
  const bins = c.binned ? ` It is drawn in ${c.counts.length.toLocaleString('en-US')} bins of about ` +
    `${chartNumber(Math.max(1, c.width))} sums each, more sums than can be drawn one by one; ` +
    'each bar is as tall as the largest count in its bin.' : '';
  const named = c.topSums.join(', ') + (c.tops > c.topSums.length ? ' and more' : '');
  const tops = c.tops === 1 ? `the sum ${named}` : c.tops === c.sums && c.sums > 1 ? `every one of them (${named})` :
    `${c.tops.toLocaleString('en-US')} sums (${named})`;
  return `The chart shows how many subsets give each sum, for ${sums}.${bins} ` +
    `The largest count, ${c.best.toLocaleString('en-US')}, is reached by ${tops}, marked in the chart. ` +
    'Save the tally gives the whole table: each sum, a space and its count, a line each.';
}

// Draws chart c into box as SVG, as wide as the box.
function drawChart(box, c) {
  const ns = 'http://www.w3.org/2000/svg';
  const make = (name, attributes, text) => {
    const e = document.createElementNS(ns, name);
    Object.entries(attributes).forEach(([k, v]) => e.setAttribute(k, v));
    if (text !== undefined) {
      e.textContent = text;
    }
    return e;
  };
  const width = Math.max(240, box.clientWidth);
  const narrow = width < 500;
  const height = narrow ? 240 : 300;
  const countTicks = chartTicks(0, c.best, 4);
  // Room at the left for the count's name and its longest tick label.
  const left = 30 + 7.5 * Math.max(...countTicks.map((t) => chartNumber(t).length));
  const right = 16;
  const top = 28;
  const bottom = 44;
  const plotWidth = width - left - right;
  const plotHeight = height - top - bottom;
  const span = c.highX - c.lowX;
  const xOf = (x) => left + (span > 0 ? ((x - c.lowX) / span) * plotWidth : plotWidth / 2);
  const yOf = (count) => top + plotHeight - (count / c.best) * plotHeight;
  const svg = make('svg', {width, height, viewBox: `0 0 ${width} ${height}`, role: 'img',
    'aria-labelledby': 'chart-said', class: 'chart'});

  // Axes, their ticks and names.
  const axes = [`M${left},${top} V${top + plotHeight} H${left + plotWidth}`];
  for (const t of countTicks) {
    axes.push(`M${left - 4},${yOf(t)} h4`);
    svg.append(make('text', {x: left - 7, y: yOf(t) + 4, 'text-anchor': 'end', class: 'tick'}, chartNumber(t)));
  }
  // Sum ticks: round values, or each sum where few are drawn one by one.
  const xTicks = !c.binned && c.sums <= (narrow ? 6 : 12) ? c.xs : chartTicks(c.lowX, c.highX, narrow ? 4 : 6);
  for (const t of xTicks) {
    axes.push(`M${xOf(t)},${top + plotHeight} v4`);
    svg.append(make('text', {x: xOf(t), y: top + plotHeight + 17, 'text-anchor': 'middle', class: 'tick'},
      chartNumber(t)));
  }
  svg.append(make('path', {d: axes.join(' '), class: 'axis'}));
  svg.append(make('text', {x: left + plotWidth / 2, y: height - 6, 'text-anchor': 'middle', class: 'name'},
    c.binned ? 'sum (in bins)' : 'sum'));
  svg.append(make('text', {x: 12, y: top + plotHeight / 2, 'text-anchor': 'middle', class: 'name',
    transform: `rotate(-90 12 ${top + plotHeight / 2})`}, 'count'));

  // A bar a sum or bin, the tops in their own colour.
  const slot = c.binned ? plotWidth / c.counts.length : span > 0 ? plotWidth / (span + 1) : 8;
  // Bars of a few pixels or less touch, so that many read as an area.
  const bar = Math.max(1, Math.min(slot >= 4 ? slot * 0.8 : slot, 12));
  const bars = [];
  const tops = [];
  c.xs.forEach((x, i) => {
    if (c.counts[i] > 0) {
      (c.counts[i] === c.best ? tops : bars).push(`M${xOf(x).toFixed(2)},${top + plotHeight} V${yOf(c.counts[i]).toFixed(2)}`);
    }
  });
  svg.append(make('path', {d: bars.join(' '), class: 'bar', 'stroke-width': bar}));
  svg.append(make('path', {d: tops.join(' '), class: 'top', 'stroke-width': bar}));

  // The largest count, and where few sums reach it, those sums.
  svg.append(make('path', {d: `M${left},${top} H${left + plotWidth}`, class: 'best'}));
  const topXs = c.xs.filter((_, i) => c.counts[i] === c.best);
  const label = c.tops <= 3 ? `top: ${c.topSums.join(', ')}` : `top: ${c.tops.toLocaleString('en-US')} sums`;
  const middle = topXs.reduce((a, x) => a + xOf(x), 0) / topXs.length;
  const anchor = middle < left + plotWidth * 0.2 ? 'start' : middle > left + plotWidth * 0.8 ? 'end' : 'middle';
  svg.append(make('text', {x: middle, y: top - 8, 'text-anchor': anchor, class: 'top-label'},
    `${label} (count ${c.best.toLocaleString('en-US')})`));
  if (c.tops <= chartTopsNamed) {
    topXs.forEach((x) => svg.append(make('circle', {cx: xOf(x), cy: top, r: 3.5, class: 'top-mark'})));
  }
  box.replaceChildren(svg);
}
