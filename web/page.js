// The page: checks the input as the program will read it (check.js), runs
// the program in a worker (worker.js), shows the time taken and offers Stop,
// then shows what the program wrote and its exit status, then the
// distribution, drawn from a second run with --tally (chart.js).
import {inputCheck} from './check.js';
import {chartSentence, drawChart, grouped, layout, listed} from './chart.js';

const $ = (id) => document.getElementById(id);
const form = $('form');
const input = $('input');
const check = $('check');
const run = $('run');
const stop = $('stop');
const elapsed = $('elapsed');
const result = $('result');
const status = $('status');
const output = $('output');
const message = $('message');
const copied = $('copied');

let worker = null; // the running one
let started = 0;
let ticker = 0;
const noOutput = {blob: new Blob([]), head: new Uint8Array(0), size: 0, spaces: 0};
let bytes = noOutput; // the last run's standard output (worker.js)
let ranInput = ''; // the last run's input
let ran = null; // what inputCheck.read() made of it

const seconds = (ms, digits) => `${(ms / 1000).toFixed(digits)} s`;
const integer = (t) => /^[+-]?[0-9]+$/.test(t);
const counted = (k, word) => `${grouped(k)} ${word}${k === 1 ? '' : 's'}`;
const encoded = (text) => new TextEncoder().encode(text); // as the worker gives it
const stored = (key, value) => {
  try {
    if (value === undefined) {
      localStorage.removeItem(key);
    } else {
      localStorage.setItem(key, value);
    }
  } catch {
    // no storage, or too little: nothing kept
  }
};
const storedValue = (key) => {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
};

// WebAssembly's memory ends at 4 GiB, where the tally cannot grow; a
// distinct sum takes 40 bytes of it (the WebAssembly build's tally entry:
// a tree node of four 4-byte words, its sum and count, and the allocator's
// 8 bytes, as the program's "about" figure reckons it). A browser may end
// the tab well before that: from a tally of about half a GiB, the page says
// so before the run.
const wasmMemory = 4 * 2 ** 30;
const entry = 40;
const tabWarning = 2 ** 29;

// How long the last run here that ran out of memory took, and after how
// many distinct sums, kept across reloads: a run's time to "out of memory"
// is mostly that of building the sums that fit, while a run that succeeds
// spends most of its time writing them out, so only such a run tells it.
const outOfMemoryKey = 'subset-sum-mode out of memory';
function measured(took, err) {
  const sums = /^subset-sum-mode: out of memory after ([0-9]+) distinct sums/.exec(new TextDecoder().decode(err));
  if (sums) {
    stored(outOfMemoryKey, JSON.stringify({seconds: took / 1000, sums: Number(sums[1])}));
    showCheck();
  }
}
function about(s) {
  return s < 90 ? `${Math.max(1, Math.round(s))} ${Math.round(s) > 1 ? 'seconds' : 'second'}` :
    `${Math.round(s / 60)} minutes`;
}

// A warning where the input's tally can outgrow the tab or WebAssembly's
// memory, with about how long a run takes to find out, as measured here.
function tooLarge(read) {
  const need = read.bound * BigInt(entry);
  if (need < BigInt(tabWarning)) {
    return [];
  }
  const size = `up to ${grouped(read.bound)} distinct sums, about ${inputCheck.amount(need)} at ${entry} bytes a sum`;
  let last = null;
  try {
    last = JSON.parse(storedValue(outOfMemoryKey));
  } catch {
    // none kept
  }
  const time = last?.seconds > 0 ? `, after about ${about(last.seconds)} or more (the last run here that ran ` +
    `out of memory did so after ${seconds(last.seconds * 1000, 1)}, at ${grouped(last.sums)} distinct sums)` : '';
  if (need > BigInt(wasmMemory)) {
    return [['bad', `This input can give ${size}: more than WebAssembly's 4 GiB, so the run will most likely end ` +
      `with “out of memory”${time}, unless the browser ends the tab first. The command-line program has no such ` +
      'limit, and its “out of memory” message names the memory a run needs.']];
  }
  return [['warn', `This input can give ${size}. A browser may end the tab before the run ends where it lets ` +
    'a tab have less; the command-line program needs no more than that.']];
}

// What the program will make of the input, said before it runs: the count
// comes first, and the program reads exactly that many values after it.
// The program's refusal, where it will refuse the input, comes word for
// word from inputCheck.read().
function describe(text) {
  const read = inputCheck.read(encoded(text));
  const said = [];
  const tokens = text.split(/[ \t\n\v\f\r]+/).filter((t) => t !== '');
  const first = tokens[0];
  let all = '';
  if (tokens.length === 1) {
    all = ` If ${first} is a value, put the count, 1, in front of it.`;
  } else if (tokens.length <= 29) {
    all = ` If all ${tokens.length} numbers are values, put their count, ${tokens.length}, in front.`;
  }
  if (tokens.length === 0) {
    said.push(['warn', 'No count yet: the input starts with the count n, then n values.']);
  } else if (!integer(first) && !read.named) { // else the refusal names it
    const shown = first.length > 20 ? `${first.slice(0, 20)}…` : first;
    said.push(['bad', `The input must start with the count, a whole number from 0 to 29, not “${shown}”.`]);
  } else if (Number(first) < 0 || Number(first) > 29) {
    said.push(['bad', `The first number, ${first}, is taken as the count, which must be from 0 to 29.${all}`]);
  } else if (read.ends) {
    const values = tokens.length - 1;
    said.push(['bad', `The count is ${first}, but only ${counted(values, 'value')} ` +
      `${values === 1 ? 'follows' : 'follow'} it.`]);
  }
  if (read.refusal) {
    said.push(['bad', `The program will refuse this input:\n${read.refusal}`]);
    return said;
  }
  const n = read.n;
  const subsets = counted(2 ** n, 'subset');
  if (read.unread > 0) {
    // Counted as the program's warning counts them: the numbers after the values.
    const values = n === 1 ? 'the first number after it is read as the value' :
      `the first ${n} numbers after it are read as the values`;
    said.push(['warn', `The count is ${n}, so ${values}; the ${counted(read.unread, 'number')} after ` +
      `${n === 1 ? 'that one' : 'those'} ${read.unread === 1 ? 'is' : 'are'} not read.${all}`]);
  } else {
    said.push(['', `Count ${n} and ${counted(n, 'value')}: ${subsets}.`]);
  }
  if (n >= 27) {
    said.push(['warn', `${subsets}: a run may take seconds to minutes.`]);
  }
  return said.concat(tooLarge(read));
}

// After a run whose input held more numbers than its count: which were used.
function used(read) {
  if (!read || read.refusal || read.unread === 0) {
    return '';
  }
  const shown = read.n <= 5 ? ` (${listed(read.values)})` : '';
  return ` The count was ${read.n}, so ${read.n === 1 ? 'one value was' : `${read.n} values were`} ` +
    `read${shown}; the ${counted(read.unread, 'number')} after ${read.n === 1 ? 'it' : 'them'} ` +
    `${read.unread === 1 ? 'was' : 'were'} not read.`;
}

function showCheck() {
  check.replaceChildren(...describe(input.value).map(([kind, text]) => {
    const line = document.createElement('span');
    line.className = kind;
    line.textContent = text;
    return line;
  }));
}

// A result shown is that of an earlier input once the input changes: it
// says so, and what would give the old run's bytes is disabled.
function stale(on) {
  result.classList.toggle('stale', on);
  $('stale').hidden = !on;
  for (const id of ['copy', 'save', 'save-tally', 'draw']) {
    $(id).disabled = on;
  }
  if (on) {
    elapsed.textContent = '';
  }
}

function busy(on) {
  run.disabled = on;
  stop.disabled = !on;
  input.readOnly = on;
  clearInterval(ticker);
  if (on) {
    started = performance.now();
    elapsed.textContent = 'Running: 0.0 s';
    ticker = setInterval(() => {
      elapsed.textContent = `Running: ${seconds(performance.now() - started, 1)}`;
    }, 100);
  }
}

// A run in progress, kept where a reload finds it: a run that ends the tab
// never says it ended, and the page says so when it is loaded again.
const runningKey = 'subset-sum-mode running';
function running(kind, text, read) {
  if (!kind) {
    stored(runningKey);
    return;
  }
  const need = read && !read.refusal ? read.bound * BigInt(entry) : 0n;
  stored(runningKey, JSON.stringify({kind, text, n: read?.n, bound: String(read?.bound ?? ''),
    need: need ? inputCheck.amount(need) : '', started: Date.now()}));
}
function ended() {
  const kept = storedValue(runningKey);
  stored(runningKey);
  let last;
  try {
    last = JSON.parse(kept);
  } catch {
    return;
  }
  if (!last?.kind) {
    return;
  }
  const what = last.kind === 'chart' ? 'The chart’s run with --tally' : 'The last run';
  const sums = last.bound ? `, which can give up to ${grouped(last.bound)} distinct sums (about ${last.need})` : '';
  $('ended').textContent = `${what} of ${last.text === input.value ? 'this input' : 'an input'}${sums}, started ` +
    `${new Date(last.started).toLocaleString('en-US')}, never ended: the browser ended the tab, most likely for ` +
    'want of memory. Run fewer values, or the command-line program, which has all of the machine’s memory and, ' +
    'where that runs out too, names after “about” the memory the run needs.';
  $('ended').hidden = false;
}

// The first line of the program's message, without its name: the reason.
const reason = (err) => new TextDecoder().decode(err).split('\n')[0].replace(/^subset-sum-mode: /, '');

// Shows a finished run: status null where the program gave none.
function show(status_, out, err, note) {
  const took = performance.now() - started;
  busy(false);
  running();
  worker.terminate();
  worker = null;
  bytes = out;
  const text = shownText(out);
  elapsed.textContent = `Took ${seconds(took, 2)}`;
  let said;
  if (status_ === 0) {
    // The first line is the largest count; each sum after it ends in a space.
    const best = text.slice(0, text.indexOf('\n'));
    said = `Exit status 0: success. The largest count is ${grouped(best)}, reached by ${counted(out.spaces, 'sum')}.` +
      used(ran);
  } else if (status_ === null) {
    said = note;
  } else {
    const why = reason(err) || (status_ === 2 ? 'a usage error' : 'refused input, or a failure while running');
    said = `Exit status ${status_}: ${why.replace(/\.?$/, '.')}`;
    measured(took, err);
  }
  status.textContent = said;
  status.className = status_ === 0 ? '' : 'bad';
  output.value = text;
  copied.textContent = '';
  $('output-part').hidden = out.size === 0;
  message.textContent = new TextDecoder().decode(err);
  $('message-part').hidden = err.length === 0;
  result.hidden = false;
  stale(false);
  $('result-title').focus();
  offerChart(status_, took);
}

// The start of a run's output, as shown: all of it up to headSize bytes,
// else the whole lines and sums within them, and a line saying so.
function shownText(out) {
  let head = out.head;
  const cut = head.length < out.size;
  if (cut) {
    head = head.subarray(0, Math.max(head.lastIndexOf(32), head.lastIndexOf(10)) + 1);
  }
  $('cut').hidden = !cut;
  $('cut').textContent = cut ? `Shown: the first ${grouped(head.length)} of ${grouped(out.size)} bytes. ` +
    'Save as file keeps them all.' : '';
  return new TextDecoder().decode(head);
}

// The distribution: the program again with --tally on the run's input, at
// once where the input is small enough, else when asked; then the chart
// (chart.js). The chart's status says when the run starts and ends; the
// time so far shows beside it, unannounced.
const draw = $('draw');
const saveTally = $('save-tally');
const chartBox = $('chart-box');
const chartStatus = $('chart-status');
const chartTime = $('chart-time');
let tally = null; // {worker, started, ticker} while a --tally run goes
let drawn = null; // {tally, runs, blob} once drawn
// Drawn at once up to these many subsets and distinct sums (the input's
// bound), so that an input is drawn alike each time: 1..25 (2^25 subsets,
// 326 sums) and 20 powers of two (2^20 sums) take a second or two each.
const chartSubsets = 2 ** 25;
const chartSums = 2 ** 20;
const atOnce = (read) => !!read && !read.refusal && 2 ** read.n <= chartSubsets && read.bound <= BigInt(chartSums);

// Lets go of what the last run and its chart hold, before a new run.
function release() {
  bytes = noOutput;
  drawn = null;
  stopDrawing();
  chartBox.replaceChildren();
  output.value = '';
  result.hidden = true;
}

function offerChart(status_, took) {
  drawn = null;
  stopDrawing();
  chartBox.replaceChildren();
  $('chart-said').textContent = '';
  $('chart-figure').hidden = true;
  saveTally.hidden = true;
  chartTime.textContent = '';
  $('chart-part').hidden = status_ !== 0;
  if (status_ !== 0) {
    return;
  }
  if (atOnce(ran)) {
    drawDistribution();
  } else {
    draw.textContent = 'Draw the distribution';
    chartStatus.textContent = `The chart runs the program again, with --tally: about ${seconds(took, 1)}.`;
  }
}

function drawDistribution() {
  if (tally) {
    cancelDrawing();
    return;
  }
  const w = new Worker('worker.js');
  tally = {worker: w, started: performance.now(), ticker: 0};
  chartStatus.textContent = 'Drawing: running the program again, with --tally.';
  tally.ticker = setInterval(() => {
    chartTime.textContent = seconds(performance.now() - tally.started, 1);
  }, 100);
  draw.textContent = 'Stop drawing';
  running('chart', ranInput, ran);
  w.onmessage = ({data}) => {
    if (tally?.worker !== w) {
      return;
    }
    const took = performance.now() - tally.started;
    stopDrawing();
    running();
    chartTime.textContent = '';
    if (data.status !== 0) {
      const said = reason(data.err) || data.note;
      chartStatus.textContent = `Nothing drawn: the run with --tally ended with ${data.status === null ? said :
        `exit status ${data.status}: ${said}`}`;
      return;
    }
    drawn = {tally: data.tally, runs: layout(data.tally), blob: data.out.blob};
    draw.hidden = true;
    saveTally.hidden = false;
    $('chart-figure').hidden = false;
    $('chart-said').textContent = chartSentence(drawn.tally, drawn.runs);
    drawChart(chartBox, drawn.tally, drawn.runs);
    chartStatus.textContent = `Drawn from the --tally run of ${seconds(took, 2)}.`;
  };
  w.onerror = (e) => {
    e.preventDefault();
    if (tally?.worker !== w) {
      return;
    }
    stopDrawing();
    running();
    chartStatus.textContent = `Nothing drawn: the run with --tally failed: ${e.message}`;
  };
  w.postMessage({text: ranInput, args: ['--tally']});
}

function cancelDrawing() {
  if (tally) {
    stopDrawing();
    running();
    chartTime.textContent = '';
    chartStatus.textContent = 'Stopped: nothing drawn.';
  }
}

function stopDrawing() {
  if (tally) {
    tally.worker.terminate();
    clearInterval(tally.ticker);
    tally = null;
  }
  draw.hidden = drawn !== null;
  draw.textContent = 'Draw the distribution';
}

draw.addEventListener('click', drawDistribution);
saveTally.addEventListener('click', () => saveFile(drawn.blob, 'subset-sum-mode-tally.txt'));
// Drawn again as wide as the page lets it be, once a frame at most.
let redraw = 0;
new ResizeObserver(() => {
  cancelAnimationFrame(redraw);
  redraw = requestAnimationFrame(() => {
    const svg = chartBox.querySelector('svg');
    if (drawn && svg && Number(svg.getAttribute('width')) !== Math.max(240, chartBox.clientWidth)) {
      drawChart(chartBox, drawn.tally, drawn.runs);
    }
  });
}).observe(chartBox);

// Says on the page that the page itself failed, and makes it usable again.
function pageFailed(error) {
  const failure = $('failure');
  failure.textContent = `The page failed: ${String(error?.stack ?? error).replace(/\.$/, '')}. Reload it to go on.`;
  failure.hidden = false;
  if (worker) {
    worker.terminate();
    worker = null;
  }
  running();
  busy(false);
  stopDrawing();
}
window.addEventListener('error', (event) => pageFailed(event.error ?? event.message));
window.addEventListener('unhandledrejection', (event) => pageFailed(event.reason));

form.addEventListener('submit', (event) => {
  event.preventDefault();
  if (worker) {
    return;
  }
  release();
  const w = new Worker('worker.js');
  worker = w;
  ranInput = input.value;
  ran = inputCheck.read(encoded(ranInput));
  $('ended').hidden = true;
  // Only this run's worker, while it runs: an event that it had queued
  // before the page ended it is dropped.
  w.onmessage = ({data}) => {
    try {
      if (worker === w) {
        show(data.status, data.out, data.err, data.note);
      }
    } catch (e) {
      pageFailed(e);
    }
  };
  w.onerror = (e) => {
    e.preventDefault();
    if (worker === w) {
      show(null, noOutput, new Uint8Array(0), `The run failed: ${e.message}`);
    }
  };
  busy(true);
  running('run', ranInput, ran);
  stop.focus();
  worker.postMessage({text: input.value, args: []});
});

function halt() {
  if (worker) {
    const took = performance.now() - started;
    show(null, noOutput, new Uint8Array(0), `Stopped after ${seconds(took, 1)}, with no output.`);
  }
}

stop.addEventListener('click', halt);
document.addEventListener('keydown', (event) => {
  if (event.key === 'Escape') {
    halt();
    cancelDrawing();
  }
});
input.addEventListener('keydown', (event) => {
  if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
    event.preventDefault();
    form.requestSubmit();
  }
});
input.addEventListener('input', () => {
  keep();
  showCheck();
  stale(!result.hidden);
});

// Copy takes the whole output where a string holds it.
const copyLimit = 1 << 28;
$('copy').addEventListener('click', async () => {
  if (bytes.size > copyLimit) {
    copied.textContent = 'Too large to copy: Save as file keeps it.';
    return;
  }
  const whole = bytes.head.length === bytes.size ? output.value : await bytes.blob.text();
  try {
    await navigator.clipboard.writeText(whole);
  } catch {
    output.select(); // where the clipboard API is not allowed: what is shown
    document.execCommand('copy');
    if (whole !== output.value) {
      copied.textContent = 'Copied what is shown; Save as file keeps all of it.';
      return;
    }
  }
  copied.textContent = 'Copied.';
});

function saveFile(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}
$('save').addEventListener('click', () => saveFile(bytes.blob, 'subset-sum-mode-output.txt'));

// The typed input survives a reload, where the browser lets the page keep it.
const kept = 'subset-sum-mode input';
function keep() {
  try {
    localStorage.setItem(kept, input.value);
  } catch {
    stored(kept); // too much to keep: not an older input instead
  }
}
function restore() {
  input.value = storedValue(kept) ?? input.value;
}

restore();
ended();
showCheck();
