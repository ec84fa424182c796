// The page's input check (web/check.js) against the program itself: each
// input of the suite's case table and random hostile inputs go to both, and
// the program's refusal (status 1 and its line on standard error) or its
// success must be what the check foretold, word for word.
//
//   node check-test.mjs PROGRAM SUITE [RUNS]
//
// PROGRAM is a native build of the program; SUITE the suite's executable,
// which writes its case table's inputs where SUBSET_SUM_MODE_CASES says.
import {spawnSync} from 'node:child_process';
import {mkdtempSync, readdirSync, readFileSync, rmSync} from 'node:fs';
import {createRequire} from 'node:module';
import {tmpdir} from 'node:os';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

const check = createRequire(import.meta.url)(join(dirname(fileURLToPath(import.meta.url)), '../web/check.js'));
const [program, suite, runs = '1000'] = process.argv.slice(2);

// The suite's case table, as files.
function table() {
  const dir = mkdtempSync(join(tmpdir(), 'check-test-'));
  try {
    const r = spawnSync(suite, ['--gtest_filter=Program.CaseTable'], {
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
  '1-', '--2', 'x', '3x', '\u0663', '\uff13', '\u00e9', '\ufeff3', '<b>&amp;</b>', '"\\', '\0',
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
function compare(input, where) {
  const foretold = check.read(new Uint8Array(input));
  if (foretold.n > 20) {
    return; // a long run, with nothing more to compare
  }
  const r = spawnSync(program, [], {input, encoding: 'latin1'});
  const want = foretold.refusal ? {status: 1, out: '', err: `${foretold.refusal}\n`} : {status: 0, err: ''};
  const ok = r.status === want.status && r.stderr === want.err && (want.out === undefined || r.stdout === want.out);
  ++compared;
  refusals += foretold.refusal ? 1 : 0;
  if (!ok) {
    ++failed;
    console.log(`FAIL ${where}: ${JSON.stringify(input.toString('latin1'))}\n` +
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
console.log(`check: ${compared} inputs (${cases.length} of the suite's table, ${refusals} refused), ` +
  `${failed} differ from the program`);
process.exit(failed ? 1 : 0);
