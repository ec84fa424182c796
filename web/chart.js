// The distribution, drawn from what the worker read of the program's
// --tally output (tally.js): layout() decides the axis, drawChart() draws
// it as SVG and chartSentence() says in words what it shows, the chart's
// text alternative.
//
// The sum axis is linear. It is cut only at gaps far wider than all the
// sums beside them take together (never at some of many equal gaps), each
// cut marked //, and its runs of sums then lettered A, B, ... and named in
// the sentence, exactly. Up to 4,096 distinct sums, a bar a sum gives its
// count; beyond, bars of equal bins give how many subsets each bin holds
// (a histogram), the bins that hold the top sums in their own colour.

export const chartFar = 20n; // a cut gap is this many times wider than the rest of the sums' extent
const chartRunsMost = 52; // letters A-Z, a-z

// Numbers as the page writes them: digits grouped by threes, exactly, from
// a decimal text, a BigInt or a safe integer.
export function grouped(v) {
  const [, sign, digits] = String(v).match(/^(-?)([0-9]+)$/);
  return sign + digits.replace(/\B(?=([0-9]{3})+$)/g, ',');
}

// A list of numbers, each grouped, apart by semicolons: "18; 1,000,018".
export const listed = (values) => values.map(grouped).join('; ');

const superscript = (e) => String(e).replace(/[-0-9]/g, (d) => '⁻⁰¹²³⁴⁵⁶⁷⁸⁹'['-0123456789'.indexOf(d)]);
// A round number (a BigInt) as few digits times a power of ten, exactly:
// 4.5×10¹⁸; null where that takes more than four digits or is no shorter.
function short(v) {
  const [, sign, digits] = String(v).match(/^(-?)([0-9]+)$/);
  const kept = digits.replace(/0+$/, '');
  const e = digits.length - 1;
  if (kept.length > 4 || e < 4) {
    return null;
  }
  return `${sign}${kept[0]}${kept.length > 1 ? `.${kept.slice(1)}` : ''}×10${superscript(e)}`;
}

// Round values within [low, high] (BigInts), a step of 1, 2 or 5 times a
// power of ten apart, about n of them.
function roundTicks(low, high, n) {
  if (high <= low || n < 1) {
    return [];
  }
  const raw = (high - low) / BigInt(Math.max(1, Math.floor(n)));
  let step = 1n;
  for (let p = 1n; step < raw || step === 0n; p *= 10n) {
    step = [1n, 2n, 5n, 10n].map((m) => m * p).find((s) => s >= raw) ?? 10n * p;
  }
  const ticks = [];
  let t = low >= 0n ? (low + step - 1n) / step * step : -(-low / step * step);
  for (; t <= high; t += step) {
    ticks.push(t);
  }
  return ticks;
}

// The runs of the sum axis: the items (each sum, or the reader's segments)
// between the gaps that are cut. A gap of g missing integers is cut where
// g is more than chartFar times the integers that remain once it and every
// wider gap are cut; the most gaps that satisfy that are cut, at most 51.
export function layout(r) {
  const items = r.each ? r.each.map(([t]) => ({low: BigInt(t), high: BigInt(t)}))
    : r.segments.map((s) => ({low: BigInt(s.low), high: BigInt(s.high)}));
  const total = BigInt(r.high) - BigInt(r.low) + 1n;
  const gaps = items.slice(1).map((it, i) => ({i, g: it.low - items[i].high - 1n}))
    .sort((a, b) => (a.g < b.g ? 1 : a.g > b.g ? -1 : a.i - b.i));
  let cut = 0;
  let removed = 0n;
  gaps.slice(0, chartRunsMost - 1).forEach(({g}, k) => {
    removed += g;
    if (g > 0n && g > chartFar * (total - removed)) {
      cut = k + 1;
    }
  });
  const cuts = new Set(gaps.slice(0, cut).map(({i}) => i));
  const runs = [{low: items[0].low, high: items[0].high, first: 0}];
  items.slice(1).forEach((it, i) => {
    if (cuts.has(i)) {
      runs.push({low: it.low, high: it.high, first: i + 1});
    } else {
      runs[runs.length - 1].high = it.high;
    }
  });
  runs.forEach((run, i) => {
    run.letter = runs.length > 1 ? 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'[i] : '';
    run.integers = Number(run.high - run.low + 1n);
  });
  return runs;
}

// What the chart shows, in words: its text alternative, read once.
export function chartSentence(r, runs) {
  const sums = r.sums === 1 ? `the one sum, ${grouped(r.low)}` :
    `all ${grouped(r.sums)} distinct sums from ${grouped(r.low)} to ${grouped(r.high)}`;
  const what = r.each ? `The chart shows how many subsets give each sum, a bar a sum, for ${sums}` :
    `There are more sums than can be drawn one by one, so the chart is a histogram of ${sums}: each bar is a bin ` +
    `of equal width, as tall as the number of subsets whose sums fall in it${r.tops < r.sums ?
      ', and the bins that hold a top sum are in the top colour' : ''}`;
  const axis = runs.length === 1 ? ' The sum axis is linear.' :
    ` The sum axis is linear within each run of sums, and cut, marked //, at the ${runs.length === 2 ? 'gap' :
      `${runs.length - 1} gaps`} between them, each far wider than all the sums beside it take: ` +
    `${runs.map((run) => `${run.letter}, ${run.low === run.high ? grouped(run.low) :
      `${grouped(run.low)} to ${grouped(run.high)}`}`).join('; ')}.`;
  const named = listed(r.topSums) + (r.tops > r.topSums.length ? '; and more' : '');
  const tops = r.tops === 1 ? `the sum ${named}` : r.tops === r.sums && r.sums > 1 ? `every one of them (${named})` :
    `${grouped(r.tops)} sums (${named})`;
  const marked = r.each || r.tops < r.sums ? ', marked in the chart' : '';
  return `${what}.${axis} The largest count, ${grouped(r.best)}, is reached by ${tops}${marked}. ` +
    'Save the tally gives the whole table: each sum, a space and its count, a line each.';
}

// Draws the chart of r into box as SVG, as wide as the box; hidden from
// assistive technology, which reads the sentence instead.
export function drawChart(box, r, runs) {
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
  const svg = make('svg', {width, height: 0, 'aria-hidden': 'true', class: 'chart'});
  box.replaceChildren(svg);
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

  // The bars: a sum's count, or a bin's subsets, by run.
  const binned = !r.each;
  const left0 = 30;
  const right = 12;
  const top = 36;
  const gap = runs.length > 1 ? Math.min(14, (width - left0 - right) / 4 / runs.length) : 0;

  // Each run's place: a share of the plot by its integers, a few pixels at least.
  const integers = runs.reduce((n, run) => n + run.integers, 0);
  const place = (from, plotWidth) => {
    const room = plotWidth - gap * (runs.length - 1);
    const least = Math.min(24, room / runs.length / 2);
    let at = from;
    runs.forEach((run) => {
      run.at = at;
      run.px = least + (room - least * runs.length) * run.integers / integers;
      at += run.px + gap;
    });
  };
  place(left0 + 50, width - left0 - 50 - right); // till the count axis's labels are known

  // Heights first: the count axis's labels set the plot's left edge.
  let highest = r.best;
  const binsOf = []; // binned: per run, [{from, to (integers from the run's low), subsets, top}]
  if (binned) {
    const least = BigInt(r.low);
    runs.forEach((run) => {
      const segs = r.segments.slice(run.first, runs[runs.indexOf(run) + 1]?.first ?? r.segments.length);
      const base = segs[0].base;
      const lowAt = Number(run.low - least - BigInt(base));
      let w = Math.max(...segs.map((s) => s.width));
      while (run.integers / w > Math.max(1, run.px / 2.5)) {
        w *= 2;
      }
      const bins = new Map();
      for (const s of segs) {
        s.subsets.forEach((k, b) => {
          if (s.held[b]) {
            const j = Math.floor((s.base - base + s.start + b * s.width) / w);
            const bin = bins.get(j) ?? {j, subsets: 0, top: false};
            bin.subsets += k;
            bin.top ||= s.most[b] === r.best && r.tops < r.sums;
            bins.set(j, bin);
          }
        });
      }
      run.width = w;
      binsOf.push([...bins.values()].map((bin) => ({from: bin.j * w - lowAt, to: (bin.j + 1) * w - lowAt,
        subsets: bin.subsets, top: bin.top})));
    });
    highest = Math.max(...binsOf.flat().map((b) => b.subsets));
  }
  const countTicks = roundTicks(0n, BigInt(highest), narrow ? 4 : 5).map(Number);
  const left = Math.ceil(left0 + Math.max(...countTicks.map((t) => textWidth(grouped(t)))));
  const plotWidth = width - left - right;

  place(left, plotWidth);
  // A place within a run, in integers from its low (the middle of one).
  const xIn = (run, d) => run.at + (Math.min(Math.max(d, 0), run.integers) / run.integers) * run.px;
  const xOf = (run, v) => xIn(run, Number(v - run.low) + 0.5);

  // The sum axis's labels: round values written out, or short where that
  // is exact and shorter, each where it fits whole, clear of the others,
  // and on a cut axis beneath its own run (within half a cut of it).
  const rows = [[], [], []];
  const labels = [];
  const put = (row, x, text, kind = 'tick sum-tick', run = null) => {
    const w = textWidth(text);
    const from = Math.min(Math.max(x - w / 2, 1), width - 1 - w);
    const beside = run && runs.length > 1 && (from < run.at - gap / 2 || from + w > run.at + run.px + gap / 2);
    if (from > x || from + w < x || beside || rows[row].some(([a, b]) => from < b + 8 && a < from + w + 8)) {
      return false;
    }
    rows[row].push([from, from + w]);
    labels.push({row, x: from + w / 2, text, kind});
    return true;
  };
  const ticks = [];
  runs.forEach((run) => {
    if (run.low === run.high) {
      if (put(0, xOf(run, run.low), grouped(run.low), undefined, run)) {
        ticks.push([run, run.low]);
      }
      return;
    }
    // The most round values whose labels fit between them.
    for (let n = Math.max(1, Math.floor(run.px / 40)); n >= 1; n = Math.floor(n / 1.5)) {
      const values = roundTicks(run.low, run.high, n);
      const forms = values.map((v) => short(v) ?? grouped(v));
      const full = values.map(grouped);
      const spacing = values.length > 1 ? xOf(run, values[1]) - xOf(run, values[0]) : run.px;
      const form = Math.max(...full.map((t) => textWidth(t))) + 8 <= spacing ? full : forms;
      if (values.length && Math.max(...form.map((t) => textWidth(t))) + 8 <= spacing) {
        const kept = rows[0].length;
        const placed = values.filter((v, i) => put(0, xOf(run, v), form[i], undefined, run));
        if (placed.length && (placed.length === values.length || n === 1)) {
          placed.forEach((v) => ticks.push([run, v]));
          return;
        }
        rows[0].length = kept;
        labels.splice(labels.length - placed.length, placed.length);
      }
    }
    // Else its first sum alone, where that fits.
    if (put(0, xOf(run, run.low), grouped(run.low), undefined, run)) {
      ticks.push([run, run.low]);
    }
  });
  // Runs lettered beneath, as the sentence names them.
  runs.forEach((run) => {
    if (run.letter) {
      const middle = (run.at + run.at + run.px) / 2;
      put(1, middle, run.letter, 'tick run-letter') || put(2, middle, run.letter, 'tick run-letter');
    }
  });
  const lettered = runs.length > 1;
  const twoRows = labels.some((l) => l.row === 2);
  const bottom = 48 + (lettered ? 20 : 0) + (twoRows ? 16 : 0);
  const height = (narrow ? 240 : 300) + (lettered ? 20 : 0) + (twoRows ? 16 : 0);
  const plotHeight = height - top - bottom;
  const base = top + plotHeight;
  const yOf = (k) => base - (k / highest) * plotHeight;
  svg.setAttribute('height', height);
  svg.setAttribute('viewBox', `0 0 ${width} ${height}`);
  probe.remove();

  // Axes, ticks and names; the sum axis cut between runs, marked //.
  const axes = [`M${left},${top} V${base}`];
  const marks = [];
  runs.forEach((run, i) => {
    axes.push(`M${run.at.toFixed(2)},${base} H${(run.at + run.px).toFixed(2)}`);
    if (i > 0) {
      const x = run.at - gap / 2;
      const d = Math.min(3, gap / 4);
      marks.push(`M${(x - d - 2).toFixed(2)},${base + 5} l4,-10 M${(x + d - 2).toFixed(2)},${base + 5} l4,-10`);
    }
    if (run.letter) {
      const [a, b] = [run.at + 1, run.at + run.px - 1].map((v) => v.toFixed(2));
      axes.push(`M${a},${base + 25} v3 H${b} v-3`);
    }
  });
  if (marks.length) {
    svg.append(make('path', {d: marks.join(' '), class: 'break'}));
  }
  for (const t of countTicks) {
    axes.push(`M${left - 4},${yOf(t).toFixed(2)} h4`);
    svg.append(make('text', {x: left - 7, y: yOf(t) + 4, 'text-anchor': 'end', class: 'tick count-tick'}, grouped(t)));
  }
  for (const [run, v] of ticks) {
    axes.push(`M${xOf(run, v).toFixed(2)},${base} v4`);
  }
  for (const l of labels) {
    svg.append(make('text', {x: l.x.toFixed(2), y: base + 19 + (l.row ? 22 + 16 * (l.row - 1) : 0) + (l.row ? 2 : 0),
      'text-anchor': 'middle', class: l.kind}, l.text));
  }
  svg.append(make('path', {d: axes.join(' '), class: 'axis'}));
  // A bin's width, written out where that fits, else as the power of two it is.
  const bin = binned ? Math.min(...runs.map((run) => run.width)) : 0;
  const more = runs.some((run) => run.width !== bin) ? ' or more' : '';
  const power = `2${superscript(Math.log2(bin))}`;
  const names = [`sum (bins of ${grouped(bin)}${more} integers)`, `sum (bins of ${power}${more} integers)`,
    `sum (bins of ${power}${more})`];
  svg.append(make('text', {x: left + plotWidth / 2, y: height - 6, 'text-anchor': 'middle', class: 'name'},
    binned ? names.find((n) => textWidth(n, 'name') <= plotWidth) ?? names[2] : 'sum'));
  svg.append(make('text', {x: 12, y: top + plotHeight / 2, 'text-anchor': 'middle', class: 'name',
    transform: `rotate(-90 12 ${top + plotHeight / 2})`}, binned ? 'subsets in bin' : 'count'));

  // The bars, the tops in their own colour.
  const bars = [];
  const tops = [];
  const dots = [];
  if (binned) {
    // A bar as wide as a whole bin of the narrowest, less a pixel between bars where they are wide.
    const whole = Math.min(...runs.map((run) => (run.width / run.integers) * run.px));
    const w = Math.max(1, whole - (whole >= 4 ? 1 : 0));
    runs.forEach((run, k) => {
      for (const bin of binsOf[k]) {
        const [a, b] = [xIn(run, bin.from), xIn(run, bin.to)];
        const x = Math.min(Math.max((a + b) / 2, run.at + w / 2), run.at + run.px - w / 2);
        (bin.top ? tops : bars).push(`M${x.toFixed(2)},${base} V${yOf(bin.subsets).toFixed(2)}`);
      }
    });
    svg.append(make('path', {d: bars.join(' '), class: 'bar', 'stroke-width': w}));
    svg.append(make('path', {d: tops.join(' '), class: 'top', 'stroke-width': w}));
    if (r.tops <= r.topSums.length) {
      r.topSums.forEach((t) => {
        const v = BigInt(t);
        const run = runs.find((x) => v <= x.high);
        dots.push([xOf(run, v), base + 1]);
      });
    }
  } else {
    let spacing = Infinity;
    const place = r.each.map(([t, k]) => {
      const v = BigInt(t);
      const run = runs.find((x) => v <= x.high);
      return [xOf(run, v), k, run];
    });
    place.slice(1).forEach(([x, , run], i) => {
      if (run === place[i][2]) {
        spacing = Math.min(spacing, x - place[i][0]);
      }
    });
    // As wide as the space between neighbouring sums lets, 12 px at most;
    // a lone sum in its run, as wide as that run.
    spacing = Math.min(spacing, ...runs.filter((run) => run.low === run.high).map((run) => run.px));
    const bar = Math.max(1, Math.min(12, spacing >= 4 ? spacing * 0.8 : spacing));
    const inside = (x) => Math.min(Math.max(x, left + bar / 2), left + plotWidth - bar / 2);
    for (const [x, k] of place) {
      (k === r.best ? tops : bars).push(`M${inside(x).toFixed(2)},${base} V${yOf(k).toFixed(2)}`);
      if (k === r.best && r.tops <= 10) {
        dots.push([inside(x), yOf(k)]);
      }
    }
    svg.append(make('path', {d: bars.join(' '), class: 'bar', 'stroke-width': bar}));
    svg.append(make('path', {d: tops.join(' '), class: 'top', 'stroke-width': bar}));
    svg.append(make('path', {d: `M${left},${top} H${left + plotWidth}`, class: 'best'}));
  }
  dots.forEach(([cx, cy]) => svg.append(make('circle', {cx: cx.toFixed(2), cy: cy.toFixed(2), r: 3.5, class: 'top-mark'})));

  // The top label: the sums themselves where few and they fit, else how
  // many; shorter still where even that does not fit.
  const count = grouped(r.best);
  const forms = [
    ...(r.tops <= 3 && r.tops === r.topSums.length ? [`top: ${listed(r.topSums)} (count ${count})`] : []),
    `top: ${grouped(r.tops)} ${r.tops === 1 ? 'sum' : 'sums'} (count ${count})`,
    `top count ${count}`,
  ];
  const label = forms.find((f) => textWidth(f, 'top-label') <= width - 4) ?? forms[forms.length - 1];
  const xs = dots.length ? dots.map(([x]) => x) : [left + plotWidth / 2];
  const middle = xs.reduce((a, x) => a + x, 0) / xs.length;
  const w = textWidth(label, 'top-label');
  const x = Math.max(Math.min(middle - w / 2, width - 2 - w), 2);
  svg.append(make('text', {x: x.toFixed(2), y: top - 20, class: 'top-label'}, label));
}
