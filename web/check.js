// The input read as the program reads it, before it runs: the bytes that the
// worker will give it, the same tokens, and the same refusal in the same
// words. Used by page.js, and under node by tests/check-test.mjs, which
// compares it with the program itself.
'use strict';

const inputCheck = (() => {
  const most = (1n << 63n) - 1n;
  const least = -(1n << 63n);
  const space = (c) => c === 32 || (c >= 9 && c <= 13); // " \t\n\v\f\r"
  const digit = (c) => c >= 48 && c <= 57;

  // A token quoted as the program quotes it: at most 40 bytes, with quotes,
  // backslashes, control and non-ASCII bytes escaped; "..." marks a cut.
  function quote(bytes, from, to) {
    let q = '"';
    for (let i = from; i < to && i < from + 40; ++i) {
      const c = bytes[i];
      if (c === 34 || c === 92) {
        q += `\\${String.fromCharCode(c)}`;
      } else if (c >= 32 && c < 127) {
        q += String.fromCharCode(c);
      } else {
        q += `\\x${c.toString(16).padStart(2, '0')}`;
      }
    }
    return `${q}${to - from > 40 ? '"...' : '"'}`;
  }

  // The next token from at: {kind, value, text, at} with kind 'end',
  // 'number' (value a BigInt), 'not' (no decimal integer) or 'outside' (one
  // beyond the signed 64-bit range), text its quote, at where it ends.
  function token(bytes, at) {
    while (at < bytes.length && space(bytes[at])) {
      ++at;
    }
    const from = at;
    while (at < bytes.length && !space(bytes[at])) {
      ++at;
    }
    if (from === at) {
      return {kind: 'end', at};
    }
    const text = quote(bytes, from, at);
    const sign = bytes[from] === 43 || bytes[from] === 45 ? 1 : 0; // + or -
    let first = from + sign;
    for (let i = first; i < at; ++i) {
      if (!digit(bytes[i])) {
        return {kind: 'not', text, at};
      }
    }
    if (first === at) {
      return {kind: 'not', text, at};
    }
    while (first < at - 1 && bytes[first] === 48) {
      ++first; // leading zeros
    }
    if (at - first > 19) {
      return {kind: 'outside', text, at};
    }
    let value = BigInt(String.fromCharCode(...bytes.subarray(first, at)));
    value = bytes[from] === 45 ? -value : value;
    if (value > most || value < least) {
      return {kind: 'outside', text, at};
    }
    return {kind: 'number', value, text, at};
  }

  // Reads bytes (a Uint8Array) as the program does. Gives {refusal} where it
  // refuses them: its message, without the line feed; else {n, values, up,
  // down, unread, bound}: the count, the values (BigInts), the sums of the
  // positive and of the negative ones, the number of tokens after the
  // values that the program never reads, and the most distinct sums that
  // the input can give (the lesser of 2^n and the span of the sums plus one).
  function read(bytes) {
    const refused = (what) => ({refusal: `subset-sum-mode: ${what}`});
    let t = token(bytes, 0);
    if (t.kind === 'end') {
      return refused('no count in the input');
    }
    if (t.kind === 'not') {
      return refused(`count is not a decimal integer: ${t.text}`);
    }
    if (t.kind === 'outside' || t.value < 0n || t.value > 29n) {
      return refused(`count is outside 0 to 29: ${t.text}`);
    }
    const n = Number(t.value);
    const values = [];
    let up = 0n;
    let down = 0n;
    for (let k = 1; k <= n; ++k) {
      t = token(bytes, t.at);
      if (t.kind === 'end') {
        return refused(`input ends after ${k - 1} of ${n} values`);
      }
      if (t.kind === 'outside') {
        return refused(`value ${k} of ${n} is outside the signed 64-bit range: ${t.text}`);
      }
      if (t.kind === 'not') {
        return refused(`value ${k} of ${n} is not a decimal integer: ${t.text}`);
      }
      if (t.value > 0n && up > most - t.value) {
        return refused(`value ${k} of ${n} takes the sum of the positive values above ${most}`);
      }
      if (t.value < 0n && down < least - t.value) {
        return refused(`value ${k} of ${n} takes the sum of the negative values below ${least}`);
      }
      values.push(t.value);
      if (t.value > 0n) {
        up += t.value;
      } else {
        down += t.value;
      }
    }
    let unread = 0;
    for (let at = t.at, gap = true; at < bytes.length; ++at) {
      const was = gap;
      gap = space(bytes[at]);
      unread += was && !gap ? 1 : 0;
    }
    const span = up - down;
    const all = (1n << BigInt(n)) - 1n;
    const bound = (span < all ? span : all) + 1n;
    return {n, values, up, down, unread, bound};
  }

  // A size as the program's messages give it: 5.0 GiB.
  function amount(bytes) {
    let v = Number(bytes) / 1024;
    const units = ['KiB', 'MiB', 'GiB'];
    let u = 0;
    for (; u < 2 && v >= 1023.95; ++u) {
      v /= 1024;
    }
    return `${v.toFixed(1)} ${units[u]}`;
  }

  return {read, amount};
})();

if (typeof module === 'object') {
  module.exports = inputCheck;
}
