// One run of the program: the page posts {text, args} (args ["--tally"]
// for the chart's run); the worker posts back {status, out, err, note,
// tally} once the program exits: standard output as {blob, head, size,
// spaces} (all of it, its first bytes, its size and its number of spaces),
// standard error as bytes, and for --tally what the chart needs, read as
// the program writes it (tally.js). A worker serves one run, since the
// program's state lives for the whole instance; the page ends the worker
// to stop a run. A classic script: the WebAssembly glue is one.
'use strict';

importScripts('tally.js');

// The most of standard output that the page shows; the rest is saved only.
const headSize = 1 << 16;

// Bytes kept in chunks of 1 MiB: the program's output may be hundreds of
// megabytes, more than a string or one growing array holds comfortably.
function sink(counting = true) {
  const chunks = [];
  let chunk = new Uint8Array(1 << 20);
  let used = 0;
  let size = 0;
  let spaces = 0;
  const room = () => {
    if (used === chunk.length) {
      chunks.push(chunk);
      chunk = new Uint8Array(chunk.length);
      used = 0;
    }
  };
  return {
    put(b) { // a byte a call, signed as the runtime passes it: stored mod 256
      room();
      chunk[used++] = b;
      spaces += (b & 255) === 32 ? 1 : 0;
      ++size;
    },
    block(bytes) {
      for (let i = 0; counting && i < bytes.length; ++i) {
        spaces += bytes[i] === 32 ? 1 : 0;
      }
      size += bytes.length;
      for (let at = 0; at < bytes.length;) {
        room();
        const part = bytes.subarray(at, at + chunk.length - used);
        chunk.set(part, used);
        used += part.length;
        at += part.length;
      }
    },
    take() {
      chunks.push(chunk.subarray(0, used));
      chunk = new Uint8Array(0);
      used = 0;
      return {chunks, size, spaces};
    },
  };
}

// The program's files, fetched and compiled here rather than by the
// runtime, so that a missing or damaged file is named, with status 1, as
// the program names what it cannot read: the runtime would read a
// server's error page as the program, or throw a bare CompileError.
const wasmFile = 'subset-sum-mode.wasm';
const jsFile = 'subset-sum-mode.js';
async function fetched(file) {
  let response;
  try {
    response = await fetch(file);
  } catch (e) {
    return {missing: `cannot load ${file}: ${e.message}`};
  }
  if (!response.ok) {
    return {missing: `cannot load ${file}: ${response.status} ${response.statusText}`.trimEnd()};
  }
  return {bytes: new Uint8Array(await response.arrayBuffer())};
}
async function program() {
  const {bytes, missing} = await fetched(wasmFile);
  if (missing) {
    return {missing};
  }
  if (String(bytes.subarray(0, 4)) !== '0,97,115,109') { // "\0asm"
    return {missing: `cannot load ${wasmFile}: not a WebAssembly file`};
  }
  try {
    return {module: await WebAssembly.compile(bytes)};
  } catch (e) {
    return {missing: `cannot load ${wasmFile}: damaged: ${e.message}`};
  }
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

self.onmessage = async ({data: {text, args}}) => {
  const input = new TextEncoder().encode(text);
  let read = 0;
  const reader = args.includes('--tally') ? tallyReader() : null;
  const out = sink(!reader); // a tally's spaces are not counted
  const err = sink();
  let done = false;
  const report = (status, note) => {
    if (done) {
      return;
    }
    done = true;
    const o = out.take();
    const e = err.take();
    const tally = reader && status === 0 ? reader.done() : undefined;
    const head = first(o.chunks, Math.min(o.size, headSize));
    const blob = new Blob(o.chunks, {type: 'text/plain'});
    o.chunks.length = 0;
    const message = first(e.chunks, e.size);
    self.postMessage({status, out: {blob, head, size: o.size, spaces: o.spaces}, err: message, note, tally},
      [head.buffer, message.buffer]);
  };
  const refuse = (why) => {
    new TextEncoder().encode(`subset-sum-mode: ${why}\n`).forEach(err.put);
    report(1);
  };
  const {module, missing} = await program();
  if (missing) {
    refuse(missing);
    return;
  }
  self.Module = {
    arguments: args,
    stdin: () => (read < input.length ? input[read++] : null),
    stdout: out.put, // makes standard output a device of its own, not a terminal: written in blocks
    stdoutBlock: reader ? (b) => {
      out.block(b);
      reader.put(b);
    } : out.block,
    stderr: err.put,
    onExit: (status) => report(status),
    onAbort: (what) => report(null, `the program stopped: ${what}`),
    instantiateWasm: (imports, ready) => {
      WebAssembly.instantiate(module, imports).then((instance) => ready(instance, module),
        (e) => refuse(`cannot load ${wasmFile}: ${e.message}`));
      return {};
    },
  };
  try {
    importScripts(jsFile);
  } catch (e) {
    const {missing: gone} = await fetched(jsFile);
    refuse(gone ?? `cannot load ${jsFile}: ${e.message}`);
  }
};
