// The distribution, drawn. The worker reads the program's --tally output
// ("sum count\n" a line, sums ascending) into what the chart needs
// (tallyChart); the page draws that as SVG and says in a sentence what is
// drawn (drawChart, chartSentence). Nothing here runs on loading.
'use strict';

// Up to this many sums, each is drawn; beyond, bins of equal width in each
// run of sums.
const chartEach = 4096;
const chartBins = 1000;
const chartTopsNamed = 10;
const chartGaps = 8; // the widest gaps between sums, kept to cut out of a binned axis

// Calls line(sum, count, text, before, last) for each line of the tally held
// in chunks (Uint8Arrays): the sum as a number (rounded beyond 2^53), its
// count, functions giving the sum and the one before it exactly, as text,
// while the call lasts, and the sum's last 14 digits, exactly, with its sign.
// Returns the last sum, as text.
const chartLast = 1e14;
function tallyLines(chunks, line) {
  let digits = new Uint8Array(24);
  let previous = new Uint8Array(24);
  let length = 0;
  let previousLength = 0;
  let sum = 0;
  let last = 0;
  let count = 0;
  let inCount = false;
  const text = () => String.fromCharCode(...digits.subarray(0, length));
  const before = () => String.fromCharCode(...previous.subarray(0, previousLength));
  for (const chunk of chunks) {
    for (let i = 0; i < chunk.length; ++i) {
      const b = chunk[i];
      if (b === 10) {
        const sign = digits[0] === 45 ? -1 : 1;
        line(sign * sum, count, text, before, sign * last);
        [digits, previous, previousLength, length] = [previous, digits, length, 0];
        sum = 0;
        last = 0;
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
          last = (last * 10 + (b - 48)) % chartLast;
        }
      }
    }
  }
  return String.fromCharCode(...previous.subarray(0, previousLength));
}

// What the chart of a tally needs: {sums, best, tops, topSums (the first
// few, as text), low and high (as text), binned, and either texts (each
// sum, as text) or, binned, width (about the span of a bin), most (the
// most sums a bin holds) and runs (of sums, with the wide gaps between
// them left out: [{low, high (as text), first (its first bin), bins}]);
// xs and counts: each sum's, or each bin's largest count with its middle}.
function tallyChart(chunks) {
  const chart = {sums: 0, best: 0, tops: 0, topSums: [], low: '', high: '', lowX: 0, highX: 0,
    binned: false, width: 1, most: 1, texts: [], xs: [], counts: []};
  // Everything but the bins in one pass: the tally's first and last lines
  // are its range.
  // The widest gaps between neighbours, widest first: [{d, low, high}].
  const gaps = [];
  chart.high = tallyLines(chunks, (x, count, text, before) => {
    if (++chart.sums === 1) {
      chart.low = text();
      chart.lowX = x;
    } else if (gaps.length < chartGaps || x - chart.highX > gaps[gaps.length - 1].d) {
      gaps.splice(gaps.length === chartGaps ? -1 : gaps.length, 1, {d: x - chart.highX, low: before(), high: text()});
      gaps.sort((a, b) => b.d - a.d);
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
      chart.texts.push(text());
    }
  });
  chart.binned = chart.sums > chartEach;
  if (chart.binned) {
    // A gap is left out where it would take a twentieth of the axis or more.
    // Reckoned exactly: the sums' numbers are not, beyond 2^53.
    let span = BigInt(chart.high) - BigInt(chart.low);
    const cut = [];
    for (const g of gaps) {
      const d = BigInt(g.high) - BigInt(g.low);
      if (d * 20n < span) {
        break;
      }
      cut.push(g);
      span -= d;
    }
    span = Number(span);
    cut.sort((a, b) => (BigInt(a.low) < BigInt(b.low) ? -1 : 1));
    const ends = [chart.low, ...cut.flatMap((g) => [g.low, g.high]), chart.high];
    // A sum's distance from a base {x, last, span}: exact from its last
    // digits where the base's span is short enough for them.
    const base = (low, high) => ({x: Number(low), last: Number(BigInt(low) % BigInt(chartLast)),
      span: Number(BigInt(high) - BigInt(low))});
    const from = (b, x, last) => (b.span < chartLast ? (((last - b.last) % chartLast) + chartLast) % chartLast : x - b.x);
    const whole = base(chart.low, chart.high);
    chart.runs = [];
    for (let i = 0, first = 0; i < ends.length; i += 2) {
      const [low, high] = [ends[i], ends[i + 1]];
      const run = {low, high, first, ...base(low, high), end: base(chart.low, high).span};
      run.bins = Math.max(1, Math.round((chartBins * run.span) / span));
      chart.runs.push(run);
      first += run.bins;
    }
    const all = chart.runs.reduce((n, run) => n + run.bins, 0);
    const bins = new Array(all).fill(0);
    const held = new Array(all).fill(0);
    let r = 0;
    tallyLines(chunks, (x, count, _, __, last) => {
      while (from(whole, x, last) > chart.runs[r].end && r + 1 < chart.runs.length) {
        ++r;
      }
      const run = chart.runs[r];
      const b = run.first + (run.span > 0 ? Math.min(run.bins - 1, Math.floor((from(run, x, last) / run.span) * run.bins)) : 0);
      bins[b] = Math.max(bins[b], count);
      ++held[b];
    });
    chart.width = span / all;
    chart.most = Math.max(...held);
    chart.xs = [];
    chart.counts = bins;
    chart.texts = [];
  }
  return chart;
}

// Numbers as the page writes them: digits grouped by threes, exactly, from
// a decimal text, a BigInt or a safe integer.
function chartNumber(v) {
  const [, sign, digits] = String(v).match(/^(-?)([0-9]+)$/);
  return sign + digits.replace(/\B(?=([0-9]{3})+$)/g, ',');
}

// The short form, for labels that cannot fit whole: a few significant
// digits times a power of ten, 4.61×10¹⁸; below 10,000, the number itself.
const superscript = (e) => String(e).replace(/[-0-9]/g, (d) => '⁻⁰¹²³⁴⁵⁶⁷⁸⁹'['-0123456789'.indexOf(d)]);
function chartShort(v, digits) {
  const b = BigInt(v);
  if ((b < 0n ? -b : b) < 10000n) {
    return chartNumber(b);
  }
  const [m, e] = Number(b).toExponential(digits - 1).split('e');
  return `${m.replace(/\.?0+$/, '')}×10${superscript(Number(e))}`;
}

// About n round values from low to high (BigInts), whole numbers at least.
function chartTicks(low, high, n) {
  if (high <= low) {
    return [low];
  }
  const raw = Number(high - low) / n;
  const power = 10 ** Math.floor(Math.log10(raw));
  const step = BigInt(Math.max(1, [1, 2, 5, 10].map((m) => m * power).find((s) => s >= raw)));
  const ticks = [];
  let t = low / step * step;
  for (t = t < low ? t + step : t; t <= high; t += step) {
    ticks.push(t);
  }
  return ticks;
}

// A width, said: one decimal below 100, else grouped.
const chartAbout = (w) => w < 100 ? String(Math.round(w * 10) / 10) : chartNumber(Math.round(w));

// What the chart shows, in words: its text alternative.
function chartSentence(c) {
  const sums = c.sums === 1 ? `the one sum, ${chartNumber(c.low)}` :
    `all ${chartNumber(c.sums)} distinct sums from ${chartNumber(c.low)} to ${chartNumber(c.high)}`;
  const bins = c.binned ? ` There are more sums than can be drawn one by one, so it is drawn in ` +
    `${chartNumber(c.counts.length)} bins, each spanning about ${chartAbout(c.width)} consecutive integers and ` +
    `holding at most ${chartNumber(c.most)} of the sums; each bar is as tall as the largest count in its bin.` +
    (c.runs.length < 2 ? '' : ` The axis leaves out the ${c.runs.length === 2 ? 'gap' : `${c.runs.length - 1} gaps`} ` +
      `between its ${c.runs.length} runs of sums, marked //.`) : '';
  const named = c.topSums.map(chartNumber).join(', ') + (c.tops > c.topSums.length ? ' and more' : '');
  const tops = c.tops === 1 ? `the sum ${named}` : c.tops === c.sums && c.sums > 1 ? `every one of them (${named})` :
    `${chartNumber(c.tops)} sums (${named})`;
  return `The chart shows how many subsets give each sum, for ${sums}.${bins} ` +
    `The largest count, ${chartNumber(c.best)}, is reached by ${tops}, marked in the chart. ` +
    'Save the tally gives the whole table: each sum, a space and its count, a line each.';
}

// The sums drawn one by one, on an axis of a slot per integer: runs of
// sums close together share one, and wide gaps between them are cut out
// of the axis (breaks), so that few sums far apart still get wide marks.
// Gives {runs: [{start, end (BigInts), at (px from the plot's left)}],
// slot, gap (a break's width)}.
const chartMinSlot = 3; // px: the narrowest mark of a sum with room for it
const chartBreak = 16; // px
function chartRuns(sums, plotWidth) {
  const values = sums.map(BigInt);
  // The gaps between neighbours, in integers missing, widest last.
  const gaps = values.slice(1).map((v, i) => ({i, missing: v - values[i] - 1n})).filter((g) => g.missing > 0n)
    .sort((a, b) => (a.missing < b.missing ? -1 : a.missing > b.missing ? 1 : a.i - b.i));
  let units = values.length;
  let breaks = gaps.length;
  // Breaks narrower where there are many, a quarter of the plot at most.
  let gap = Math.min(chartBreak, plotWidth / 4 / (breaks + 1));
  const slotOf = (u, k) => (plotWidth - gap * k) / u;
  const cut = new Set();
  // Gaps are kept in the axis while that leaves slots of 6 px, or narrows
  // them no more than a break would.
  for (const g of gaps) {
    const merged = slotOf(units + Number(g.missing), breaks - 1);
    if (g.missing < BigInt(plotWidth) && (merged >= 6 || merged >= slotOf(units, breaks))) {
      units += Number(g.missing);
      --breaks;
    } else {
      cut.add(g.i);
    }
  }
  let slot = slotOf(units, breaks);
  if (slot < chartMinSlot && breaks > 0) {
    gap = Math.max(0, (plotWidth - chartMinSlot * units) / breaks);
    slot = slotOf(units, breaks);
  }
  const runs = [{start: values[0], end: values[0], at: 0}];
  values.slice(1).forEach((v, i) => {
    const run = runs[runs.length - 1];
    if (cut.has(i)) {
      runs.push({start: v, end: v, at: run.at + Number(run.end - run.start + 1n) * slot + gap});
    } else {
      run.end = v;
    }
  });
  runs.forEach((run) => {
    run.px = Number(run.end - run.start + 1n) * slot;
  });
  return {runs, slot, gap};
}

// The same for bins in runs (tallyChart), each run's bins side by side.
function chartBinRuns(c, plotWidth) {
  const gap = Math.min(chartBreak, plotWidth / 4 / c.runs.length);
  const slot = (plotWidth - gap * (c.runs.length - 1)) / c.counts.length;
  let at = 0;
  const runs = c.runs.map((r) => {
    const run = {start: BigInt(r.low), end: BigInt(r.high), at, px: r.bins * slot, first: r.first, bins: r.bins};
    at += run.px + gap;
    return run;
  });
  return {runs, slot, gap};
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
  const svg = make('svg', {width, height: 0, role: 'img', 'aria-labelledby': 'chart-said', class: 'chart'});
  box.replaceChildren(svg);
  // Text widths as drawn (an estimate where nothing is laid out).
  const probe = svg.appendChild(make('text', {class: 'tick'}));
  const measured = new Map();
  const textWidth = (text, kind = 'tick') => {
    const key = `${kind} ${text}`;
    if (!measured.has(key)) {
      probe.setAttribute('class', kind);
      probe.textContent = text;
      measured.set(key, probe.getComputedTextLength() || 7.5 * text.length);
    }
    return measured.get(key);
  };

  const countTicks = chartTicks(0n, BigInt(c.best), narrow ? 4 : 5).map(Number);
  // Room at the left for the count's name and its longest tick label.
  const left = Math.ceil(30 + Math.max(...countTicks.map((t) => textWidth(chartNumber(t)))));
  const right = 12;
  const top = 28;
  const plotWidth = width - left - right;
  const low = BigInt(c.low);
  const high = BigInt(c.high);

  // Where each sum or bin goes, and the sum axis's labels.
  const layout = !c.binned ? chartRuns(c.texts, plotWidth) : c.runs.length > 1 ? chartBinRuns(c, plotWidth) : null;
  let xOf; // a sum's or bin's middle, by its index
  let xAt; // any value's place, as a BigInt, for ticks
  let slot;
  const breaks = [];
  if (layout && c.binned) {
    slot = layout.slot;
    const last = layout.runs[layout.runs.length - 1];
    xOf = (i) => {
      const run = layout.runs.find((r) => i < r.first + r.bins);
      return left + run.at + (i - run.first + 0.5) * slot;
    };
    xAt = (v) => {
      const run = layout.runs.find((r) => v <= r.end) ?? last;
      const w = Number(run.end - run.start);
      return left + run.at + (w > 0 ? (Number(v - run.start) / w) * run.px : slot / 2);
    };
  } else if (layout) {
    slot = layout.slot;
    const runOf = [];
    let r = 0;
    c.texts.forEach((t, i) => {
      const v = BigInt(t);
      while (v > layout.runs[r].end) {
        ++r;
      }
      runOf[i] = layout.runs[r];
    });
    const place = (run, v) => left + run.at + (Number(v - run.start) + 0.5) * slot;
    xOf = (i) => place(runOf[i], BigInt(c.texts[i]));
    xAt = (v) => place(layout.runs.find((run) => v <= run.end), v);
  } else {
    // Bins, or a sum at each end of a plain axis.
    const span = Number(high - low);
    slot = c.binned ? plotWidth / c.counts.length : plotWidth / c.sums;
    const inner = plotWidth - slot;
    xOf = c.binned ? (i) => left + (i + 0.5) * slot : (i) => left + slot / 2 + (span > 0 ? ((c.xs[i] - c.lowX) / span) * inner : 0);
    xAt = (v) => left + slot / 2 + (span > 0 ? (Number(v - low) / span) * inner : 0);
  }
  layout?.runs.slice(1).forEach((run) => breaks.push(left + run.at - layout.gap / 2));

  // The sum axis's labels: each placed where it fits whole within the
  // chart, clear of the others in its row, and said once.
  const rows = [[], []];
  const said = new Set();
  const labels = [];
  const put = (row, x, text, run) => {
    const w = textWidth(text);
    const from = Math.min(Math.max(x - w / 2, 1), width - 1 - w);
    if (said.has(text) || from > x || from + w < x ||
        rows[row].some(([a, b]) => from < b + 8 && a < from + w + 8)) {
      return false;
    }
    rows[row].push([from, from + w]);
    said.add(text);
    labels.push({row, x: from + w / 2, text, run});
    return true;
  };
  const fits = (texts, room) => Math.max(...texts.map((t) => textWidth(t))) + 8 <= room;
  // Round values of [a, b] at most one a room's width.
  const roundTicks = (a, b, room, form) => {
    for (let n = Math.max(1, Math.floor(room / 10)); n >= 1; n = Math.floor(n / 1.5)) {
      const ticks = chartTicks(a, b, n);
      const per = ticks.length > 1 ? Math.abs(xAt(ticks[1]) - xAt(ticks[0])) : room;
      if (fits(ticks.map(form), per) || n === 1) {
        return ticks;
      }
    }
    return [a];
  };
  const ticks = [];
  let form = chartNumber;
  let captions = false;
  const brackets = []; // runs whose caption spans them
  if (layout) {
    // Each run's first sum, then round values within it, then its last.
    const runTicks = (run) => {
      return roundTicks(run.start, run.end, run.px, form).filter((t) => t !== run.start);
    };
    const lay = (f) => {
      form = f;
      rows[0] = [];
      rows[1] = [];
      said.clear();
      labels.length = 0;
      return layout.runs.every((run) => put(0, xAt(run.start), f(run.start)));
    };
    // Written out where every run's first sum and round values fit so.
    if (lay(chartNumber) && layout.runs.every((run) => runTicks(run).every((t) => put(0, xAt(t), chartNumber(t))))) {
      layout.runs.forEach((run) => {
        ticks.push(run.start, ...runTicks(run));
        if (put(0, xAt(run.end), chartNumber(run.end))) {
          ticks.push(run.end);
        }
      });
    } else {
      // The short form: each run's first sum written out below it, and in
      // the run, the last digits that differ from it (…906); runs of short
      // numbers as they are.
      captions = true;
      const tailOf = (run) => (v) => {
        const whole = chartNumber(v);
        const kept = whole.split(',').slice(-Math.ceil((String(run.end - run.start).length + 1) / 4)).join(',');
        return kept.length < whole.replace(/^-/, '').length ? `…${kept}` : whole;
      };
      const long = layout.runs.filter((run) => tailOf(run)(run.start) !== chartNumber(run.start));
      const starts = long.map((run) => run.start);
      const lay = (f) => {
        rows[0] = [];
        rows[1] = [];
        said.clear();
        labels.length = 0;
        return new Set(starts.map(f)).size === starts.length &&
          long.every((run) => put(1, (xAt(run.start) + xAt(run.end)) / 2, f(run.start), run));
      };
      for (let digits = 3; !lay(chartNumber) && !lay((v) => chartShort(v, digits)) && digits < 19; ++digits) {
        // more digits, till the short forms differ and fit
      }
      layout.runs.forEach((run, i) => {
        const tail = tailOf(run);
        const room = (i + 1 < layout.runs.length ? layout.runs[i + 1].at : plotWidth) - run.at;
        ticks.push(run.start);
        if (!long.includes(run) || run.end > run.start) {
          put(0, xAt(run.start), tail(run.start));
        }
        if (run.end > run.start && labels.some((l) => l.run === run)) {
          brackets.push(run);
        }
        roundTicks(run.start, run.end, room, tail).filter((t) => t !== run.start).forEach((t) => {
          ticks.push(t);
          put(0, xAt(t), tail(t));
        });
      });
    }
  } else {
    // Round values, grouped; the short form throughout where they cannot fit.
    let t = roundTicks(low, high, plotWidth, chartNumber);
    if (t.length < 2 && high > low) {
      form = (v) => chartShort(v, 3);
      t = roundTicks(low, high, plotWidth, form);
    }
    t.forEach((v) => {
      ticks.push(v);
      put(0, xAt(v), form(v));
    });
  }

  const bottom = captions ? 68 : 48;
  const height = (narrow ? 240 : 300) + (captions ? 20 : 0);
  const plotHeight = height - top - bottom;
  const base = top + plotHeight;
  const yOf = (count) => base - (count / c.best) * plotHeight;
  svg.setAttribute('height', height);
  svg.setAttribute('viewBox', `0 0 ${width} ${height}`);
  probe.remove();

  // Axes, their ticks and names; the sum axis cut at each break, marked //.
  const axes = [`M${left},${top} V${base}`];
  const cuts = [];
  let from = left;
  // Two strokes across the axis a break, narrower where breaks are.
  const across = Math.min(4, (layout?.gap ?? 0) / 3);
  for (const x of breaks) {
    axes.push(`M${from.toFixed(2)},${base} H${(x - across).toFixed(2)}`);
    cuts.push(`M${(x - 1.5 * across).toFixed(2)},${base + 5} l${across},-10 M${x.toFixed(2)},${base + 5} l${across},-10`);
    from = x + across;
  }
  axes.push(`M${from.toFixed(2)},${base} H${left + plotWidth}`);
  if (cuts.length) {
    svg.append(make('path', {d: cuts.join(' '), class: 'break'}));
  }
  if (brackets.length) {
    svg.append(make('path', {class: 'axis', d: brackets.map((run) => {
      const [a, b] = [xAt(run.start) - slot / 2 + 1, xAt(run.end) + slot / 2 - 1].map((v) => v.toFixed(2));
      return `M${a},${base + 23} v3 H${b} v-3`;
    }).join(' ')}));
  }
  for (const t of countTicks) {
    axes.push(`M${left - 4},${yOf(t)} h4`);
    svg.append(make('text', {x: left - 7, y: yOf(t) + 4, 'text-anchor': 'end', class: 'tick count-tick'}, chartNumber(t)));
  }
  for (const t of ticks) {
    axes.push(`M${xAt(t).toFixed(2)},${base} v4`);
  }
  for (const l of labels) {
    svg.append(make('text', {x: l.x.toFixed(2), y: base + 19 + 20 * l.row, 'text-anchor': 'middle',
      class: `tick sum-tick${l.row ? ' caption' : ''}`}, l.text));
  }
  svg.append(make('path', {d: axes.join(' '), class: 'axis'}));
  svg.append(make('text', {x: left + plotWidth / 2, y: height - 6, 'text-anchor': 'middle', class: 'name'},
    c.binned ? 'sum (in bins)' : 'sum'));
  svg.append(make('text', {x: 12, y: top + plotHeight / 2, 'text-anchor': 'middle', class: 'name',
    transform: `rotate(-90 12 ${top + plotHeight / 2})`}, 'count'));

  // A bar a sum or bin, the tops in their own colour, each within its slot.
  // Bars of a few pixels or less touch, so that many read as an area.
  // Thinner than a pixel, they would not show: at least that, within the plot.
  const bar = Math.max(1, Math.min(slot >= 4 ? slot * 0.8 : slot, 12));
  const inside = (x) => Math.min(Math.max(x, left + bar / 2), left + plotWidth - bar / 2);
  const bars = [];
  const tops = [];
  c.counts.forEach((_, i) => {
    if (c.counts[i] > 0) {
      (c.counts[i] === c.best ? tops : bars).push(`M${inside(xOf(i)).toFixed(2)},${base} V${yOf(c.counts[i]).toFixed(2)}`);
    }
  });
  svg.append(make('path', {d: bars.join(' '), class: 'bar', 'stroke-width': bar}));
  svg.append(make('path', {d: tops.join(' '), class: 'top', 'stroke-width': bar}));

  // The largest count, and where few sums reach it, those sums.
  svg.append(make('path', {d: `M${left},${top} H${left + plotWidth}`, class: 'best'}));
  const topIs = c.counts.map((k, i) => (k === c.best ? i : -1)).filter((i) => i >= 0);
  const count = ` (count ${chartNumber(c.best)})`;
  let label = `top: ${c.topSums.map(chartNumber).join(', ')}${count}`;
  if (c.tops > 3 || textWidth(label, 'top-label') > width - left) {
    label = `top: ${chartNumber(c.tops)} sums${count}`;
  }
  const middle = topIs.reduce((a, i) => a + xOf(i), 0) / topIs.length;
  const w = textWidth(label, 'top-label');
  const x = Math.max(Math.min(middle - w / 2, width - 1 - w), left - 7);
  svg.append(make('text', {x: x.toFixed(2), y: top - 8, class: 'top-label'}, label));
  if (c.tops <= chartTopsNamed) {
    topIs.forEach((i) => svg.append(make('circle', {cx: xOf(i), cy: top, r: 3.5, class: 'top-mark'})));
  }
}
