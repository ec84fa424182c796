// The page's input check (web/check.js) against the program itself: each
// input of the suite's case table and random hostile inputs go to both, and
// the program's refusal (status 1 and its line on standard error) or its
// success, with its warning if any, must be what the check foretold, word
// for word. And the check's amounts round as printf does, ties included.
//
//   node check-test.mjs PROGRAM SUITE [RUNS]
//
// PROGRAM is a native build of the program; SUITE the suite's executable,
// which writes its tables' inputs (the case table, and that of text named
// in a refusal) where SUBSET_SUM_MODE_CASES says.
import {spawnSync} from 'node:child_process';
import {closeSync, mkdtempSync, openSync, readdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {inputCheck as check} from '../web/check.js';

const [program, suite, runs = '1000'] = process.argv.slice(2);

// The suite's case table, as files.
function table() {
  const dir = mkdtempSync(join(tmpdir(), 'check-test-'));
  try {
    const r = spawnSync(suite, ['--gtest_filter=Program.CaseTable:Program.TextThatIsNoPlainNumberIsNamed'], {
      env: {...process.env, SUBSET_SUM_MODE_CASES: dir}, encoding: 'utf8'});
    if (r.status !== 0) {
      throw new Error(`${suite} failed: ${r.stdout}${r.stderr}`);
    }
    return readdirSync(dir).sort().map((f) => readFileSync(join(dir, f)));
  } finally {
    rmSync(dir, {recursive: true, force: true});
  }
}

// A random input of tokens and white space that a user or a fuzzer might
// give: edge numbers, near-numbers, non-ASCII digits and spaces, controls.
let seed = Number(process.env.CHECK_TEST_SEED ?? 27) >>> 0;
function random(k) { // xorshift32
  seed ^= seed << 13;
  seed ^= seed >>> 17;
  seed ^= seed << 5;
  seed >>>= 0;
  return seed % k;
}
const pick = (list) => list[random(list.length)];
const max = '9223372036854775807';
const min = '-9223372036854775808';
const tokens = ['0', '1', '2', '-1', '+3', '-0', '+0', '007', '5', '29', '30', '-29', max, min,
  `-00000000000000000000000${max}`, '0000000000000000000000000000000000000000000000000000000000001',
  '9223372036854775808', '-9223372036854775809', '4611686018427387904', '-4611686018427387904',
  '99999999999999999999', '1.5', '1e3', '0x10', '-', '+', '+-1',
  '1-', '--2', 'x', '3x', '\u0663', '\uff13', '\u00e9', '\ufeff3', '\u22125', '1\u00a0000', '\u2013',
  '2\u202f3', '\u00e92\u2009', '１２', '\uff0d1', '<b>&amp;</b>', '"\\', '\0',
  '7\0', '\x1a', '\x7f', '\x1b[2J', '9'.repeat(39) + 'x', '9'.repeat(40) + 'x', '1'.repeat(300)];
const spaces = [' ', '\t', '\n', '\v', '\f', '\r', '\r\n', '  ', '\u00a0', '\u3000', '\x85'];
function hostile() {
  const count = pick(['', ...'0123456'.split(''), '20', '29', '30', pick(tokens)]);
  const parts = [random(4) ? '' : pick(spaces), count];
  for (let i = random(9); i > 0; --i) {
    parts.push(pick(spaces), random(3) ? pick(tokens.slice(0, 16)) : pick(tokens));
  }
  if (random(2)) {
    parts.push(pick(spaces));
  }
  const bytes = Buffer.from(parts.join(''), 'utf8');
  return random(20) ? bytes : Buffer.concat([bytes, Buffer.from([0xff, 0xc3])]); // invalid UTF-8 too
}

let failed = 0;
let compared = 0;
let refusals = 0;
// Gives the input on a pipe, or as a file where it is too large for one
// write: the program looks only at what a pipe holds already.
function compare(input, where) {
  const foretold = check.read(new Uint8Array(input));
  if (foretold.n > 20) {
    return; // a long run, with nothing more to compare
  }
  let r;
  if (input.length <= 4096) {
    r = spawnSync(program, [], {input, encoding: 'latin1'});
  } else {
    const dir = mkdtempSync(join(tmpdir(), 'check-test-'));
    writeFileSync(join(dir, 'input'), input);
    const fd = openSync(join(dir, 'input'), 'r');
    r = spawnSync(program, [], {stdio: [fd, 'pipe', 'pipe'], encoding: 'latin1'});
    closeSync(fd);
    rmSync(dir, {recursive: true, force: true});
  }
  const want = foretold.refusal ? {status: 1, out: '', err: `${foretold.refusal}\n`}
    : {status: 0, err: foretold.warning ? `${foretold.warning}\n` : ''};
  const ok = r.status === want.status && r.stderr === want.err && (want.out === undefined || r.stdout === want.out);
  ++compared;
  refusals += foretold.refusal ? 1 : 0;
  if (!ok) {
    ++failed;
    const shown = JSON.stringify(input.toString('latin1', 0, 200)) + (input.length > 200 ? `... (${input.length} bytes)` : '');
    console.log(`FAIL ${where}: ${shown}\n` +
      `     check: ${JSON.stringify(foretold.refusal ?? 'accepted')}\n` +
      `     program: status ${r.status}, ${JSON.stringify(r.stderr)}`);
  }
}

const cases = table();
cases.forEach((input, k) => compare(input, `case ${k}`));
if (cases.length < 40) {
  ++failed;
  console.log(`FAIL the suite gave only ${cases.length} cases`);
}
for (let k = 0; k < Number(runs); ++k) {
  compare(hostile(), `random input ${k}`);
}
// The program looks only at what its reader holds after the values: the
// rest of its block of 4 KiB, all of it where the block was not full.
compare(Buffer.from(`3 1 2 3 ${'1 '.repeat(1 << 20)}`), 'a tail of 2 MiB');
compare(Buffer.from(`1 5 ${' '.repeat(4096 - 5)}7 8`), 'a number cut at the end of a full block');
compare(Buffer.from(`1 5 ${' '.repeat(4096 - 6)}7 8`), 'a number and white space that end a full block');
compare(Buffer.from(`1 5 ${' '.repeat(4096 - 5)}7`), 'a number that ends the input and a full block');
compare(Buffer.from(`1 5 ${' '.repeat(4096 - 6)}7`), 'a number that ends the input within a block');
compare(Buffer.from(`${' '.repeat(4093)}1 5 7`), 'values across two blocks');

// Amounts: the nearest tenth of the exact binary value, a tie to the even
// tenth, as printf gives it, computed here in integers.
function printed(bytes) {
  const units = ['KiB', 'MiB', 'GiB'];
  let u = 0;
  while (u < 2 && Number(bytes) / 1024 ** (u + 1) >= 1023.95) {
    ++u;
  }
  const per = 1024n ** BigInt(u + 1);
  let tenths = bytes * 10n / per;
  const rest = bytes * 10n % per * 2n;
  tenths += rest > per || (rest === per && tenths % 2n === 1n) ? 1n : 0n;
  return `${tenths / 10n}.${tenths % 10n} ${units[u]}`;
}
const amounts = [
  [167772160n * 40n, '6.2 GiB'], // 6.25: toFixed says 6.3
  [49152n * 48n, '2.2 MiB'], // 2.25 MiB
  [2n ** 30n * 11n / 4n, '2.8 GiB'], // 2.75
  [5n * 2n ** 30n, '5.0 GiB'],
  [1023n * 1024n + 972n, '1023.9 KiB'],
  [1023n * 1024n + 973n, '1.0 MiB'],
  [256n, '0.2 KiB'], [768n, '0.8 KiB'], [1024n * 1024n * 1024n * 1024n, '1024.0 GiB'],
];
for (let k = 0; k < 2000; ++k) { // ties and near-ties at every unit
  const per = 1024n ** BigInt(1 + random(3));
  const quarter = BigInt(random(4096 * 4)) * per / 4n;
  amounts.push([quarter + BigInt(random(3)) - 1n, undefined]);
}
for (const [bytes, said] of amounts) {
  const want = said ?? printed(bytes);
  if (check.amount(bytes) !== want || printed(bytes) !== want) {
    ++failed;
    console.log(`FAIL amount of ${bytes} bytes: check ${check.amount(bytes)}, printf ${printed(bytes)}, ` +
      `expected ${want}`);
  }
}
console.log(`check: ${compared} inputs (${cases.length} of the suite's table, ${refusals} refused), ` +
  `${failed} differ from the program`);
process.exit(failed ? 1 : 0);
