// The page: checks the input as the program will read it, runs the program
// in a worker (worker.js), shows the time taken and offers Stop, then shows
// what the program wrote and its exit status.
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
let bytes = new Uint8Array(0); // the last run's standard output

const seconds = (ms, digits) => `${(ms / 1000).toFixed(digits)} s`;
const grouped = (n) => n.toLocaleString('en-US');
const integer = (t) => /^[+-]?[0-9]+$/.test(t);
const counted = (k, word) => `${grouped(k)} ${word}${k === 1 ? '' : 's'}`;

// What the program will make of the input, said before it runs: the count
// comes first, and the program reads exactly that many values after it.
function describe(text) {
  const tokens = text.split(/[ \t\n\v\f\r]+/).filter((t) => t !== '');
  if (tokens.length === 0) {
    return [['warn', 'No count yet: the input starts with the count n, then n values.']];
  }
  const first = tokens[0];
  const all = tokens.length > 29 ? '' :
    ` If all ${tokens.length} numbers are values, put their count, ${tokens.length}, in front.`;
  if (!integer(first)) {
    const shown = first.length > 20 ? `${first.slice(0, 20)}…` : first;
    return [['bad', `The input must start with the count, a whole number from 0 to 29, not “${shown}”.`]];
  }
  const n = Number(first);
  if (n < 0 || n > 29) {
    return [['bad', `The first number, ${first}, is taken as the count, which must be from 0 to 29.${all}`]];
  }
  const values = tokens.length - 1;
  const subsets = counted(2 ** n, 'subset');
  const said = [];
  if (values < n) {
    said.push(['bad', `The count is ${n}, but only ${counted(values, 'value')} ${values === 1 ? 'follows' : 'follow'} ` +
      'it: the program will refuse the input.']);
  } else if (values > n) {
    const used = n === 1 ? 'the first value is' : `the first ${n} values are`;
    said.push(['warn', `The count is ${n}, but ${values} values follow it: the first number is the count, ` +
      `so only ${used} used.${all}`]);
  } else {
    said.push(['', `Count ${n} and ${counted(n, 'value')}: ${subsets}.`]);
  }
  if (n >= 27) {
    said.push(['warn', `${subsets}: a run may take seconds to minutes.`]);
  }
  return said;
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
  const text = new TextDecoder().decode(out);
  elapsed.textContent = `Took ${seconds(took, 2)}`;
  let said;
  if (status === 0) {
    const [best, sums] = text.split('\n');
    const reached = counted(sums.split(' ').filter((t) => t !== '').length, 'sum');
    said = `Exit status 0: success. The largest count is ${best}, reached by ${reached}.`;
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
  $('output-part').hidden = out.length === 0;
  message.textContent = new TextDecoder().decode(err);
  $('message-part').hidden = err.length === 0;
  result.hidden = false;
  stale(false);
  $('result-title').focus();
}

form.addEventListener('submit', (event) => {
  event.preventDefault();
  if (worker) {
    return;
  }
  worker = new Worker('worker.js');
  worker.onmessage = ({data}) => show(data.status, data.out, data.err, data.note);
  worker.onerror = (e) => {
    e.preventDefault();
    show(null, new Uint8Array(0), new Uint8Array(0), `The run failed: ${e.message}`);
  };
  busy(true);
  stop.focus();
  worker.postMessage(input.value);
});

function halt() {
  if (worker) {
    const took = performance.now() - started;
    show(null, new Uint8Array(0), new Uint8Array(0), `Stopped after ${seconds(took, 1)}, with no output.`);
  }
}

stop.addEventListener('click', halt);
document.addEventListener('keydown', (event) => {
  if (event.key === 'Escape') {
    halt();
  }
});
input.addEventListener('keydown', (event) => {
  if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
    event.preventDefault();
    form.requestSubmit();
  }
});
input.addEventListener('input', () => {
  showCheck();
  stale(!result.hidden);
});

$('copy').addEventListener('click', async () => {
  try {
    await navigator.clipboard.writeText(output.value);
  } catch {
    output.select(); // where the clipboard API is not allowed
    document.execCommand('copy');
  }
  copied.textContent = 'Copied.';
});

$('save').addEventListener('click', () => {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], {type: 'text/plain'}));
  link.download = 'subset-sum-mode-output.txt';
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
});

showCheck();
