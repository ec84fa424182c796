// The web page in headless Chromium, driven through the DevTools protocol
// over a pipe (--remote-debugging-pipe), served from 127.0.0.1 by a small
// server here: nothing to install beyond node and chromium.
//
//   node page-test.mjs PAGE CAPPED SHOTS   the test (exit 77: skipped)
//   node page-test.mjs --time PAGE INPUT... times runs in the page
//
// PAGE is the page's folder; CAPPED holds the program built with a small
// memory cap, served in the same page for the out-of-memory case; SHOTS is
// where the screenshots go.
import {spawn} from 'node:child_process';
import {closeSync, existsSync, mkdtempSync, openSync, readFileSync, readSync, rmSync, statSync, writeFileSync}
  from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {extname, join, resolve} from 'node:path';
import {pathToFileURL} from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
};

// A stand-in for the program, served as /big/subset-sum-mode.js: it reads
// its input and writes, byte by byte as the program does, the report of 26
// powers of two, "1\n0 1 2 … 67108863 " (592,868,668 bytes, more than a
// string holds), in seconds where the real run takes minutes.
const big = `'use strict';
while (Module.stdin() !== null) {}
const put = Module.stdout;
put(49);
put(10);
const digits = new Uint8Array(12);
for (let i = 0; i < 2 ** 26; ++i) {
  let k = 0;
  for (let v = i; k === 0 || v > 0; v = Math.floor(v / 10)) {
    digits[k++] = 48 + (v % 10);
  }
  while (k > 0) {
    put(digits[--k]);
  }
  put(32);
}
Module.onExit(0);
`;
const bigSize = 592868668;

// Serves PAGE at /, the same page with CAPPED's program at /capped/, with
// the stand-in at /big/, without its .wasm at /nowasm/, and with the page
// for its .wasm at /badwasm/ (as a server that answers every path with the
// page would); records each path asked for.
function serve(page, capped) {
  const asked = [];
  const server = createServer((req, res) => {
    const path = new URL(req.url, 'http://x').pathname;
    asked.push(path);
    if (path === '/big/subset-sum-mode.js') {
      res.writeHead(200, {'Content-Type': types['.js'], 'Cache-Control': 'no-store'}).end(big);
      return;
    }
    let file = path.replace(/^\/((capped|big|nowasm|badwasm)\/)?/, '') || 'index.html';
    const dir = path.startsWith('/capped/') && file.startsWith('subset-sum-mode.') ? capped : page;
    if (path.startsWith('/badwasm/') && file === 'subset-sum-mode.wasm') {
      file = 'index.html';
    }
    file = join(dir, file);
    if (file.includes('..') || !existsSync(file) || !types[extname(file)] ||
        path === '/nowasm/subset-sum-mode.wasm') {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, {'Content-Type': types[extname(file)], 'Cache-Control': 'no-store'});
    res.end(readFileSync(file));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({server, asked, origin: `http://127.0.0.1:${server.address().port}`}));
  });
}

// Chromium with a new profile, spoken to over fds 3 (in) and 4 (out).
function launch(chromium) {
  const profile = mkdtempSync(join(tmpdir(), 'page-test-'));
  const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`, '--remote-debugging-pipe', 'about:blank'];
  if (process.getuid?.() === 0) {
    flags.unshift('--no-sandbox'); // root has no user namespace sandbox
  }
  const child = spawn(chromium, flags, {stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe']});
  let log = '';
  child.stderr.on('data', (d) => { log += d; });
  const waiting = new Map();
  const listeners = [];
  let id = 0;
  let rest = '';
  child.stdio[4].on('data', (chunk) => {
    const parts = (rest + chunk).split('\0');
    rest = parts.pop();
    for (const part of parts) {
      const m = JSON.parse(part);
      if (m.id && waiting.has(m.id)) {
        const {resolve, reject} = waiting.get(m.id);
        waiting.delete(m.id);
        m.error ? reject(new Error(`${m.error.message} ${m.error.data ?? ''}`)) : resolve(m.result);
      } else if (m.method) {
        listeners.forEach((l) => l(m));
      }
    }
  });
  const gone = new Promise((resolve) => child.on('exit', resolve));
  const send = (method, params = {}, sessionId) => new Promise((resolve, reject) => {
    waiting.set(++id, {resolve, reject});
    child.stdio[3].write(`${JSON.stringify({id, method, params, sessionId})}\0`);
  });
  const close = async () => {
    await Promise.race([send('Browser.close').catch(() => {}), gone]);
    await Promise.race([gone, new Promise((r) => setTimeout(r, 5000))]);
    child.kill('SIGKILL');
    rmSync(profile, {recursive: true, force: true});
  };
  return {send, listeners, close, log: () => log};
}

// Where an element's text goes on to a new line other than after a space or
// a hyphen (page code): a list of the words that were cut, such as
// "92233|72036".
const cuts = `((el) => {
  const cut = [];
  const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
  const range = document.createRange();
  let top = null;
  let before = '';
  for (let node; (node = walker.nextNode());) {
    for (let i = 0; i < node.length; ++i) {
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      const r = range.getClientRects()[0];
      if (!r || node.data[i] === ' ' || node.data[i] === '\\n') {
        before = node.data[i];
        continue;
      }
      if (top !== null && r.top > top + 2 && !/[\\s-]/.test(before)) {
        cut.push(node.data.slice(Math.max(0, i - 8), i) + '|' + node.data.slice(i, i + 8));
      }
      top = r.top;
      before = node.data[i];
    }
  }
  return cut;
})`;

// The contrast of an element's text with what lies behind it, as WCAG
// reckons it, its opacity and colours blended over the page's (page code).
const contrast = `((el) => {
  const rgba = (c) => { const v = c.match(/[0-9.]+/g).map(Number); return [v[0], v[1], v[2], v[3] ?? 1]; };
  const over = (top, under, a = top[3]) => under.map((u, i) => i < 3 ? top[i] * a + u * (1 - a) : 1);
  const s = getComputedStyle(el);
  const canvas = matchMedia('(prefers-color-scheme: dark)').matches ? [18, 18, 18, 1] : [255, 255, 255, 1];
  const page = [document.body, document.documentElement].map((e) => rgba(getComputedStyle(e).backgroundColor))
    .find((c) => c[3] > 0) ?? canvas; // Chromium's canvas where the page sets none
  const back = over(rgba(s.backgroundColor), page);
  const text = over(rgba(s.color), back);
  const o = Number(s.opacity);
  const lum = (c) => c.slice(0, 3).map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; })
    .reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
  const [a, b] = [lum(over(text, page, o)), lum(over(back, page, o))].sort((x, y) => y - x);
  return (a + 0.05) / (b + 0.05);
})`;

// A tab, and the few things a test does in it.
async function open(browser, url) {
  const {targetId} = await browser.send('Target.createTarget', {url: 'about:blank'});
  const {sessionId} = await browser.send('Target.attachToTarget', {targetId, flatten: true});
  const send = (method, params) => browser.send(method, params, sessionId);
  const problems = [];
  browser.listeners.push((m) => {
    if (m.sessionId !== sessionId) {
      return;
    }
    if (m.method === 'Runtime.exceptionThrown') {
      problems.push(m.params.exceptionDetails.exception?.description ?? m.params.exceptionDetails.text);
    } else if (m.method === 'Runtime.consoleAPICalled' && ['error', 'warning'].includes(m.params.type)) {
      problems.push(m.params.args.map((a) => a.value ?? a.description).join(' '));
    }
  });
  await send('Runtime.enable');
  await send('Page.enable');
  // The tab's workers, as the browser runs them: attached while they live.
  const workers = new Set();
  browser.listeners.push((m) => {
    if (m.sessionId === sessionId && m.method === 'Target.attachedToTarget' && m.params.targetInfo.type === 'worker') {
      workers.add(m.params.sessionId);
    } else if (m.method === 'Target.detachedFromTarget') {
      workers.delete(m.params.sessionId);
    }
  });
  await send('Target.setAutoAttach', {autoAttach: true, waitForDebuggerOnStart: false, flatten: true});
  const tab = {
    send,
    problems,
    workers,
    async eval(expression) {
      const r = await send('Runtime.evaluate', {expression, returnByValue: true, awaitPromise: true});
      if (r.exceptionDetails) {
        throw new Error(`${expression}: ${r.exceptionDetails.exception?.description}`);
      }
      return r.result.value;
    },
    async until(expression, ms, what) {
      for (const end = Date.now() + ms; Date.now() < end;) {
        if (await tab.eval(expression)) {
          return;
        }
        await new Promise((r) => setTimeout(r, 25));
      }
      throw new Error(`after ${ms} ms, still not ${what}`);
    },
    async go(to) {
      await send('Page.navigate', {url: to});
      await tab.until('document.readyState === "complete" && !!document.getElementById("run")', 10000, 'loaded');
    },
    // Replaces the input as typing or pasting would, through the browser.
    async type(text) {
      await tab.eval('input.focus(), input.select(), document.execCommand("delete")');
      if (text) {
        await send('Input.insertText', {text});
      }
    },
    // Enter, as the keyboard gives it (modifiers 2: with Ctrl).
    async enter(modifiers = 0) {
      const key = {key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, modifiers};
      await send('Input.dispatchKeyEvent', {type: 'keyDown', text: '\r', ...key});
      await send('Input.dispatchKeyEvent', {type: 'keyUp', ...key});
    },
    // Runs the input and waits for the result.
    async run(text, ms = 60000) {
      await tab.type(text);
      const said = await tab.eval('check.textContent');
      await tab.eval('run.click()');
      await tab.until('!run.disabled && !result.hidden', ms, 'finished');
      return tab.eval(`({said: ${JSON.stringify(said)}, status: document.getElementById('status').textContent,
        out: output.value, outShown: !document.getElementById('output-part').hidden,
        err: message.textContent, took: elapsed.textContent})`);
    },
  };
  return tab;
}

const failures = [];
let passed = 0;
function expect(what, ok, detail) {
  passed += ok ? 1 : 0;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) {
    failures.push(what);
    console.log(`     ${detail}`);
  }
}
const show = JSON.stringify;

async function test(page, capped, shots) {
  const {server, asked, origin} = await serve(page, capped);
  const browser = launch(process.env.CHROMIUM ?? 'chromium');
  const saved = mkdtempSync(join(tmpdir(), 'page-test-saved-'));
  try {
    const tab = await open(browser, origin);
    await tab.send('Emulation.setDeviceMetricsOverride', {width: 1024, height: 900, deviceScaleFactor: 1, mobile: false});
    await tab.go(`${origin}/`);

    // The design's cases, refusals and a long report, each exact.
    const cases = [
      ['3 1 2 3', 0, '2\n3 ', ''],
      ['0', 0, '1\n0 ', ''],
      ['2 -1 1', 0, '2\n0 ', ''],
      ['1 -3', 0, '1\n-3 0 ', ''],
      ['3 0 0 0\n', 0, '8\n0 ', ''],
      ['2\t9223372036854775807 -9223372036854775808', 0, '1\n-9223372036854775808 -1 0 9223372036854775807 ', ''],
      ['3 1 x 5', 1, '', 'subset-sum-mode: value 2 of 3 is not a decimal integer: "x"\n'],
      ['1 é', 1, '', 'subset-sum-mode: value 1 of 1 is not a decimal integer: "\\xc3\\xa9"\n'],
      ['', 1, '', 'subset-sum-mode: no count in the input\n'],
      ['30', 1, '', 'subset-sum-mode: count is outside 0 to 29: "30"; the first number is the count of values\n'],
      ['2 1.5 2', 1, '', 'subset-sum-mode: value 1 of 2 is not a decimal integer: "1.5"\n'],
      ['3 1 2 ３', 1, '', 'subset-sum-mode: value 3 of 3 is not a decimal integer: "\\xef\\xbc\\x93" ' +
        '(U+FF13 FULLWIDTH DIGIT THREE at the start)\n'],
      ['3 1 2\u00a03', 1, '', 'subset-sum-mode: value 2 of 3 is not a decimal integer: "2\\xc2\\xa03" ' +
        '(U+00A0 NO-BREAK SPACE after "2")\n'],
      ['1 2 3', 0, '1\n0 2 ', 'subset-sum-mode: warning: 1 more number after the count 1 and its value was not read; ' +
        'if all 3 numbers are values, put their count, 3, in front\n'],
      ['2 9223372036854775807 1', 1, '',
        'subset-sum-mode: value 2 of 2 takes the sum of the positive values above 9223372036854775807\n'],
      ['2 -1 -9223372036854775808', 1, '',
        'subset-sum-mode: value 2 of 2 takes the sum of the negative values below -9223372036854775808\n'],
    ];
    // Each refusal is said before the run in the program's own words.
    for (const [input, status, out, err] of cases) {
      const r = await tab.run(input);
      const foretold = status !== 0 ? r.said.endsWith(`The program will refuse this input:\n${err.trimEnd()}`) : !/refuse/.test(r.said);
      const ok = r.status.startsWith(`Exit status ${status}:`) && r.out === out && r.err === err &&
        r.outShown === (out !== '') && foretold;
      expect(`${show(input)}: status ${status}, ${show(out)}, ${show(err)}, ${status ? 'foretold' : 'no refusal foretold'}`,
        ok, show(r));
    }

    // Text with HTML in it stays text: no element in the message, the check
    // or the status.
    const html = await tab.run('2 1 <b>&amp;</b><img/src=x>');
    const elements = await tab.eval(`[message, document.getElementById('status'), ...check.children]
      .map((e) => e.childElementCount)`);
    expect('HTML characters come out as text', html.err ===
      'subset-sum-mode: value 2 of 2 is not a decimal integer: "<b>&amp;</b><img/src=x>" ' +
      '(a semicolon after "<b>&amp": numbers must be separated by white space only)\n' &&
      html.said.includes('"<b>&amp;</b><img/src=x>"') && elements.every((k) => k === 0), show([html, elements]));

    // After numbers beyond the count, the status says which were used.
    const seq = await tab.run(Array.from({length: 25}, (_, i) => i + 1).join('\n'));
    expect('seq 1 25 without its count: the values used', seq.out === '1\n0 2 ' && seq.status.endsWith(
      'The count was 1, so one value was used (2); the 23 numbers after it were not read.'), show(seq));
    const exact = await tab.run('3 1 2 3');
    expect('with no numbers beyond the count, nothing about them', !/not read/.test(exact.status), show(exact));
    const r = await tab.run(`20 ${Array.from({length: 20}, (_, i) => i + 1).join(' ')}`);
    expect('1..20: "15272\\n105 " and the count of sums', r.out === '15272\n105 ' &&
      r.status.includes('largest count is 15,272, reached by 1 sum.'), show(r));
    // Copy and Save as file give the report exactly.
    await browser.send('Browser.grantPermissions', {origin, permissions: ['clipboardReadWrite', 'clipboardSanitizedWrite']});
    await browser.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: saved});
    await tab.run('3 1 2 3');
    await tab.eval('document.getElementById("copy").click()');
    await tab.until('copied.textContent === "Copied."', 5000, 'copied');
    const pasted = await tab.eval('navigator.clipboard.readText()');
    expect('Copy: "2\\n3 "', pasted === '2\n3 ', show(pasted));
    // Clicks the button and waits for the file it saves: its path, or null.
    const download = async (button, name, ms = 5000) => {
      const file = join(saved, name);
      rmSync(file, {force: true});
      await tab.eval(`document.getElementById(${show(button)}).click()`);
      for (const end = Date.now() + ms; !existsSync(file) && Date.now() < end;) {
        await new Promise((r) => setTimeout(r, 25));
      }
      return existsSync(file) ? file : null;
    };
    const file = await download('save', 'subset-sum-mode-output.txt');
    const kept = file && readFileSync(file, 'latin1');
    expect('Save as file: "2\\n3 "', kept === '2\n3 ', show(kept));
    // A report of 806 kB: the powers of two 1..2^16 give every sum 0..2^17-1
    // once. The page shows its first 64 KiB, whole sums, and says so; Copy
    // and Save as file give all of it.
    const wide = await tab.run(`17 ${Array.from({length: 17}, (_, i) => 2 ** i).join(' ')}`);
    const every = `1\n${Array.from({length: 2 ** 17}, (_, i) => `${i} `).join('')}`;
    const start = every.slice(0, every.lastIndexOf(' ', 2 ** 16 - 1) + 1);
    const part = await tab.eval('document.getElementById("cut").textContent');
    expect(`17 powers of two: the first ${start.length} bytes shown, the size said`, wide.out === start &&
      wide.status.includes('reached by 131,072 sums.') &&
      part === `Shown: the first ${start.length.toLocaleString('en-US')} of 806,396 bytes. Save as file keeps them all.`,
      show([wide, part]).slice(0, 300));
    await tab.eval('document.getElementById("copy").click()');
    await tab.until('copied.textContent === "Copied."', 5000, 'copied');
    const all = await tab.eval('navigator.clipboard.readText()');
    const allFile = await download('save', 'subset-sum-mode-output.txt');
    const allKept = allFile && readFileSync(allFile, 'latin1');
    expect(`17 powers of two: Copy and Save as file give all ${every.length} bytes`, all === every && allKept === every,
      show([all.length, allKept?.length]));
    await tab.run('3 1 2 3');

    // A result stays, marked, when the input changes after it.
    await tab.type('3 1 2 4');
    const marked = await tab.eval('[!document.getElementById("stale").hidden, output.value]');
    expect('an edited input marks the result as of the earlier one', marked[0] && marked[1] === '2\n3 ', show(marked));
    const fresh = await tab.run('3 1 2 4');
    const unmarked = await tab.eval('document.getElementById("stale").hidden');
    expect('a new run clears the mark', unmarked && fresh.out === '1\n0 1 2 3 4 5 6 7 ', show([unmarked, fresh]));

    // Said before running: a missing or disagreeing count, a long run.
    const said = [
      ['', 'No count yet'],
      [Array.from({length: 25}, (_, i) => i + 1).join('\n'),
        'The count is 1, but 24 values follow it: the first number is the count, so only the first value is used. If all 25 numbers are values, put their count, 25, in front.'],
      ['4 1 2 3', 'The count is 4, but only 3 values follow it'],
      ['3 1 2\u00a03', 'The program will refuse this input:\nsubset-sum-mode: value 2 of 3 is not a decimal ' +
        'integer: "2\\xc2\\xa03" (U+00A0 NO-BREAK SPACE after "2")'],
      ['-3 5 7', 'The first number, -3, is taken as the count, which must be from 0 to 29. If all 3 numbers are values, put their count, 3, in front.'],
      ['x 1 2', 'The input must start with the count'],
      ['3 1 2 3', 'Count 3 and 3 values: 8 subsets.'],
      ['0', 'Count 0 and 0 values: 1 subset.'],
      [`27 ${'1 '.repeat(27)}`, '134,217,728 subsets: a run may take seconds to minutes.'],
      [`27 ${Array.from({length: 27}, (_, i) => 2 ** i).join(' ')}`, 'This input can give up to 134,217,728 ' +
        'distinct sums, about 5.0 GiB at 40 bytes a sum: more than WebAssembly\'s 4 GiB, so the run will most ' +
        'likely end with “out of memory”, after about 3 minutes.'],
      [`29 ${Array.from({length: 29}, (_, i) => 3 ** i).join(' ')}`, 'can give up to 536,870,912 distinct sums, ' +
        'about 20.0 GiB'],
      [`28 ${Array.from({length: 28}, (_, i) => i * 4000000).join(' ')}`, 'can give up to 268,435,456 distinct ' +
        'sums, about 10.0 GiB'],
    ];
    for (const [input, words] of said) {
      await tab.type(input);
      const text = await tab.eval('check.textContent');
      expect(`before running ${show(input.slice(0, 20))}: ${show(words)}`, text.includes(words), show(text));
    }
    // Three values joined by a no-break space are two tokens, not values missing.
    await tab.type('3 1 2\u00a03');
    const joined = await tab.eval('check.textContent');
    expect('a no-break space between values: not "only 2 values follow"', !/only 2/.test(joined), show(joined));
    // No such warning where the sums' span or 2^n keeps them few enough.
    for (const input of [`26 ${Array.from({length: 26}, (_, i) => 2 ** i).join(' ')}`,
      `29 ${Array.from({length: 29}, (_, i) => i + 1).join(' ')}`,
      `29 ${Array.from({length: 29}, (_, i) => i * 100000).join(' ')}`]) {
      await tab.type(input);
      const text = await tab.eval('check.textContent');
      expect(`before running ${show(input.slice(0, 20))}: no memory warning`, !/distinct sums/.test(text), show(text));
    }

    // With the keyboard alone: Ctrl+Enter runs, Enter on the focused Stop
    // stops a long run; meanwhile the page answers and counts the time.
    await tab.type(`29 ${Array.from({length: 29}, (_, i) => i + 1).join(' ')}`);
    await tab.enter(2);
    await tab.until('run.disabled && document.activeElement === stop', 5000, 'running, with Stop focused');
    await tab.until('parseFloat(elapsed.textContent.replace("Running: ", "")) >= 0.5', 10000, 'counting past 0.5 s');
    const running = tab.workers.size;
    const first = await tab.eval('elapsed.textContent');
    await new Promise((r) => setTimeout(r, 400));
    const later = await tab.eval('elapsed.textContent');
    expect('while running, the time taken so far', first !== later && /^Running: \d+\.\d s$/.test(later), `${first}, then ${later}`);
    await tab.enter();
    await tab.until('!run.disabled', 5000, 'stopped');
    const stopped = await tab.eval(`[document.getElementById('status').textContent, result.hidden,
      document.getElementById('output-part').hidden, stop.disabled, document.activeElement.id]`);
    expect('Stop ends the run', /^Stopped after \d+\.\d s, with no output\.$/.test(stopped[0]) &&
      !stopped[1] && stopped[2] && stopped[3] && stopped[4] === 'result-title', show(stopped));
    for (const end = Date.now() + 3000; tab.workers.size > 0 && Date.now() < end;) {
      await new Promise((r) => setTimeout(r, 25));
    }
    expect('Stop ends the worker itself', running === 1 && tab.workers.size === 0,
      `workers: ${running} while running, ${tab.workers.size} after Stop`);
    const again = await tab.run('3 1 2 3');
    expect('a run after Stop', again.out === '2\n3 ', show(again));

    // Every control has a name, as assistive technology sees it.
    const {nodes} = await tab.send('Accessibility.getFullAXTree');
    const controls = nodes.filter((n) => !n.ignored && ['button', 'textbox'].includes(n.role?.value));
    const unnamed = controls.filter((n) => !n.name?.value?.trim());
    expect(`every control is named: ${controls.map((n) => `${n.role.value} "${n.name?.value}"`).join(', ')}`,
      controls.length >= 6 && unnamed.length === 0, show(unnamed));

    // The whole page, as a picture.
    const shot = async (name, width, part) => {
      const [y, tall] = await tab.eval(part ? `[document.getElementById(${show(part)}).getBoundingClientRect().top + scrollY,
        document.getElementById(${show(part)}).getBoundingClientRect().height]` : '[0, document.documentElement.scrollHeight]');
      const {data} = await tab.send('Page.captureScreenshot', {format: 'png', captureBeyondViewport: true,
        clip: {x: 0, y, width, height: tall, scale: 1}});
      const file = join(shots, `page-${name}.png`);
      writeFileSync(file, Buffer.from(data, 'base64'));
      console.log(`screenshot: ${file}`);
    };

    // The distribution, drawn at once after a short run: a bar a sum, the
    // tops marked, the axes named, a sentence for it, and Save the tally
    // giving the whole tally, against the subset sums counted here.
    const tallyOf = (values) => {
      let counts = new Map([[0, 1]]);
      for (const v of values) {
        const next = new Map(counts);
        counts.forEach((c, s) => next.set(s + v, (next.get(s + v) ?? 0) + c));
        counts = next;
      }
      return [...counts].sort((a, b) => a[0] - b[0]).map(([s, c]) => `${s} ${c}\n`).join('');
    };
    const chart = () => tab.eval(`(() => {
      const svg = document.querySelector('#chart-box svg');
      const marks = (kind) => (svg.querySelector('path.' + kind).getAttribute('d').match(/M/g) ?? []).length;
      const texts = (kind) => [...svg.querySelectorAll('text.' + kind)].map((t) => t.textContent);
      return {bars: marks('bar'), tops: marks('top'), circles: svg.querySelectorAll('circle').length,
        names: texts('name'), ticks: texts('tick').length, label: texts('top-label').join(),
        role: svg.getAttribute('role'), alt: document.getElementById(svg.getAttribute('aria-labelledby')).textContent,
        status: document.getElementById('chart-status').textContent, draw: !document.getElementById('draw').hidden,
        width: svg.getBoundingClientRect().width, box: document.getElementById('chart-box').clientWidth};
    })()`);
    const drawn = 'document.querySelector("#chart-box svg") && !document.getElementById("chart-figure").hidden';
    const ones = Array.from({length: 25}, (_, i) => i + 1);
    await tab.run(`25 ${ones.join(' ')}`);
    await tab.until(drawn, 30000, 'drawn');
    const bell = await chart();
    expect('1..25 drawn at once: 326 bars, the tops 162 and 163 marked, axes named, a sentence',
      bell.bars + bell.tops === 326 && bell.tops === 2 && bell.circles === 2 && bell.label.startsWith('top: 162, 163') &&
      show(bell.names) === '["sum","count"]' && bell.ticks >= 6 && bell.role === 'img' && !bell.draw &&
      bell.alt.includes('for all 326 distinct sums from 0 to 325. The largest count, 353,743, is reached by 2 sums (162, 163)') &&
      !bell.alt.includes('bins'), show(bell));
    const tallyFile = await download('save-tally', 'subset-sum-mode-tally.txt');
    const table = tallyFile && readFileSync(tallyFile, 'latin1');
    expect('Save the tally: the whole tally of 1..25, a line a sum', table === tallyOf(ones),
      show(table?.slice(0, 80)));
    // Beyond 4,096 sums, bins, and the page says so: 2^0..2^12 and 2^12
    // again give the 12,288 sums 0..12287, those from 4096 to 8191 twice.
    const binned = [...Array.from({length: 13}, (_, i) => 2 ** i), 4096];
    await tab.run(`14 ${binned.join(' ')}`);
    await tab.until(drawn, 30000, 'drawn');
    const bins = await chart();
    // Of the sums 0..12287 in bins of 12.287, a bin holds 13 at most.
    const held = new Map();
    for (let x = 0; x < 12288; ++x) {
      const b = Math.min(999, Math.floor((x / 12287) * 1000));
      held.set(b, (held.get(b) ?? 0) + 1);
    }
    expect('12,288 sums: drawn in 1,000 bins, said so, with what a bin spans and holds; the middle third marked as tops',
      bins.bars + bins.tops === 1000 && Math.abs(bins.tops - 1000 / 3) < 3 && bins.circles === 0 &&
      bins.alt.includes('for all 12,288 distinct sums from 0 to 12,287. There are more sums than can be drawn one by ' +
        `one, so it is drawn in 1,000 bins, each spanning about 12.3 consecutive integers and holding at most ${
          Math.max(...held.values())} of the sums;`) &&
      bins.alt.includes('reached by 4,096 sums (4,096, 4,097,') && show(bins.names) === '["sum (in bins)","count"]' &&
      bins.label === 'top: 4,096 sums (count 2)', show(bins));
    await shot('desktop-bins', 1024);
    // The 64-bit extremes: the sums said exactly, not as rounded numbers.
    await tab.run('2 9223372036854775807 -9223372036854775808');
    await tab.until(drawn, 30000, 'drawn');
    const extremes = await chart();
    expect('the 64-bit extremes: the four sums said exactly', extremes.bars + extremes.tops === 4 &&
      extremes.alt.includes('for all 4 distinct sums from -9,223,372,036,854,775,808 to 9,223,372,036,854,775,807. The largest count, 1, ' +
        'is reached by every one of them (-9,223,372,036,854,775,808, -1, 0, 9,223,372,036,854,775,807)'),
      show(extremes));
    // The chart reads right at every range: on each of these inputs, at a
    // desktop's width, a phone's and the narrowest, no two labels overlap,
    // none is cut off or said twice on an axis, the numbers are grouped
    // (or in one short form an axis), every mark lies within the plot, and
    // where few sums lie far apart, each gets a mark 3 px wide at least, the
    // gaps between their runs cut out and marked (breaks, where given).
    const g62 = 2n ** 62n;
    const ranges = [
      ['near-2-62', `3 ${g62} 1 2`, 1],
      ['near-2-62-fives', `5 ${g62} 1 1 1 1`, 1],
      ['either-side', `2 ${-g62} ${g62 - 1n}`, 2],
      ['wide', '3 123456789 2 3', 1],
      ['alike-ends', `4 ${g62} 1000000000000 1 2`, 3], // runs whose last digits are alike
      ['spread', `6 ${Array.from({length: 6}, (_, i) => 1000 ** i).join(' ')}`, 31], // 64 sums in pairs far apart
      ['one-to-25', `25 ${ones.join(' ')}`, 0],
      ['powers', `20 ${Array.from({length: 20}, (_, i) => 2 ** i).join(' ')}`],
      ['tens', `20 ${Array.from({length: 20}, (_, i) => 10 * 2 ** i).join(' ')}`],
      ['bins-2-62', `13 ${g62} ${Array.from({length: 12}, (_, i) => 2 ** i).join(' ')}`, 1],
    ];
    const geometry = `(() => {
      const svg = document.querySelector('#chart-box svg');
      const box = svg.getBoundingClientRect();
      const texts = [...svg.querySelectorAll('text')].map((t) => {
        const r = t.getBoundingClientRect();
        return {text: t.textContent, kind: t.getAttribute('class'), x0: r.left - box.left, x1: r.right - box.left,
          y0: r.top - box.top, y1: r.bottom - box.top};
      });
      const [, left, right] = svg.querySelector('path.best').getAttribute('d').match(/^M([0-9.]+),[0-9.]+ H([0-9.]+)$/);
      const marks = ['bar', 'top'].flatMap((kind) => {
        const path = svg.querySelector('path.' + kind);
        const w = Number(path.getAttribute('stroke-width'));
        return [...path.getAttribute('d').matchAll(/M([0-9.]+),/g)].map((m) => [Number(m[1]), w]);
      });
      const colour = (kind) => getComputedStyle(svg.querySelector('path.' + kind)).stroke;
      return {width: box.width, height: box.height, texts, left: Number(left), right: Number(right), marks,
        breaks: (svg.querySelector('path.break')?.getAttribute('d').match(/M/g) ?? []).length / 2,
        binned: texts.some((t) => t.text === 'sum (in bins)'), colours: [colour('bar'), colour('top')], said: document.getElementById('chart-said').textContent,
        status: document.getElementById('status').textContent};
    })()`;
    // WCAG's contrast of two rgb() colours.
    const lum = (c) => c.match(/[0-9.]+/g).slice(0, 3).map((v) => {
      v /= 255;
      return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
    }).reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
    const contrastOf = (a, b) => {
      const [x, y] = [lum(a), lum(b)].sort((p, q) => q - p);
      return (x + 0.05) / (y + 0.05);
    };
    const numbers = [/^-?[0-9]{1,3}(,[0-9]{3})*$/, /^…[0-9]{1,3}(,[0-9]{3})*$/, /^-?[0-9](\.[0-9]+)?×10⁻?[⁰¹²³⁴⁵⁶⁷⁸⁹]+$/];
    // What is wrong with a drawn chart: a list, empty where nothing is.
    const misread = (g, breaks) => {
      const wrong = [];
      const boxes = g.texts.filter((t) => t.x1 > t.x0);
      boxes.forEach((a, i) => boxes.slice(i + 1).forEach((b) => {
        if (a.x0 < b.x1 - 0.5 && b.x0 < a.x1 - 0.5 && a.y0 < b.y1 - 0.5 && b.y0 < a.y1 - 0.5) {
          wrong.push(`"${a.text}" overlaps "${b.text}"`);
        }
      }));
      boxes.filter((t) => t.x0 < -0.5 || t.x1 > g.width + 0.5 || t.y0 < -0.5 || t.y1 > g.height + 0.5)
        .forEach((t) => wrong.push(`"${t.text}" cut off at ${show([t.x0, t.x1, t.y0, t.y1].map(Math.round))}`));
      for (const axis of ['sum-tick', 'count-tick']) {
        const labels = g.texts.filter((t) => t.kind.includes(axis)).map((t) => t.text);
        labels.filter((t, i) => labels.indexOf(t) !== i).forEach((t) => wrong.push(`"${t}" twice on the ${axis} axis`));
        // Each in a form of its own axis: exact and grouped, the last digits
        // (…906) or short (4.61×10¹⁸); where short, short from 10,000 up.
        const forms = labels.map((t) => numbers.findIndex((n) => n.test(t)));
        if (forms.includes(-1) || forms.includes(2) && labels.some((t, i) => forms[i] === 0 && t.length > 5)) {
          wrong.push(`${axis} labels in more than one form: ${show(labels)}`);
        }
      }
      if (/[0-9]{4}|e[0-9]/.test(g.said + g.status)) {
        wrong.push(`ungrouped digits: ${g.status} ${g.said}`);
      }
      g.marks.filter(([x, w]) => x - w / 2 < g.left - 0.01 || x + w / 2 > g.right + 0.01)
        .forEach(([x, w]) => wrong.push(`a mark at ${x} (${w} px) outside the plot, ${g.left} to ${g.right}`));
      if (breaks !== undefined) {
        const xs = g.marks.map(([x]) => x).sort((a, b) => a - b);
        const thin = g.marks.filter(([, w]) => w < 3);
        const close = xs.slice(1).filter((x, i) => x - xs[i] < g.marks[0][1] - 0.01);
        if (breaks > 0 && !g.binned && (thin.length || close.length)) {
          wrong.push(`marks under 3 px or overlapping: ${show(g.marks)}`);
        }
        if (g.breaks !== breaks) {
          wrong.push(`${g.breaks} breaks marked, not ${breaks}`);
        }
      }
      return wrong;
    };
    const widths = [[1280, 900, false], [390, 844, true], [320, 640, true]];
    const metrics = ([width, height, mobile]) => tab.send('Emulation.setDeviceMetricsOverride',
      {width, height, deviceScaleFactor: mobile ? 2 : 1, mobile});
    const redrawn = `${drawn} && document.querySelector("#chart-box svg").getAttribute("width") ==
      Math.max(240, document.getElementById("chart-box").clientWidth)`;
    for (const [name, input, breaks] of ranges) {
      await metrics(widths[0]);
      await tab.run(input);
      await tab.until(drawn, 30000, 'drawn');
      for (const w of widths) {
        await metrics(w);
        await tab.until(redrawn, 5000, 'drawn again at the new width');
        const wrong = [];
        for (const scheme of ['light', 'dark']) {
          await tab.send('Emulation.setEmulatedMedia', {features: [{name: 'prefers-color-scheme', value: scheme}]});
          const g = await tab.eval(geometry);
          wrong.push(...(scheme === 'light' ? misread(g, breaks) : []));
          const tops = contrastOf(...g.colours);
          if (tops < 3) {
            wrong.push(`${scheme}: the tops' contrast with the bars is ${tops.toFixed(2)}`);
          }
          if (w[0] !== 320) {
            await shot(`chart-${name}-${w[0] === 1280 ? 'desktop' : 'phone'}${scheme === 'dark' ? '-dark' : ''}`, w[0], 'result');
          }
        }
        await tab.send('Emulation.setEmulatedMedia', {features: []});
        expect(`${name} at ${w[0]} px: the chart reads right`, wrong.length === 0, wrong.slice(0, 6).join('; '));
      }
    }
    await metrics([1024, 900, false]);

    // Beyond a number of subsets or of sums the input can give, on request,
    // however short the run; and a run with --tally can be stopped.
    await tab.eval('chartSums = 2');
    await tab.run('2 1 2');
    const bySums = await tab.eval(`[tally, document.getElementById('draw').hidden, document.getElementById('draw').textContent,
      document.getElementById('chart-figure').hidden]`);
    expect('beyond the sums drawn at once, the same button', show(bySums) === show([null, false, 'Draw the distribution',
      true]), show(bySums));
    await tab.eval('chartSums = 2 ** 20; chartSubsets = 2');
    await tab.run('2 -1 -1');
    const early = await chart().catch(() => null);
    const offered = await tab.eval(`[!document.getElementById('draw').hidden, document.getElementById('draw').textContent,
      document.getElementById('chart-status').textContent, document.getElementById('chart-figure').hidden]`);
    expect('beyond the subsets drawn at once, a button: Draw the distribution', early === null && offered[0] &&
      offered[1] === 'Draw the distribution' && offered[2].startsWith('The chart runs the program again, with --tally') &&
      offered[3], show(offered));
    await tab.eval('document.getElementById("draw").click()');
    await tab.until(drawn, 30000, 'drawn');
    const three = await chart();
    const negative = await download('save-tally', 'subset-sum-mode-tally.txt');
    const negatives = negative && readFileSync(negative, 'latin1');
    expect('drawn on request: 2 -1 -1, each sum ticked, the top -1 marked; its tally saved',
      three.bars + three.tops === 3 && three.tops === 1 && three.circles === 1 && three.label === 'top: -1 (count 2)' &&
      three.ticks === 3 + 3 && negatives === '-2 1\n-1 2\n0 1\n',
      show([three, negatives]));
    await tab.run(`27 ${Array.from({length: 27}, (_, i) => i + 1).join(' ')}`); // seconds, and as long again with --tally
    await tab.eval('document.getElementById("draw").click()');
    await tab.until('document.getElementById("draw").textContent === "Stop drawing"', 5000, 'drawing');
    await tab.eval('document.getElementById("draw").click()');
    const halted = await tab.eval(`[document.getElementById('chart-status').textContent, tally,
      document.getElementById('draw').textContent, document.getElementById('chart-figure').hidden]`);
    expect('Stop drawing ends the run with --tally', show(halted) === show(['Stopped: nothing drawn.', null,
      'Draw the distribution', true]), show(halted));

    // A report larger than a string: the status and the start at once, the
    // whole of it saved as bytes.
    await tab.go(`${origin}/big/`);
    const huge = await tab.run(`26 ${Array.from({length: 26}, (_, i) => 2 ** i).join(' ')}`, 240000);
    const cut = await tab.eval(`[document.getElementById('cut').textContent, !document.getElementById('draw').hidden]`);
    expect('592,868,668 bytes of report: the status, the start shown, the size said', huge.status ===
      'Exit status 0: success. The largest count is 1, reached by 67,108,864 sums.' && huge.out.startsWith('1\n0 1 2 3 ') &&
      huge.out.endsWith(' ') && huge.out.length <= 2 ** 16 && huge.out.length > 2 ** 16 - 10 &&
      cut[0] === `Shown: the first ${huge.out.length.toLocaleString('en-US')} of 592,868,668 bytes. Save as file keeps them all.` &&
      cut[1], show([huge.status, huge.out.slice(0, 20), huge.out.length, cut]));
    await tab.eval('document.getElementById("copy").click()');
    const uncopied = await tab.eval('copied.textContent');
    expect('592,868,668 bytes: Copy says to save', uncopied === 'Too large to copy: Save as file keeps it.', uncopied);
    const whole = await download('save', 'subset-sum-mode-output.txt', 120000);
    let ends = null;
    if (whole) {
      const fd = openSync(whole, 'r');
      const head = Buffer.alloc(20);
      const tail = Buffer.alloc(18);
      readSync(fd, head, 0, 20, 0);
      readSync(fd, tail, 0, 18, bigSize - 18);
      ends = [statSync(whole).size, head.toString(), tail.toString()];
      closeSync(fd);
      rmSync(whole);
    }
    expect('592,868,668 bytes: Save as file keeps them all', show(ends) === show([bigSize, '1\n0 1 2 3 4 5 6 7 8 ',
      '67108862 67108863 ']), show(ends));

    // A failure of the page itself is said on the page.
    await tab.go(`${origin}/`);
    await tab.eval('TextDecoder.prototype.decode = () => { throw new TypeError("made to fail"); }');
    await tab.type('3 1 2 3');
    await tab.eval('run.click()');
    await tab.until('!document.getElementById("failure").hidden', 10000, 'said');
    const failed = await tab.eval('[document.getElementById("failure").textContent, run.disabled]');
    expect('a failure of the page is said on it, and Run is back', failed[0].startsWith('The page failed: TypeError: made to fail') &&
      !failed[1], show(failed));

    // Running out of memory, with the capped program.
    await tab.go(`${origin}/capped/`);
    const powers = Array.from({length: 27}, (_, i) => 2 ** i).join(' ');
    const oom = await tab.run(`27 ${powers}`, 240000);
    expect('out of memory: status 1 and the message, no output', oom.status.startsWith('Exit status 1:') &&
      /^subset-sum-mode: out of memory after [0-9]+ distinct sums; the input can give up to [0-9]+ distinct sums, about [0-9]+\.[0-9] [KMG]iB\n$/.test(oom.err) && oom.out === '', show(oom));

    const oomCuts = await tab.eval(`${cuts}(message)`);
    expect('the out-of-memory message wraps at spaces only', oomCuts.length === 0, show(oomCuts));

    // A missing .wasm, and a server's page in its place, are named.
    for (const [where, why] of [['nowasm', '404 Not Found'], ['badwasm', 'not a WebAssembly file']]) {
      await tab.go(`${origin}/${where}/`);
      const r = await tab.run('3 1 2 3');
      expect(`${where}: status 1 and the file named`, r.status.startsWith('Exit status 1:') && r.out === '' &&
        r.err === `subset-sum-mode: cannot load subset-sum-mode.wasm: ${why}\n`, show(r));
    }

    // A reload keeps the typed input.
    await tab.go(`${origin}/`);
    await tab.type('4 10 20 30 40');
    await tab.send('Page.reload');
    await new Promise((r) => setTimeout(r, 200));
    await tab.until('document.readyState === "complete" && !!document.getElementById("run")', 10000, 'reloaded');
    const reloaded = await tab.eval('[input.value, check.textContent]');
    expect('a reload keeps the input', reloaded[0] === '4 10 20 30 40' &&
      reloaded[1].includes('Count 4 and 4 values'), show(reloaded));

    // At a phone's width, messages wrap at spaces, not inside numbers or
    // words; the disabled Stop reads well in both schemes.
    await tab.send('Emulation.setDeviceMetricsOverride', {width: 390, height: 844, deviceScaleFactor: 2, mobile: true});
    const long = await tab.run('3 9223372036854775807 -9223372036854775808 1');
    const wrapped = await tab.eval(`[message, check, document.getElementById('status')].map((e) =>
      [e.getClientRects()[0]?.height > 40, ${cuts}(e)])`);
    expect('at 390 px, the message, the check and the status wrap at spaces only', long.err.length > 80 &&
      wrapped.every(([tall, cut]) => tall && cut.length === 0), show(wrapped));
    for (const scheme of ['light', 'dark']) {
      await tab.send('Emulation.setEmulatedMedia', {features: [{name: 'prefers-color-scheme', value: scheme}]});
      const c = await tab.eval(`[stop.disabled, ${contrast}(stop), ${contrast}(run)]`);
      expect(`${scheme}: the disabled Stop's text has a contrast of 4.5 or more`, c[0] && c[1] >= 4.5, show(c));
    }
    await tab.send('Emulation.setEmulatedMedia', {features: []});
    await tab.send('Emulation.setDeviceMetricsOverride', {width: 1024, height: 900, deviceScaleFactor: 1, mobile: false});

    // The pictures, the whole page after a run of 1..25 and its chart, at a
    // desktop's width and a phone's, light and dark.
    await tab.go(`${origin}/`);
    await tab.run(`25 ${ones.join(' ')}`);
    await tab.until(drawn, 30000, 'drawn');
    const looks = [['desktop', 1024, 900, false, 'light'], ['desktop-dark', 1024, 900, false, 'dark'],
      ['phone', 390, 844, true, 'light'], ['phone-dark', 390, 844, true, 'dark']];
    for (const [name, width, height, mobile, scheme] of looks) {
      await tab.send('Emulation.setDeviceMetricsOverride', {width, height, deviceScaleFactor: mobile ? 2 : 1, mobile});
      await tab.send('Emulation.setEmulatedMedia', {features: [{name: 'prefers-color-scheme', value: scheme}]});
      await tab.until(`${drawn} && document.querySelector("#chart-box svg").getAttribute("width") ==
        document.getElementById("chart-box").clientWidth`, 5000, 'drawn again at the new width');
      const wide = await tab.eval('document.documentElement.scrollWidth - innerWidth');
      expect(`${name}, ${width} px wide: nothing wider than the screen`, wide <= 0, `${wide} px too wide`);
      const failure = await tab.eval('document.getElementById("failure").textContent');
      expect(`${name}: no failure of the page`, failure === '', failure);
      await shot(name, width);
    }

    // Opened as a file, the page says at once that its folder must be
    // served, and how, and again at Run.
    await tab.go(pathToFileURL(join(page, 'index.html')).href);
    const asFile = await tab.eval(`[!document.getElementById('unserved').hidden,
      document.getElementById('serve-command').textContent]`);
    await tab.eval('run.click()');
    await new Promise((r) => setTimeout(r, 300));
    const atRun = await tab.eval(`[document.getElementById('unserved-why').textContent, document.activeElement.id,
      run.disabled]`);
    expect('opened as a file: how to serve the folder', asFile[0] &&
      asFile[1] === `cd "${resolve(page)}/"\npython3 -m http.server --bind 127.0.0.1 8000` &&
      atRun[0].includes('Web Worker') && atRun[1] === 'unserved' && !atRun[2], show([asFile, atRun]));

    expect('no error or warning on the console', tab.problems.length === 0, show(tab.problems));
    const known = new Set(['/', '/page.js', '/check.js', '/worker.js', '/chart.js', '/subset-sum-mode.js',
      '/subset-sum-mode.wasm']);
    const strange = asked.map((p) => p.replace(/^\/(capped|big|nowasm|badwasm)/, '')).filter((p) => !known.has(p));
    expect('only the page\'s own files asked for', strange.length === 0, show(strange));
  } finally {
    await browser.close();
    server.close();
    rmSync(saved, {recursive: true, force: true});
  }
}

// Prints for each run the time the page shows, and the times from the
// click on Run to the result shown and to the chart drawn (clicking Draw
// the distribution where the page offers it).
async function time(page, inputs) {
  const seconds = (ms) => `${(ms / 1000).toFixed(2)} s`;
  const {server, origin} = await serve(page, page);
  const browser = launch(process.env.CHROMIUM ?? 'chromium');
  try {
    const tab = await open(browser, origin);
    await tab.go(`${origin}/`);
    for (const input of inputs) {
      await tab.type(readFileSync(input, 'utf8'));
      const clicked = await tab.eval('run.click(), performance.now()');
      await tab.until('!run.disabled && !result.hidden', 600000, 'finished');
      const r = await tab.eval(`({shown: performance.now(), took: elapsed.textContent,
        out: output.value.slice(0, 40), ok: document.getElementById('status').textContent.startsWith('Exit status 0')})`);
      let chart = '';
      if (r.ok && await tab.eval('!!document.getElementById("draw")')) { // a page with a chart
        await tab.eval('document.getElementById("draw").hidden || tally || document.getElementById("draw").click()');
        await tab.until('!document.getElementById("chart-figure").hidden', 600000, 'drawn');
        chart = `, chart drawn ${seconds((await tab.eval('performance.now()')) - clicked)} after the click`;
      }
      console.log(`${input}: ${r.took}, shown ${seconds(r.shown - clicked)} after the click${chart}, ${show(r.out)}`);
    }
  } finally {
    await browser.close();
    server.close();
  }
}

const args = process.argv.slice(2);
if (args[0] === '--time') {
  await time(args[1], args.slice(2));
} else {
  const [page, capped, shots] = args;
  const chromium = process.env.CHROMIUM ?? 'chromium';
  const found = process.env.PATH.split(':').some((d) => existsSync(join(d, chromium))) || existsSync(chromium);
  if (!found) {
    console.log('[ SKIPPED  ] page: chromium not found (Debian package chromium)');
    process.exit(77);
  }
  try {
    await test(page, capped, shots);
  } catch (e) {
    failures.push(String(e));
    console.log(`FAIL ${e.stack}`);
  }
  console.log(`page: ${passed} passed, ${failures.length} failed`);
  process.exit(failures.length ? 1 : 0);
}
