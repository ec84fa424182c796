// The page: checks the input as the program will read it (check.js), runs
// the program in a worker (worker.js), shows the time taken and offers Stop,
// then shows what the program wrote and its exit status.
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
let ran = null; // what inputCheck.read() made of the last run's input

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
  } else if (!integer(first)) {
    const shown = first.length > 20 ? `${first.slice(0, 20)}…` : first;
    said.push(['bad', `The input must start with the count, a whole number from 0 to 29, not “${shown}”.`]);
  } else if (Number(first) < 0 || Number(first) > 29) {
    said.push(['bad', `The first number, ${first}, is taken as the count, which must be from 0 to 29.${all}`]);
  } else if (tokens.length - 1 < Number(first)) {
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
  const text = new TextDecoder().decode(out);
  elapsed.textContent = `Took ${seconds(took, 2)}`;
  let said;
  if (status === 0) {
    const [best, sums] = text.split('\n');
    const reached = counted(sums.split(' ').filter((t) => t !== '').length, 'sum');
    said = `Exit status 0: success. The largest count is ${best}, reached by ${reached}.${used(ran)}`;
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
  try {
    worker = new Worker('worker.js');
  } catch (e) {
    unserved(e);
    return;
  }
  ran = inputCheck.read(encoded(input.value));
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
  keep();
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
