// One run of the program: the page posts the input text, or {input, args}
// for a run with arguments (["--tally"]); the worker posts back {status,
// out, err, note, chart} once the program exits: standard output as
// {blob, head, size, spaces} (all of it, its first bytes, its size and its
// number of spaces), standard error as bytes, and for --tally what the
// chart needs (chart.js). A worker serves one run, since the program's
// state lives for the whole instance; the page ends the worker to stop a run.
'use strict';

// The most of standard output that the page shows; the rest is saved only.
const headSize = 1 << 16;

// A byte sink in chunks of 1 MiB: the program's output may be hundreds of
// megabytes, more than a string or one growing array holds comfortably.
function sink() {
  const chunks = [];
  let chunk = new Uint8Array(1 << 20);
  let used = 0;
  let size = 0;
  let spaces = 0;
  return {
    put(b) {
      if (used === chunk.length) {
        chunks.push(chunk);
        chunk = new Uint8Array(chunk.length);
        used = 0;
      }
      chunk[used++] = b; // the runtime passes signed bytes: stored mod 256
      spaces += b === 32 ? 1 : 0;
      ++size;
    },
    take() {
      chunks.push(chunk.subarray(0, used));
      chunk = new Uint8Array(0);
      used = 0;
      return {chunks, size, spaces};
    },
  };
}

// The program's .wasm, fetched here rather than by the runtime, so that a
// missing or damaged file is named: the runtime would read a server's error
// page as the program and say only "expected magic word 00 61 73 6d".
async function program() {
  const file = 'subset-sum-mode.wasm';
  let response;
  try {
    response = await fetch(file);
  } catch (e) {
    return {missing: `cannot load ${file}: ${e.message}`};
  }
  if (!response.ok) {
    return {missing: `cannot load ${file}: ${response.status} ${response.statusText}`.trimEnd()};
  }
  const wasm = new Uint8Array(await response.arrayBuffer());
  if (String(wasm.subarray(0, 4)) !== '0,97,115,109') { // "\0asm"
    return {missing: `cannot load ${file}: not a WebAssembly file`};
  }
  return {wasm};
}

// The first n bytes of chunks, as one array.
function first(chunks, n) {
  const bytes = new Uint8Array(n);
  let at = 0;
  for (const c of chunks) {
    if (at === n) {
      break;
    }
    const part = c.subarray(0, n - at);
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
}

self.onmessage = async (event) => {
  const {text, args} = typeof event.data === 'string' ? {text: event.data, args: []} : event.data;
  const input = new TextEncoder().encode(text);
  let read = 0;
  const out = sink();
  const err = sink();
  let done = false;
  const report = (status, note) => {
    if (done) {
      return;
    }
    done = true;
    const o = out.take();
    const e = err.take();
    const chart = args.includes('--tally') && status === 0 ? tallyChart(o.chunks) : undefined;
    const head = first(o.chunks, Math.min(o.size, headSize));
    const blob = new Blob(o.chunks, {type: 'text/plain'});
    o.chunks.length = 0;
    const message = first(e.chunks, e.size);
    self.postMessage({status, out: {blob, head, size: o.size, spaces: o.spaces}, err: message, note, chart},
      [head.buffer, message.buffer]);
  };
  self.Module = {
    arguments: args,
    stdin: () => (read < input.length ? input[read++] : null),
    stdout: out.put,
    stderr: err.put,
    onExit: (status) => report(status),
    onAbort: (what) => report(null, `the program stopped: ${what}`),
  };
  const {wasm, missing} = await program();
  if (missing) {
    new TextEncoder().encode(`subset-sum-mode: ${missing}\n`).forEach(err.put);
    report(1);
    return;
  }
  self.Module.wasmBinary = wasm;
  try {
    if (args.includes('--tally')) {
      importScripts('chart.js');
    }
    importScripts('subset-sum-mode.js');
  } catch (e) {
    report(null, `the program could not be loaded: ${e}`);
  }
};
