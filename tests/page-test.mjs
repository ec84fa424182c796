// The web page in headless Chromium, driven as a user drives it (typing,
// pasting, clicking, keys) through playwright-core, which drives the
// system's chromium and downloads no browser (npm ci installs it, pinned
// by package-lock.json), each case on a fresh tab of a fresh profile,
// served from 127.0.0.1 by a small server here; axe-core checks the
// page's states for accessibility.
//
//   node page-test.mjs PAGE CAPPED SHOTS   the test (exit 77: skipped)
//   node page-test.mjs --time PAGE INPUT... times runs in the page
//
// PAGE is the page's folder; CAPPED holds the program built with a small
// memory cap, served in the same page for the out-of-memory case; SHOTS is
// where the screenshots go. Where the process is root and cgroup v1's
// memory controller is there, a case runs Chromium in a memory group of
// 1.5 GiB of its own; else it is skipped, saying why.
import {spawnSync} from 'node:child_process';
import {chmodSync, cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmdirSync, rmSync, statSync,
  writeFileSync} from 'node:fs';
import {createServer} from 'node:http';
import {createRequire} from 'node:module';
import {tmpdir} from 'node:os';
import {extname, join} from 'node:path';
import {pathToFileURL} from 'node:url';

const require = createRequire(import.meta.url);
let chromium;
let axeSource;
try {
  ({chromium} = require('playwright-core'));
  axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
} catch {
  console.log('[ SKIPPED  ] page: playwright-core or axe-core not installed (npm ci, in the source)');
  process.exit(77);
}

const types = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm'};

// A stand-in for the program, served as /big/subset-sum-mode.js: it reads
// its input and writes, as the program does, the report of 26 powers of
// two, "1\n0 1 2 … 67108863 " (592,868,668 bytes, more than a string
// holds), in seconds where the real run takes minutes.
const big = `'use strict';
while (Module.stdin() !== null) {}
const block = new Uint8Array(1 << 16);
let used = 0;
const put = (b) => {
  block[used++] = b;
  if (used === block.length) {
    Module.stdoutBlock(block);
    used = 0;
  }
};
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
Module.stdoutBlock(block.subarray(0, used));
Module.onExit(0);
`;
const bigSize = 592868668;

// Serves PAGE at /, the same page with CAPPED's program at /capped/, the
// stand-in at /big/, without its .wasm at /nowasm/, with the page for its
// .wasm at /badwasm/ (as a server that answers every path with the page
// would), with a .wasm cut short at /damaged/, without its .js at /nojs/;
// records each path asked for.
function serve(page, capped) {
  const asked = [];
  const server = createServer((req, res) => {
    const path = new URL(req.url, 'http://x').pathname;
    asked.push(path);
    if (path === '/big/subset-sum-mode.js') {
      res.writeHead(200, {'Content-Type': types['.js'], 'Cache-Control': 'no-store'}).end(big);
      return;
    }
    let file = path.replace(/^\/((capped|big|nowasm|badwasm|damaged|nojs)\/)?/, '') || 'index.html';
    const dir = path.startsWith('/capped/') && file.startsWith('subset-sum-mode.') ? capped : page;
    if (path.startsWith('/badwasm/') && file === 'subset-sum-mode.wasm') {
      file = 'index.html';
    }
    file = join(dir, file);
    if (file.includes('..') || !existsSync(file) || !types[extname(file)] ||
        path === '/nowasm/subset-sum-mode.wasm' || path === '/nojs/subset-sum-mode.js') {
      res.writeHead(404).end();
      return;
    }
    let body = readFileSync(file);
    if (path === '/damaged/subset-sum-mode.wasm') {
      body = body.subarray(0, body.length >> 1);
    }
    res.writeHead(200, {'Content-Type': types[extname(file)], 'Cache-Control': 'no-store'}).end(body);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({server, asked, origin: `http://127.0.0.1:${server.address().port}`}));
  });
}

// Chromium, as root without its sandbox (root has no user namespace one).
const launch = (executablePath = process.env.CHROMIUM ?? 'chromium') => chromium.launch({executablePath,
  args: ['--disable-gpu', '--disable-quic', '--disable-background-networking', '--disable-component-update',
    ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])]});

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
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// What a user does on a tab, and sees.
function user(page) {
  const u = {
    page,
    // Replaces the input: typed key by key where short, else pasted.
    async type(text) {
      const box = page.locator('#input');
      await box.click();
      await page.keyboard.press('Control+A');
      await page.keyboard.press('Delete');
      if (text.length <= 40) {
        await box.pressSequentially(text);
      } else if (text) {
        await page.keyboard.insertText(text);
      }
    },
    text: (selector) => page.locator(selector).textContent(),
    hidden: (selector) => page.locator(selector).isHidden(),
    finished: (ms = 60000) => page.waitForFunction(() => !document.getElementById('run').disabled &&
      !document.getElementById('result').hidden, null, {timeout: ms}),
    // Types the input, clicks Run, and reads the result.
    async run(text, ms) {
      await u.type(text);
      const said = await u.text('#check');
      await page.click('#run');
      await u.finished(ms);
      return {said, status: await u.text('#status'), out: await page.inputValue('#output'),
        outShown: !(await u.hidden('#output-part')), err: await u.text('#message'), took: await u.text('#elapsed')};
    },
    drawn: (ms = 60000) => page.waitForFunction(() => !document.getElementById('chart-figure').hidden &&
      document.querySelector('#chart-box svg'), null, {timeout: ms}),
    // Clicks a button that saves a file: the file's bytes, or null.
    async saved(button, ms = 10000) {
      const [download] = await Promise.all([page.waitForEvent('download', {timeout: ms}), page.click(button)]);
      const path = await download.path();
      return {name: download.suggestedFilename(), path};
    },
    async axe() {
      await page.evaluate(axeSource);
      const r = await page.evaluate(() => globalThis.axe.run(document, {resultTypes: ['violations']}));
      return r.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
    },
  };
  return u;
}

// WCAG's contrast of two colours as getComputedStyle gives them.
const contrastOf = (a, b) => {
  const lum = (c) => c.match(/[0-9.]+/g).slice(0, 3).map((v) => {
    v /= 255;
    return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  }).reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
  const [x, y] = [lum(a), lum(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
};

// The drawn chart, read from its SVG (page code).
function geometry() {
  const svg = document.querySelector('#chart-box svg');
  const box = svg.getBoundingClientRect();
  const texts = [...svg.querySelectorAll('text')].map((t) => {
    const r = t.getBoundingClientRect();
    return {text: t.textContent, kind: t.getAttribute('class'), x: (r.left + r.right) / 2 - box.left,
      x0: r.left - box.left, x1: r.right - box.left, y0: r.top - box.top, y1: r.bottom - box.top};
  });
  const marks = ['bar', 'top'].flatMap((kind) => {
    const path = svg.querySelector(`path.${kind}`);
    return [...path.getAttribute('d').matchAll(/M([0-9.]+),([0-9.]+) V([0-9.]+)/g)]
      .map((m) => ({kind, x: Number(m[1]), base: Number(m[2]), y: Number(m[3]), w: Number(path.getAttribute('stroke-width'))}));
  });
  const colour = (kind) => getComputedStyle(svg.querySelector(`path.${kind}`)).stroke;
  return {width: box.width, height: box.height, texts, marks, hidden: svg.getAttribute('aria-hidden'),
    breaks: (svg.querySelector('path.break')?.getAttribute('d').match(/M/g) ?? []).length / 2,
    circles: svg.querySelectorAll('circle').length, colours: [colour('bar'), colour('top')],
    said: document.getElementById('chart-said').textContent};
}

// What is wrong with a drawn chart: a list, empty where nothing is.
const numberForms = [/^-?[0-9]{1,3}(,[0-9]{3})*$/, /^-?[0-9](\.[0-9]{1,3})?×10[⁰¹²³⁴⁵⁶⁷⁸⁹]+$/];
const valueOf = (t) => {
  const m = t.match(/^(-?)([0-9])(?:\.([0-9]+))?×10([⁰¹²³⁴⁵⁶⁷⁸⁹]+)$/);
  if (!m) {
    return BigInt(t.replace(/,/g, ''));
  }
  const e = Number([...m[4]].map((d) => '⁰¹²³⁴⁵⁶⁷⁸⁹'.indexOf(d)).join(''));
  const digits = m[2] + (m[3] ?? '');
  return BigInt(`${m[1]}${digits}${'0'.repeat(e - digits.length + 1)}`);
};
function misread(g, want) {
  const wrong = [];
  const boxes = g.texts.filter((t) => t.x1 > t.x0);
  boxes.forEach((a, i) => boxes.slice(i + 1).forEach((b) => {
    if (a.x0 < b.x1 - 0.5 && b.x0 < a.x1 - 0.5 && a.y0 < b.y1 - 0.5 && b.y0 < a.y1 - 0.5) {
      wrong.push(`"${a.text}" overlaps "${b.text}"`);
    }
  }));
  boxes.filter((t) => t.x0 < -0.5 || t.x1 > g.width + 0.5 || t.y0 < -0.5 || t.y1 > g.height + 0.5)
    .forEach((t) => wrong.push(`"${t.text}" cut off at ${show([t.x0, t.x1, t.y0, t.y1].map(Math.round))}`));
  const sums = g.texts.filter((t) => t.kind.includes('sum-tick'));
  sums.filter((t) => !numberForms.some((f) => f.test(t.text))).forEach((t) => wrong.push(`sum label "${t.text}"`));
  // A linear axis between cuts: the labels' values and places agree.
  if (g.breaks === 0 && sums.length >= 3) {
    const v = sums.map((t) => Number(valueOf(t.text)));
    const per = (sums[sums.length - 1].x - sums[0].x) / (v[v.length - 1] - v[0]);
    sums.forEach((t, i) => {
      if (Math.abs(sums[0].x + (v[i] - v[0]) * per - t.x) > 1.5) {
        wrong.push(`the label "${t.text}" is not where a linear axis puts it`);
      }
    });
  }
  if (g.breaks !== want.breaks) {
    wrong.push(`${g.breaks} cuts marked, not ${want.breaks}`);
  }
  const letters = g.texts.filter((t) => t.kind.includes('run-letter')).map((t) => t.text);
  if (letters.length !== (want.breaks ? want.breaks + 1 : 0)) {
    wrong.push(`runs lettered: ${show(letters)}`);
  }
  if (want.breaks && !new RegExp(`cut, marked //, at the ${want.breaks === 1 ? 'gap' : `${want.breaks} gaps`}`).test(g.said)) {
    wrong.push('the sentence does not say the cuts');
  }
  if (!want.breaks && /cut/.test(g.said)) {
    wrong.push('the sentence says cuts where none are drawn');
  }
  if (/[0-9]{4}|e[0-9]|[0-9], [0-9]/.test(g.said)) {
    wrong.push(`digits ungrouped, or numbers apart by commas: ${g.said}`);
  }
  g.marks.filter((m) => m.x - m.w / 2 < -0.01 || m.x + m.w / 2 > g.width + 0.01)
    .forEach((m) => wrong.push(`a bar at ${m.x} outside the chart`));
  const label = g.texts.find((t) => t.kind === 'top-label');
  if (!label) {
    wrong.push('no top label');
  } else if (want.label && !want.label.test(label.text)) {
    wrong.push(`top label "${label.text}"`);
  }
  if (g.hidden !== 'true') {
    wrong.push('the chart is not hidden from assistive technology, which reads its sentence');
  }
  return wrong;
}

const range = (k, f) => Array.from({length: k}, (_, i) => f(i));
const ones = range(25, (i) => i + 1);
const powers = (k) => `${k} ${range(k, (i) => 2 ** i).join(' ')}`;
const g62 = 2n ** 62n;
const random14 = (() => { // 14 values in ±10^12, always the same
  let s = 7;
  return `14 ${range(14, () => {
    s = (s * 1103515245 + 12345) % 2147483648;
    return Math.round((s / 2147483648 * 2 - 1) * 1e12);
  }).join(' ')}`;
})();

// The chart's shapes: the input, the cuts drawn, the top label, and more
// of what a reader must find in it.
const shapes = [
  ['sevens', `20 ${'7 '.repeat(20)}`, {breaks: 0, label: /^top: 70 \(count 184,756\)$/}],
  ['tens', `12 ${range(12, () => 10).join(' ')}`, {breaks: 0}],
  ['evens', `16 ${range(16, (i) => 2 * i).join(' ')}`, {breaks: 0}],
  ['far-powers', '5 1 1000 1000000 1000000000 1000000000000', {breaks: 15}],
  ['far-tens', '10 1 2 4 8 1000 2000 4000 8000 16000 32000', {breaks: 0}],
  ['pm-2-62', `4 ${g62} ${-g62} ${g62 - 1n} ${-(g62 - 1n)}`, {breaks: 4, said: ['-9,223,372,036,854,775,807',
    '9,223,372,036,854,775,807', 'A, -9,223,372,036,854,775,807; B, -4,611,686,018,427,387,904 to']}],
  ['near-2-62', `3 ${g62} 1 2`, {breaks: 1}],
  ['apart', '3 1000000000000000000 9 9', {breaks: 1, label: /^top: (9; 1,000,000,000,000,000,009|2 sums) \(count 2\)$/,
    said: ['(9; 1,000,000,000,000,000,009)']}],
  ['random', random14, {breaks: 0, binned: true}],
  ['bins-2-62', `13 ${g62} ${range(12, (i) => 2 ** i).join(' ')}`, {breaks: 1, binned: true}],
  ['one-to-25', `25 ${ones.join(' ')}`, {breaks: 0, label: /^top: 162; 163 \(count 353,743\)$/}],
];
const widths = [1280, 390, 320];

// The cases, each on a fresh tab: [name, function(user, env)].
const cases = [];
const test = (name, f) => cases.push([name, f]);

// The design's cases, refusals and a long report, each exact, each
// refusal said before the run in the program's own words, its reason in
// the status.
const exact = [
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
  ['2 1 <b>&amp;</b><img/src=x>', 1, '', 'subset-sum-mode: value 2 of 2 is not a decimal integer: ' +
    '"<b>&amp;</b><img/src=x>" (a semicolon after "<b>&amp": numbers must be separated by white space only)\n'],
];
test('the design\'s cases and refusals, byte for byte', async (u) => {
  for (const [input, status, out, err] of exact) {
    const r = await u.run(input);
    const foretold = status !== 0 ? r.said.endsWith(`The program will refuse this input:\n${err.trimEnd()}`) :
      !/refuse/.test(r.said);
    const reason = status === 0 || r.status === `Exit status 1: ${err.trimEnd().replace('subset-sum-mode: ', '')}.`;
    const elements = await u.page.evaluate(() => ['message', 'status', 'check']
      .map((id) => document.getElementById(id).querySelectorAll('*:not(span)').length));
    expect(`${show(input)}: status ${status}, ${show(out)}, ${show(err)}, ${status ? 'foretold, its reason in the ' +
      'status' : 'no refusal foretold'}, text as text`, r.status.startsWith(`Exit status ${status}:`) && r.out === out &&
      r.err === err && r.outShown === (out !== '') && foretold && reason && elements.every((k) => k === 0), show(r));
  }
});

test('numbers beyond the count: counted one way, as the program counts them', async (u) => {
  const r = await u.run(ones.join('\n'));
  expect('seq 1 25 pasted without its count: 23 numbers not read, in the check, the status and the warning',
    r.out === '1\n0 2 ' && r.said.includes('The count is 1, so the first number after it is read as the value; ' +
      'the 23 numbers after that one are not read. If all 25 numbers are values, put their count, 25, in front.') &&
    r.status.endsWith('The count was 1, so one value was read (2); the 23 numbers after it were not read.') &&
    r.err.includes('warning: 23 more numbers after the count 1 and its value were not read') && !/24/.test(r.said + r.status),
  show(r));
  await u.type('-1');
  const hint = await u.text('#check');
  expect('"-1": the hint to put the count in front', hint.includes('If -1 is a value, put the count, 1, in front ' +
    'of it.') && !/all 1 numbers/.test(hint), hint);
});

test('said before running', async (u) => {
  const said = [
    ['', 'No count yet'],
    ['4 1 2 3', 'The count is 4, but only 3 values follow it'],
    ['-3 5 7', 'The first number, -3, is taken as the count, which must be from 0 to 29. If all 3 numbers are ' +
      'values, put their count, 3, in front.'],
    ['x 1 2', 'The input must start with the count'],
    ['3 1 2 3', 'Count 3 and 3 values: 8 subsets.'],
    ['0', 'Count 0 and 0 values: 1 subset.'],
    [`27 ${'1 '.repeat(27)}`, '134,217,728 subsets: a run may take seconds to minutes.'],
    [powers(25), 'This input can give up to 33,554,432 distinct sums, about 1.2 GiB at 40 bytes a sum. A ' +
      'browser may end the tab before the run ends'],
    [powers(26), 'up to 67,108,864 distinct sums, about 2.5 GiB'],
    [powers(27), 'This input can give up to 134,217,728 distinct sums, about 5.0 GiB at 40 bytes a sum: more ' +
      'than WebAssembly\'s 4 GiB, so the run will most likely end with “out of memory”, unless'],
    [`29 ${range(29, (i) => 3 ** i).join(' ')}`, 'can give up to 536,870,912 distinct sums, about 20.0 GiB'],
  ];
  for (const [input, words] of said) {
    await u.type(input);
    const text = await u.text('#check');
    expect(`before running ${show(input.slice(0, 20))}: ${show(words)}`, text.includes(words), show(text));
  }
  for (const input of [powers(23), `29 ${ones.join(' ')} 26 27 28 29`]) {
    await u.type(input);
    const text = await u.text('#check');
    expect(`before running ${show(input.slice(0, 20))}: no memory warning`, !/distinct sums/.test(text), show(text));
  }
  // The time to "out of memory" as a run here took to get there: the
  // capped program's, whose page shares the storage.
  await u.page.goto(`${u.env.origin}/capped/`);
  await u.type(powers(27));
  const before = await u.text('#check');
  await u.run(powers(27));
  await u.type(powers(28));
  const after = await u.text('#check');
  expect('the time to "out of memory": none claimed before one is measured, then the time measured',
    !/after about/.test(before) && /, after about [0-9]+ seconds? or more \(the last run here that ran out of memory did so after [0-9]+\.[0-9] s, at [0-9,]+ distinct sums\), unless/
      .test(after), show([before, after]));
});

test('Copy, Save as file, a long report, and an edited input', async (u) => {
  await u.page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
  await u.run('3 1 2 3');
  await u.page.click('#copy');
  await u.page.waitForFunction(() => document.getElementById('copied').textContent === 'Copied.');
  expect('Copy: "2\\n3 "', await u.page.evaluate(() => navigator.clipboard.readText()) === '2\n3 ', '');
  const file = await u.saved('#save');
  expect('Save as file: "2\\n3 "', readFileSync(file.path, 'latin1') === '2\n3 ' &&
    file.name === 'subset-sum-mode-output.txt', show(file));
  // An edit: the result marked as the earlier input's, and nothing gives its bytes as the new input's.
  await u.page.locator('#input').press('End');
  await u.page.keyboard.type(' 4');
  const edited = await u.page.evaluate(() => [!document.getElementById('stale').hidden,
    ...['copy', 'save'].map((id) => document.getElementById(id).disabled), document.getElementById('output').value]);
  expect('after an edit: marked stale, Copy and Save as file disabled', show(edited) === show([true, true, true,
    '2\n3 ']), show(edited));
  const fresh = await u.run('3 1 2 4');
  const unmarked = await u.page.evaluate(() => [document.getElementById('stale').hidden,
    document.getElementById('copy').disabled]);
  expect('a new run clears the mark', show(unmarked) === show([true, false]) && fresh.out === '1\n0 1 2 3 4 5 6 7 ',
    show([unmarked, fresh]));
  // 806 kB: the powers of two 1..2^16 give every sum 0..2^17-1 once.
  const wide = await u.run(powers(17));
  const every = `1\n${range(2 ** 17, (i) => `${i} `).join('')}`;
  const start = every.slice(0, every.lastIndexOf(' ', 2 ** 16 - 1) + 1);
  const part = await u.text('#cut');
  expect(`17 powers of two: the first ${start.length} bytes shown, the size said`, wide.out === start &&
    part === `Shown: the first ${start.length.toLocaleString('en-US')} of 806,396 bytes. Save as file keeps them all.`,
  show([wide.status, part]));
  await u.page.click('#copy');
  await u.page.waitForFunction(() => document.getElementById('copied').textContent === 'Copied.');
  const all = await u.page.evaluate(() => navigator.clipboard.readText());
  const saved = await u.saved('#save');
  expect(`17 powers of two: Copy and Save as file give all ${every.length} bytes`, all === every &&
    readFileSync(saved.path, 'latin1') === every, show(all.length));
  // A new run lets go of the last one's output first.
  await u.type(`29 ${'1 '.repeat(29)}`);
  await u.page.click('#run');
  const meanwhile = await u.page.evaluate(() => [document.getElementById('result').hidden,
    document.getElementById('output').value]);
  await u.page.keyboard.press('Escape');
  expect('a new run lets go of the last output: none shown or offered while it runs', show(meanwhile) ===
    show([true, '']), show(meanwhile));
});

test('the keyboard alone: Ctrl+Enter runs, Enter on Stop stops', async (u) => {
  await u.type(`29 ${ones.join(' ')} 26 27 28 29`);
  await u.page.keyboard.press('Control+Enter');
  await u.page.waitForFunction(() => document.getElementById('run').disabled && document.activeElement.id === 'stop');
  await u.page.waitForFunction(() => parseFloat(document.getElementById('elapsed').textContent.slice(9)) >= 0.5);
  const first = await u.text('#elapsed');
  await sleep(400);
  const later = await u.text('#elapsed');
  expect('while running, the time so far', first !== later && /^Running: \d+\.\d s$/.test(later), `${first}, ${later}`);
  const workers = u.page.workers().length;
  await u.page.keyboard.press('Enter');
  await u.finished(5000);
  const stopped = await u.page.evaluate(() => [document.getElementById('status').textContent,
    document.getElementById('output-part').hidden, document.getElementById('stop').disabled, document.activeElement.id]);
  await u.page.waitForFunction(() => true);
  for (const end = Date.now() + 3000; u.page.workers().length > 0 && Date.now() < end;) {
    await sleep(25);
  }
  expect('Stop ends the run and its worker', /^Stopped after \d+\.\d s, with no output\.$/.test(stopped[0]) &&
    stopped[1] && stopped[2] && stopped[3] === 'result-title' && workers === 1 && u.page.workers().length === 0,
  show([stopped, workers, u.page.workers().length]));
  const again = await u.run('3 1 2 3');
  expect('a run after Stop', again.out === '2\n3 ', show(again));
});

// The page's states, as an accessibility checker and a reader see them.
test('accessibility: no violation in any state, both schemes; focus ring and statuses at 3:1 or more', async (u) => {
  const states = [
    ['loaded', async () => {}],
    ['a result and its chart', async () => {
      await u.run('3 1 2 3');
      await u.drawn();
    }],
    ['a refusal', async () => {
      await u.run('3 1 x 5');
    }],
    ['a stale result', async () => {
      await u.run('3 1 2 3');
      await u.drawn();
      await u.page.locator('#input').press('End');
      await u.page.keyboard.type('0');
    }],
    ['a histogram', async () => {
      await u.run(random14);
      await u.drawn();
    }],
  ];
  for (const scheme of ['light', 'dark']) {
    await u.page.emulateMedia({colorScheme: scheme});
    for (const [name, reach] of states) {
      await u.page.reload();
      await reach();
      const found = await u.axe();
      expect(`${scheme}, ${name}: axe-core finds no violation`, found.length === 0, show(found));
    }
    // The focus ring against the page, the statuses' text against it.
    await u.page.reload();
    await u.run('3 1 x 5');
    await u.page.locator('#input').press('End');
    await u.page.keyboard.type(' ');
    await u.page.keyboard.press('Tab');
    const c = await u.page.evaluate(() => {
      const page = getComputedStyle(document.body).backgroundColor;
      const focused = getComputedStyle(document.activeElement);
      return {id: document.activeElement.id, ring: focused.outlineColor, style: focused.outlineStyle, page,
        status: getComputedStyle(document.getElementById('status')).color,
        stale: getComputedStyle(document.getElementById('stale')).color,
        opacity: getComputedStyle(document.getElementById('status')).opacity};
    });
    const ratios = [contrastOf(c.ring, c.page), contrastOf(c.status, c.page), contrastOf(c.stale, c.page)];
    expect(`${scheme}: the focus ring ${ratios[0].toFixed(2)}:1, the stale refusal's status ${ratios[1].toFixed(2)}:1, ` +
      `its mark ${ratios[2].toFixed(2)}:1`, c.style !== 'none' && ratios[0] >= 3 && ratios[1] >= 4.5 &&
      ratios[2] >= 4.5 && c.opacity === '1', show(c));
  }
});

test('what is announced: the start and end of a chart\'s run, a refusal\'s reason, the chart\'s sentence once', async (u) => {
  await u.page.evaluate(() => {
    window.announced = [];
    new MutationObserver(() => window.announced.push(document.getElementById('chart-status').textContent))
      .observe(document.getElementById('chart-status'), {childList: true, characterData: true, subtree: true});
  });
  await u.run(powers(21));
  await u.page.evaluate(() => {
    window.announced = []; // from the click on
  });
  await u.page.click('#draw');
  await u.drawn();
  const said = await u.page.evaluate(() => window.announced);
  expect('the chart\'s live status: its start and its end only', said.length === 2 &&
    said[0].startsWith('Drawing: running the program again') && said[1].startsWith('Drawn from the --tally run of'),
  show(said));
  const tree = await u.page.locator('main').ariaSnapshot();
  const sentence = (await u.text('#chart-said')).slice(0, 60);
  expect('the chart\'s sentence is read once', tree.split(sentence).length === 2, tree.slice(0, 400));
  const r = await u.run('2 1.5 2');
  const region = await u.page.evaluate(() => document.getElementById('status').getAttribute('role'));
  expect('a refusal\'s reason is in the status that is announced', region === 'status' &&
    r.status === 'Exit status 1: value 1 of 2 is not a decimal integer: "1.5".', r.status);
});

test('charts read right at every shape, 1280, 390 and 320 px wide, light and dark', async (u, env) => {
  for (const [name, input, want] of shapes) {
    await u.page.setViewportSize({width: 1280, height: 900});
    await u.run(input);
    await u.drawn();
    for (const width of widths) {
      await u.page.setViewportSize({width, height: 900});
      await u.page.waitForFunction(() => Number(document.querySelector('#chart-box svg')?.getAttribute('width')) ===
        Math.max(240, document.getElementById('chart-box').clientWidth));
      const wrong = [];
      for (const scheme of ['light', 'dark']) {
        await u.page.emulateMedia({colorScheme: scheme});
        const g = await u.page.evaluate(geometry);
        if (scheme === 'light') {
          wrong.push(...misread(g, want));
          (want.said ?? []).filter((s) => !g.said.includes(s)).forEach((s) => wrong.push(`the sentence lacks ${s}`));
          if (!!want.binned !== /histogram/.test(g.said)) {
            wrong.push(`binned ${!want.binned}`);
          }
        }
        const tops = contrastOf(...g.colours);
        if (tops < 3) {
          wrong.push(`${scheme}: the tops' contrast with the bars is ${tops.toFixed(2)}`);
        }
        await u.page.locator('#result').screenshot({path: join(env.shots, `page-chart-${name}-${width}${
          scheme === 'dark' ? '-dark' : ''}.png`)});
      }
      await u.page.emulateMedia({colorScheme: 'light'});
      expect(`${name} at ${width} px: the chart reads right`, wrong.length === 0, wrong.slice(0, 6).join('; '));
    }
  }
});

test('the histogram: subsets a bin, bell-shaped where the sums are', async (u) => {
  await u.run(random14);
  await u.drawn();
  const g = await u.page.evaluate(geometry);
  const heights = g.marks.sort((a, b) => a.x - b.x).map((m) => m.base - m.y);
  const tenth = Math.max(1, Math.floor(heights.length / 10));
  const edge = Math.max(...heights.slice(0, tenth), ...heights.slice(-tenth));
  const middle = Math.max(...heights.slice(4 * tenth, 6 * tenth));
  expect('14 random values in ±10^12: the middle bins several times as tall as the outer tenths, named "subsets in bin"',
    middle > 3 * edge && g.texts.some((t) => t.text === 'subsets in bin'), show([edge, middle, heights.length]));
  // 2^0..2^12 and 2^12 again: 12,288 sums, those from 4,096 to 8,191 the tops.
  await u.run(`14 ${range(13, (i) => 2 ** i).join(' ')} 4096`);
  await u.drawn();
  const b = await u.page.evaluate(geometry);
  const topXs = b.marks.filter((m) => m.kind === 'top').map((m) => m.x);
  const all = b.marks.map((m) => m.x);
  const [lo, hi] = [Math.min(...all), Math.max(...all)];
  const third = (hi - lo) / 3;
  expect('12,288 sums: the bins of the middle third, holding the tops, in the top colour, the label says how many',
    topXs.length > 0 && topXs.every((x) => x > lo + third - 3 && x < hi - third + 3) &&
    b.texts.some((t) => t.text === 'top: 4,096 sums (count 2)') && b.said.includes('reached by 4,096 sums (4,096; 4,097;'),
  show([topXs.length, lo, hi, b.said.slice(0, 200)]));
});

test('29 sevens at 320 px: the top label whole', async (u) => {
  await u.page.setViewportSize({width: 320, height: 700});
  await u.run(`29 ${'7 '.repeat(29)}`, 120000);
  await u.page.click('#draw');
  await u.drawn(120000);
  const g = await u.page.evaluate(geometry);
  const label = g.texts.find((t) => t.kind === 'top-label');
  expect('29 sevens at 320 px: "top: 98; 105 (count 77,558,760)" or shorter, within the chart',
    /\(count 77,558,760\)$/.test(label.text) && label.x0 >= 0 && label.x1 <= g.width, show(label));
});

test('the distribution: drawn at once or on request, Stop drawing, Save the tally', async (u) => {
  await u.run(`25 ${ones.join(' ')}`);
  await u.drawn();
  const g = await u.page.evaluate(geometry);
  expect('1..25 drawn at once: 326 bars, the tops 162 and 163 marked, a sentence', g.marks.length === 326 &&
    g.marks.filter((m) => m.kind === 'top').length === 2 && g.circles === 2 &&
    g.said.includes('for all 326 distinct sums from 0 to 325.') &&
    g.said.includes('The largest count, 353,743, is reached by 2 sums (162; 163)'), show(g.said));
  const tallied = await u.saved('#save-tally');
  let counts = new Map([[0, 1]]);
  for (const v of ones) {
    const next = new Map(counts);
    counts.forEach((c, s) => next.set(s + v, (next.get(s + v) ?? 0) + c));
    counts = next;
  }
  const want = [...counts].sort((a, b) => a[0] - b[0]).map(([s, c]) => `${s} ${c}\n`).join('');
  expect('Save the tally: the whole tally of 1..25', readFileSync(tallied.path, 'latin1') === want &&
    tallied.name === 'subset-sum-mode-tally.txt', '');
  await u.run(powers(21));
  const offered = await u.page.evaluate(() => [document.getElementById('draw').textContent,
    document.getElementById('chart-figure').hidden, document.getElementById('chart-status').textContent]);
  expect('beyond 2^20 sums, drawn on request', offered[0] === 'Draw the distribution' && offered[1] &&
    offered[2].startsWith('The chart runs the program again, with --tally'), show(offered));
  await u.run(`26 ${'1 '.repeat(26)}`);
  await u.page.click('#draw');
  await u.page.waitForFunction(() => document.getElementById('draw').textContent === 'Stop drawing');
  await u.page.click('#draw');
  const halted = await u.page.evaluate(() => [document.getElementById('chart-status').textContent,
    document.getElementById('draw').textContent, document.getElementById('chart-figure').hidden]);
  expect('Stop drawing ends the run with --tally', show(halted) === show(['Stopped: nothing drawn.',
    'Draw the distribution', true]), show(halted));
  await u.run('2 9223372036854775807 -9223372036854775808');
  await u.drawn();
  const extremes = await u.text('#chart-said');
  expect('the 64-bit extremes said exactly', extremes.includes('from -9,223,372,036,854,775,808 to ' +
    '9,223,372,036,854,775,807') && extremes.includes('(-9,223,372,036,854,775,808; -1; 0; 9,223,372,036,854,775,807)'),
  extremes);
});

test('a report larger than a string', async (u, env) => {
  await u.page.goto(`${env.origin}/big/`);
  const huge = await u.run(powers(26), 240000);
  const cut = await u.text('#cut');
  expect('592,868,668 bytes of report: the status, the start shown, the size said', huge.status ===
    'Exit status 0: success. The largest count is 1, reached by 67,108,864 sums.' && huge.out.startsWith('1\n0 1 2 3 ') &&
    cut.endsWith('of 592,868,668 bytes. Save as file keeps them all.'), show([huge.status, cut]));
  await u.page.click('#copy');
  expect('592,868,668 bytes: Copy says to save', await u.text('#copied') === 'Too large to copy: Save as file keeps it.', '');
  const saved = await u.saved('#save', 120000);
  const size = statSync(saved.path).size;
  const whole = readFileSync(saved.path);
  expect('592,868,668 bytes: Save as file keeps them all', size === bigSize &&
    whole.subarray(0, 20).toString() === '1\n0 1 2 3 4 5 6 7 8 ' &&
    whole.subarray(bigSize - 18).toString() === '67108862 67108863 ', show(size));
});

test('failures named: the page\'s own, out of memory, a missing, foreign or damaged .wasm, a missing .js', async (u, env) => {
  await u.page.evaluate(() => {
    TextDecoder.prototype.decode = () => {
      throw new TypeError('made to fail');
    };
  });
  await u.type('3 1 2 3');
  await u.page.click('#run');
  await u.page.waitForFunction(() => !document.getElementById('failure').hidden);
  const failed = await u.page.evaluate(() => [document.getElementById('failure').textContent,
    document.getElementById('run').disabled]);
  expect('a failure of the page is said on it, and Run is back', failed[0].startsWith('The page failed: TypeError: ' +
    'made to fail') && !failed[1], show(failed));
  await u.page.goto(`${env.origin}/capped/`);
  const oom = await u.run(powers(27), 240000);
  expect('out of memory: status 1 and the message, no output', oom.status.startsWith('Exit status 1: out of memory ' +
    'after') && /^subset-sum-mode: out of memory after [0-9]+ distinct sums; the input can give up to [0-9]+ distinct sums, about [0-9]+\.[0-9] [KMG]iB\n$/
    .test(oom.err) && oom.out === '', show(oom));
  for (const [where, why] of [['nowasm', 'cannot load subset-sum-mode.wasm: 404 Not Found'],
    ['badwasm', 'cannot load subset-sum-mode.wasm: not a WebAssembly file'],
    ['damaged', 'cannot load subset-sum-mode.wasm: damaged: '], ['nojs', 'cannot load subset-sum-mode.js: 404 Not Found']]) {
    await u.page.goto(`${env.origin}/${where}/`);
    const r = await u.run('3 1 2 3');
    expect(`${where}: status 1, the file named`, r.status.startsWith(`Exit status 1: ${why}`) && r.out === '' &&
      r.err.startsWith(`subset-sum-mode: ${why}`) && r.err.split('\n').length === 2, show(r));
  }
});

test('a tab that a run ended: said after Reload', async (u, env) => {
  await u.type('3 1 2 3');
  const before = await u.hidden('#ended');
  await u.type(`29 ${'1 '.repeat(29)}`);
  await u.page.click('#run');
  await sleep(300);
  const cdp = await u.page.context().newCDPSession(u.page);
  const crashed = new Promise((resolve) => u.page.on('crash', resolve));
  cdp.send('Page.crash').catch(() => {}); // answered by no one: the tab is gone
  await crashed;
  const page = await u.page.context().newPage();
  await page.goto(`${env.origin}/`);
  const said = await page.evaluate(() => [document.getElementById('ended').hidden,
    document.getElementById('ended').textContent, document.getElementById('input').value]);
  await page.reload();
  const once = await page.locator('#ended').isHidden();
  expect('the run that ended the tab is said at the next load, once', before && !said[0] &&
    said[1].startsWith('The last run of this input, which can give up to 30 distinct sums') &&
    said[1].includes('never ended: the browser ended the tab') && said[1].includes('command-line program') &&
    said[2].startsWith('29 1 1') && once, show(said));
  await page.close();
});

test('the keyboard and narrow screens: wrapping at spaces, a disabled Stop readable, nothing wider than the screen', async (u) => {
  await u.page.setViewportSize({width: 390, height: 844});
  const long = await u.run('3 9223372036854775807 -9223372036854775808 1');
  const cut = await u.page.evaluate(() => ['message', 'check', 'status'].map((id) => {
    const el = document.getElementById(id);
    const range = document.createRange();
    const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    const cuts = [];
    let top = null;
    let before = '';
    for (let node; (node = walker.nextNode());) {
      for (let i = 0; i < node.length; ++i) {
        range.setStart(node, i);
        range.setEnd(node, i + 1);
        const r = range.getClientRects()[0];
        if (!r || /\s/.test(node.data[i])) {
          before = node.data[i];
          continue;
        }
        if (top !== null && r.top > top + 2 && !/[\s-]/.test(before)) {
          cuts.push(node.data.slice(Math.max(0, i - 8), i + 8));
        }
        top = r.top;
        before = node.data[i];
      }
    }
    return cuts;
  }));
  expect('at 390 px, the message, the check and the status wrap at spaces only', long.err.length > 80 &&
    cut.every((c) => c.length === 0), show(cut));
  for (const scheme of ['light', 'dark']) {
    await u.page.emulateMedia({colorScheme: scheme});
    const c = await u.page.evaluate(() => [getComputedStyle(document.getElementById('stop')).color,
      getComputedStyle(document.body).backgroundColor, document.documentElement.scrollWidth - innerWidth]);
    expect(`${scheme}: the disabled Stop's text at 4.5:1 or more, nothing wider than the screen`,
      contrastOf(c[0], c[1]) >= 4.5 && c[2] <= 0, show(c));
  }
  await u.run(`25 ${ones.join(' ')}`);
  await u.drawn();
  await u.page.screenshot({path: join(u.env.shots, 'page-phone.png'), fullPage: true});
  await u.page.emulateMedia({colorScheme: 'dark'});
  await u.page.screenshot({path: join(u.env.shots, 'page-phone-dark.png'), fullPage: true});
  await u.page.setViewportSize({width: 1024, height: 900});
  await u.page.emulateMedia({colorScheme: 'light'});
  await u.page.screenshot({path: join(u.env.shots, 'page-desktop.png'), fullPage: true});
  await u.page.emulateMedia({colorScheme: 'dark'});
  await u.page.screenshot({path: join(u.env.shots, 'page-desktop-dark.png'), fullPage: true});
  await u.page.reload();
  expect('a reload keeps the input', await u.page.inputValue('#input') === `25 ${ones.join(' ')}`, '');
});

// Opened as a file from a folder whose name a shell would run: the command
// that the page gives, run by a shell, only changes to that folder.
test('opened as a file: how to serve the folder, a command safe to paste', async (u, env) => {
  const parent = mkdtempSync(join(tmpdir(), 'page-test-folder-'));
  try {
    const folder = join(parent, 'x"$(id>&2)"y ü');
    cpSync(env.pageDir, folder, {recursive: true});
    await u.page.goto(pathToFileURL(join(folder, 'index.html')).href);
    const command = await u.text('#serve-command');
    await u.page.click('#run');
    const why = await u.text('#unserved-why');
    const cd = command.split('\n')[0];
    const shell = spawnSync('bash', ['-c', `${cd} && pwd`], {encoding: 'utf8'});
    expect('the serve command changes to the folder and runs nothing else', cd === `cd $'${parent}/x"$(id>&2)"y ` +
      '\\xc3\\xbc/\'' && shell.stdout === `${folder}\n` && shell.stderr === '' && why.includes('Web Worker') &&
      command.endsWith('\npython3 -m http.server --bind 127.0.0.1 8000'), show([command, shell.stdout, shell.stderr]));
    const plain = join(parent, "it's");
    cpSync(env.pageDir, plain, {recursive: true});
    await u.page.goto(pathToFileURL(join(plain, 'index.html')).href);
    const quoted = (await u.text('#serve-command')).split('\n')[0];
    expect('a folder name with a quote: in single quotes', quoted === `cd '${parent}/it'\\''s/'`, quoted);
  } finally {
    rmSync(parent, {recursive: true, force: true});
  }
});

// In a memory group of 1.5 GiB: 25 powers of two end the tab, which the
// page says after Reload; then 24 powers of two twice in one tab.
async function tight(env) {
  const own = readFileSync('/proc/self/cgroup', 'utf8').match(/^[0-9]+:(?:[^:]*,)?memory(?:,[^:]*)?:(.*)$/m);
  const parent = own && join('/sys/fs/cgroup/memory', own[1]);
  if (process.getuid?.() !== 0 || !parent || !existsSync(join(parent, 'memory.limit_in_bytes'))) {
    console.log('[ SKIPPED  ] the tab in a memory group of 1.5 GiB: needs root and cgroup v1\'s memory controller');
    return;
  }
  const group = mkdtempSync(join(parent, 'page-test-'));
  const wrapper = join(mkdtempSync(join(tmpdir(), 'page-test-cg-')), 'chromium');
  let browser = null;
  try {
    writeFileSync(join(group, 'memory.limit_in_bytes'), String(1.5 * 2 ** 30));
    writeFileSync(wrapper, `#!/bin/sh\necho $$ > '${group}/cgroup.procs'\nexec '${env.chromium}' "$@"\n`);
    chmodSync(wrapper, 0o755);
    browser = await launch(wrapper);
    const context = await browser.newContext();
    const page = await context.newPage();
    const u = user(page);
    u.env = env;
    await page.goto(`${env.origin}/`);
    await u.type(powers(25));
    const crashed = new Promise((resolve) => page.on('crash', () => resolve(true)));
    await page.click('#run');
    const ended = await Promise.race([crashed, u.finished(240000).then(() => false)]);
    let said = '';
    if (ended) {
      const again = await context.newPage();
      await again.goto(`${env.origin}/`);
      said = await again.evaluate(() => document.getElementById('ended')?.textContent ?? '');
      await again.close();
    }
    expect('in 1.5 GiB, 25 powers of two end the tab, and the page says so after Reload', ended &&
      said.startsWith('The last run of this input, which can give up to 33,554,432 distinct sums'), show([ended, said]));
    writeFileSync(join(group, 'memory.max_usage_in_bytes'), '0'); // the peak from here on
    const second = await context.newPage();
    const v = user(second);
    await second.goto(`${env.origin}/`);
    // The first run, its report kept and its chart drawn (its tally kept), then the second.
    const runs = [];
    second.on('crash', () => runs.push({status: 'the tab crashed'}));
    for (let k = 0; k < 2; ++k) {
      runs.push(await v.run(powers(24), 240000).catch((e) => ({status: String(e).split('\n')[0]})));
      if (k === 0) {
        await second.click('#draw').catch(() => {});
        await v.drawn(240000).catch(() => {});
      }
    }
    expect('in 1.5 GiB, a second run of 24 powers of two in the same tab, after the first and its chart, fits',
      runs.length === 2 && runs.every((r) => r.status === 'Exit status 0: success. The largest count is 1, ' +
        'reached by 16,777,216 sums.'), show(runs.map((r) => r.status)));
    const peak = Number(readFileSync(join(group, 'memory.max_usage_in_bytes'), 'utf8')) / 2 ** 20;
    console.log(`     the group's peak: ${peak.toFixed(0)} MiB of ${1.5 * 1024}`);
  } finally {
    await browser?.close();
    rmSync(join(wrapper, '..'), {recursive: true, force: true});
    for (let k = 0; k < 50 && existsSync(group); ++k) {
      try {
        rmdirSync(group);
      } catch {
        await sleep(100); // its processes are still leaving
      }
    }
  }
}

async function main(pageDir, capped, shots) {
  const {server, asked, origin} = await serve(pageDir, capped);
  const env = {origin, pageDir, shots, chromium: process.env.CHROMIUM ?? 'chromium'};
  const browser = await launch();
  const problems = [];
  try {
    for (const [name, f] of cases) {
      console.log(`-- ${name}`);
      const context = await browser.newContext({viewport: {width: 1024, height: 900}, acceptDownloads: true,
        bypassCSP: name.startsWith('accessibility')}); // axe-core is injected
      const page = await context.newPage();
      // A missing file's 404, and a page opened as a file whose module the browser refuses, are expected.
      page.on('console', (m) => ['error', 'warning'].includes(m.type()) &&
        !/made to fail|Failed to load resource|file:.*blocked by CORS/.test(m.text()) && problems.push(`${name}: ${m.text()}`));
      page.on('pageerror', (e) => !/made to fail/.test(e.message) && problems.push(`${name}: ${e.stack}`));
      const u = user(page);
      u.env = env;
      try {
        await page.goto(`${origin}/`);
        await f(u, env);
      } catch (e) {
        expect(`${name}: ran to its end`, false, e.stack);
      } finally {
        await context.close();
      }
    }
    expect('no error or warning on the console', problems.length === 0, show(problems));
    const known = new Set(['/', '/page.js', '/check.js', '/worker.js', '/chart.js', '/tally.js', '/served.js', '/subset-sum-mode.js',
      '/subset-sum-mode.wasm']);
    const strange = asked.map((p) => p.replace(/^\/(capped|big|nowasm|badwasm|damaged|nojs)/, '')).filter((p) => !known.has(p));
    expect('only the page\'s own files asked for', strange.length === 0, show(strange));
  } finally {
    await browser.close();
  }
  if (!process.env.PAGE_TEST_ONLY || process.env.PAGE_TEST_ONLY === 'memory group') {
    await tight(env);
  }
  server.close();
}

// Prints for each run the time the page shows, and the times from the
// click on Run to the result shown and to the chart drawn (clicking Draw
// the distribution where the page offers it).
async function time(pageDir, inputs) {
  const seconds = (ms) => `${(ms / 1000).toFixed(2)} s`;
  const {server, origin} = await serve(pageDir, pageDir);
  const browser = await launch();
  try {
    const page = await browser.newPage();
    const u = user(page);
    await page.goto(`${origin}/`);
    for (const input of inputs) {
      await u.type(readFileSync(input, 'utf8'));
      const clicked = Date.now();
      await page.click('#run');
      await u.finished(600000);
      const shown = Date.now();
      const r = await page.evaluate(() => ({took: document.getElementById('elapsed').textContent,
        ok: document.getElementById('status').textContent.startsWith('Exit status 0')}));
      let chart = '';
      if (r.ok) {
        const asked = await page.evaluate(() => !document.getElementById('draw').hidden &&
          document.getElementById('draw').textContent === 'Draw the distribution');
        const drawing = Date.now();
        if (asked) {
          await page.click('#draw');
        }
        await u.drawn(600000);
        chart = `, chart drawn ${seconds(Date.now() - (asked ? drawing : shown))} after ${asked ? 'the click on Draw' :
          'the result'}`;
      }
      console.log(`${input}: ${r.took}, shown ${seconds(shown - clicked)} after the click${chart}`);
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
  const [pageDir, capped, shots] = args;
  const chromiumPath = process.env.CHROMIUM ?? 'chromium';
  const found = process.env.PATH.split(':').some((d) => existsSync(join(d, chromiumPath))) || existsSync(chromiumPath);
  if (!found) {
    console.log('[ SKIPPED  ] page: chromium not found (Debian package chromium)');
    process.exit(77);
  }
  mkdirSync(shots, {recursive: true});
  const only = process.env.PAGE_TEST_ONLY; // a part of a case's name: that case alone
  if (only) {
    cases.splice(0, cases.length, ...cases.filter(([name]) => name.includes(only)));
  }
  try {
    await main(pageDir, capped, shots);
  } catch (e) {
    failures.push(String(e));
    console.log(`FAIL ${e.stack}`);
  }
  console.log(`page: ${passed} passed, ${failures.length} failed`);
  process.exit(failures.length ? 1 : 0);
}
