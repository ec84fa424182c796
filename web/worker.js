// One run of the program: the page posts the input text; the worker posts
// back {status, out, err}, standard output and error as bytes, once the
// program exits. A worker serves one run, since the program's state lives
// for the whole instance; the page ends the worker to stop a run.
'use strict';

// A growing byte buffer; the program's output may be many megabytes.
function sink() {
  let bytes = new Uint8Array(4096);
  let size = 0;
  return {
    put(b) {
      if (size === bytes.length) {
        const more = new Uint8Array(bytes.length * 2);
        more.set(bytes);
        bytes = more;
      }
      bytes[size++] = b & 255; // the runtime passes signed bytes
    },
    take: () => bytes.slice(0, size),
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

self.onmessage = async (event) => {
  const input = new TextEncoder().encode(event.data);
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
    self.postMessage({status, out: o, err: e, note}, [o.buffer, e.buffer]);
  };
  self.Module = {
    arguments: [],
    stdin: () => (read < input.length ? input[read++] : null),
    stdout: out.put,
    stderr: err.put,
    onExit: (status) => report(status),
    onAbort: (what) => report(null, `the program stopped: ${what}`),
  };
  const {wasm, missing} = await program();
  if (missing) {
    const e = new TextEncoder().encode(`subset-sum-mode: ${missing}\n`);
    self.postMessage({status: 1, out: new Uint8Array(0), err: e}, [e.buffer]);
    return;
  }
  self.Module.wasmBinary = wasm;
  try {
    importScripts('subset-sum-mode.js');
  } catch (e) {
    report(null, `the program could not be loaded: ${e}`);
  }
};
