// The page: checks the input as the program will read it (check.js), runs
// the program in a worker (worker.js), shows the time taken and offers Stop,
// then shows what the program wrote and its exit status, then the
// distribution, drawn from a second run with --tally (chart.js).
'use strict';

const $ = (id) => document.getElementById(id);
const form = $('form');
const input = $('input');
const check = $('check');
const run = $('run');
const stop = $('stop');
const elapsed = $('elapsed');
const result = $('result');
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
const grouped = (n) => n.toLocaleString('en-US');
const integer = (t) => /^[+-]?[0-9]+$/.test(t);
const counted = (k, word) => `${grouped(k)} ${word}${k === 1 ? '' : 's'}`;
const encoded = (text) => new TextEncoder().encode(text); // as the worker gives it

// WebAssembly's memory ends at 4 GiB, where the tally cannot grow; a
// distinct sum takes 40 bytes of it. A run costs about 1.6 microseconds a
// distinct sum once there are millions: 27 powers of two ran out of memory
// after 150 s in Chromium (1.4), 2^22 and 2^24 sums took 2.0 and 2.4 under
// node, with their reports.
const wasmMemory = 4 * 2 ** 30;
const entry = 40;
const perSum = 1.6e-6;

// A warning where the input can give more distinct sums than fit, with
// about how long a run takes to find out.
function tooLarge(read) {
  const need = read.bound * BigInt(entry);
  if (need <= BigInt(wasmMemory)) {
    return [];
  }
  const s = Math.min(Number(read.bound), wasmMemory / entry) * perSum;
  const time = s < 90 ? `${Math.max(1, Math.round(s / 10)) * 10} seconds` : `${Math.round(s / 60)} minutes`;
  return [['bad', `This input can give up to ${grouped(read.bound)} distinct sums, about ` +
    `${inputCheck.amount(need)} at ${entry} bytes a sum: more than WebAssembly's 4 GiB, so the run will most ` +
    `likely end with “out of memory”, after about ${time}.`]];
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
  const all = tokens.length > 29 ? '' :
    ` If all ${tokens.length} numbers are values, put their count, ${tokens.length}, in front.`;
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
  const values = n + read.unread;
  const subsets = counted(2 ** n, 'subset');
  if (values > n) {
    const used = n === 1 ? 'the first value is' : `the first ${n} values are`;
    said.push(['warn', `The count is ${n}, but ${values} values follow it: the first number is the count, ` +
      `so only ${used} used.${all}`]);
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
  const shown = read.n <= 5 ? ` (${read.values.join(', ')})` : '';
  return ` The count was ${read.n}, so ${read.n === 1 ? 'one value was' : `${read.n} values were`} ` +
    `used${shown}; the ${counted(read.unread, 'number')} after ${read.n === 1 ? 'it' : 'them'} ` +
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

// Marks a shown result as that of an earlier input.
function stale(on) {
  result.classList.toggle('stale', on);
  $('stale').hidden = !on;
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

// Shows a finished run: status null where the program gave none.
function show(status, out, err, note) {
  const took = performance.now() - started;
  busy(false);
  worker.terminate();
  worker = null;
  bytes = out;
  const text = shownText(out);
  elapsed.textContent = `Took ${seconds(took, 2)}`;
  let said;
  if (status === 0) {
    // The first line is the largest count; each sum after it ends in a space.
    const best = text.slice(0, text.indexOf('\n'));
    said = `Exit status 0: success. The largest count is ${grouped(Number(best))}, reached by ${counted(out.spaces, 'sum')}.` +
      used(ran);
  } else if (status === null) {
    said = note;
  } else {
    const why = status === 2 ? 'a usage error' : 'refused input, or a failure while running';
    said = `Exit status ${status}: ${why}.`;
  }
  $('status').textContent = said;
  $('status').className = status === 0 ? '' : 'bad';
  output.value = text;
  copied.textContent = '';
  $('output-part').hidden = out.size === 0;
  message.textContent = new TextDecoder().decode(err);
  $('message-part').hidden = err.length === 0;
  result.hidden = false;
  stale(false);
  $('result-title').focus();
  offerChart(status, took);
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
// (chart.js).
const draw = $('draw');
const saveTally = $('save-tally');
const chartBox = $('chart-box');
let tally = null; // {worker, started, ticker} while a --tally run goes
let drawn = null; // {chart, blob} once drawn
// Drawn at once up to these many subsets and distinct sums (the input's
// bound), so that an input is drawn alike each time. In Chromium (the page
// test's --time), 1..25 ran in 0.8 to 1.1 s and its chart followed 0.8 s
// later; 20 powers of two (2^20 sums) in 1.1 s, the chart 2.1 s later.
// 1..27 takes about 3 s, and as long again with --tally.
let chartSubsets = 2 ** 25;
let chartSums = 2 ** 20;
const atOnce = (read) => !!read && !read.refusal && 2 ** read.n <= chartSubsets && read.bound <= BigInt(chartSums);

function offerChart(status, took) {
  drawn = null;
  stopDrawing();
  chartBox.replaceChildren();
  $('chart-said').textContent = '';
  $('chart-figure').hidden = true;
  saveTally.hidden = true;
  $('chart-part').hidden = status !== 0;
  if (status !== 0) {
    return;
  }
  if (atOnce(ran)) {
    drawDistribution();
  } else {
    draw.textContent = 'Draw the distribution';
    $('chart-status').textContent = `The chart runs the program again, with --tally: about ${seconds(took, 1)}.`;
  }
}

function drawDistribution() {
  if (tally) {
    cancelDrawing();
    return;
  }
  const w = new Worker('worker.js');
  tally = {worker: w, started: performance.now(), ticker: 0};
  const ticking = () => {
    $('chart-status').textContent = `Running the program with --tally: ${seconds(performance.now() - tally.started, 1)}`;
  };
  ticking();
  tally.ticker = setInterval(ticking, 100);
  draw.textContent = 'Stop drawing';
  w.onmessage = ({data}) => {
    const took = performance.now() - tally.started;
    stopDrawing();
    if (data.status !== 0) {
      const said = new TextDecoder().decode(data.err).trim() || data.note;
      $('chart-status').textContent = `Nothing drawn: the run with --tally ended with ${data.status === null ? said :
        `exit status ${data.status}: ${said}`}`;
      return;
    }
    drawn = {chart: data.chart, blob: data.out.blob};
    $('chart-status').textContent = `Drawn from the --tally run of ${seconds(took, 2)}.`;
    draw.hidden = true;
    saveTally.hidden = false;
    $('chart-figure').hidden = false;
    $('chart-said').textContent = chartSentence(drawn.chart);
    drawChart(chartBox, drawn.chart);
  };
  w.onerror = (e) => {
    e.preventDefault();
    stopDrawing();
    $('chart-status').textContent = `Nothing drawn: the run with --tally failed: ${e.message}`;
  };
  w.postMessage({text: ranInput, args: ['--tally']});
}

function cancelDrawing() {
  if (tally) {
    stopDrawing();
    $('chart-status').textContent = 'Stopped: nothing drawn.';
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
      drawChart(chartBox, drawn.chart);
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
  try {
    worker = new Worker('worker.js');
  } catch (e) {
    unserved(e);
    return;
  }
  ranInput = input.value;
  ran = inputCheck.read(encoded(ranInput));
  stopDrawing();
  worker.onmessage = ({data}) => {
    try {
      show(data.status, data.out, data.err, data.note);
    } catch (e) {
      pageFailed(e);
    }
  };
  worker.onerror = (e) => {
    e.preventDefault();
    show(null, noOutput, new Uint8Array(0), `The run failed: ${e.message}`);
  };
  busy(true);
  stop.focus();
  worker.postMessage(input.value);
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
    try {
      localStorage.removeItem(kept); // too much to keep: not an older input instead
    } catch {
      // no storage at all
    }
  }
}
function restore() {
  try {
    input.value = localStorage.getItem(kept) ?? input.value;
  } catch {
    // no storage
  }
}

// Browsers run no Web Worker from a page opened as a file: say so, and how
// to serve its folder, at once and again if Run is tried.
function unserved(error) {
  const file = location.protocol === 'file:';
  if (!file && !error) {
    return;
  }
  let folder = decodeURIComponent(location.pathname.replace(/[^/]*$/, ''));
  folder = /^\/[A-Za-z]:\//.test(folder) ? folder.slice(1) : folder; // Windows: /C:/...
  $('serve-command').textContent = `cd "${folder}"\npython3 -m http.server --bind 127.0.0.1 8000`;
  $('unserved').hidden = false;
  if (error) {
    $('unserved-why').textContent = `Run cannot start here: ${error.name === 'SecurityError' ? 'the browser refuses ' +
      'to start the program’s Web Worker from a file' : error.message}.`;
    $('unserved').focus();
  }
}

restore();
unserved(null);
showCheck();
