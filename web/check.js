// The input read as the program reads it, before it runs: the bytes that the
// worker will give it, the same tokens, and the same refusal in the same
// words. Imported by page.js, and under node by tests/check-test.mjs,
// which compares it with the program itself.
export const inputCheck = (() => {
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

  // Characters that look like white space, a sign or a digit but are none
  // here, as the program names them: their bytes in UTF-8 and their names.
  const lookalikes = [
    [0x00a0, 'NO-BREAK SPACE'], [0x00ad, 'SOFT HYPHEN'], [0x2007, 'FIGURE SPACE'],
    [0x2009, 'THIN SPACE'], [0x200b, 'ZERO WIDTH SPACE'], [0x2010, 'HYPHEN'],
    [0x2011, 'NON-BREAKING HYPHEN'], [0x2012, 'FIGURE DASH'], [0x2013, 'EN DASH'],
    [0x2014, 'EM DASH'], [0x202f, 'NARROW NO-BREAK SPACE'], [0x2212, 'MINUS SIGN'],
    [0x3000, 'IDEOGRAPHIC SPACE'], [0xfeff, 'BYTE ORDER MARK'], [0xff0b, 'FULLWIDTH PLUS SIGN'],
    [0xff0d, 'FULLWIDTH HYPHEN-MINUS'],
    ...['ZERO', 'ONE', 'TWO', 'THREE', 'FOUR', 'FIVE', 'SIX', 'SEVEN', 'EIGHT', 'NINE'].map(
      (digit, k) => [0xff10 + k, `FULLWIDTH DIGIT ${digit}`]),
  ].map(([code, name]) => ({
    bytes: new TextEncoder().encode(String.fromCodePoint(code)),
    name: `U+${code.toString(16).toUpperCase().padStart(4, '0')} ${name}`,
  }));

  // The first look-alike within the token's first 41 bytes (those that the
  // program keeps), named as the program names it: ' (U+00A0 NO-BREAK SPACE
  // after "2")'; else ''.
  function lookalike(bytes, from, to) {
    const end = Math.min(to, from + 41);
    for (let i = from; i < end; ++i) {
      for (const l of lookalikes) {
        if (i + l.bytes.length <= end && l.bytes.every((b, k) => bytes[i + k] === b)) {
          return ` (${l.name} ${i === from ? 'at the start' : `after ${quote(bytes, from, i)}`})`;
        }
      }
    }
    return '';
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
        return {kind: 'not', text, named: lookalike(bytes, from, at), at};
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

  // The numbers (decimal integers, in range or not) after the values, from
  // at, within the first MiB that the program looks at: {unread, all}, all
  // false where more bytes follow that MiB. A token cut there counts as
  // what it was so far.
  function after(bytes, at) {
    const look = 1 << 20;
    const end = Math.min(bytes.length, at + look);
    let unread = 0;
    for (let i = at; i < end;) {
      while (i < end && space(bytes[i])) {
        ++i;
      }
      const from = i;
      while (i < end && !space(bytes[i])) {
        ++i;
      }
      const sign = bytes[from] === 43 || bytes[from] === 45 ? 1 : 0;
      let number = from + sign < i;
      for (let k = from + sign; k < i && number; ++k) {
        number = digit(bytes[k]);
      }
      unread += number ? 1 : 0;
    }
    return {unread, all: bytes.length - at < look};
  }

  // Reads bytes (a Uint8Array) as the program does. Gives {refusal, named,
  // ends} where it refuses them: its message, without the line feed, the
  // look-alike character that it names, if any, and whether the input ends
  // before the values; else {n, values, up,
  // down, unread, warning, bound}: the count, the values (BigInts), the sums
  // of the positive and of the negative ones, the numbers after the values
  // that the program does not read, its warning of them, if any, and the most
  // distinct sums that the input can give (the lesser of 2^n and the span of
  // the sums plus one).
  function read(bytes) {
    const refused = (what, named = '', ends = false) => ({refusal: `subset-sum-mode: ${what}${named}`, named, ends});
    let t = token(bytes, 0);
    if (t.kind === 'end') {
      return refused('no count in the input');
    }
    if (t.kind === 'not') {
      return refused(`count is not a decimal integer: ${t.text}`, t.named);
    }
    if (t.kind === 'outside' || t.value < 0n || t.value > 29n) {
      return refused(`count is outside 0 to 29: ${t.text}; the first number is the count of values`);
    }
    const n = Number(t.value);
    const values = [];
    let up = 0n;
    let down = 0n;
    for (let k = 1; k <= n; ++k) {
      t = token(bytes, t.at);
      if (t.kind === 'end') {
        return refused(`input ends after ${k - 1} of ${n} values`, '', true);
      }
      if (t.kind === 'outside') {
        return refused(`value ${k} of ${n} is outside the signed 64-bit range: ${t.text}`);
      }
      if (t.kind === 'not') {
        return refused(`value ${k} of ${n} is not a decimal integer: ${t.text}`, t.named);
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
    // The program's token ends at the byte of white space after it, which it
    // reads too.
    const {unread, all} = after(bytes, Math.min(t.at + 1, bytes.length));
    const which = n === 0 ? 'the count 0' : n === 1 ? 'the 1 value' : `the ${n} values`;
    const warning = unread === 0 ? undefined : `subset-sum-mode: warning: ${all ? '' : 'at least '}${unread} ` +
      `more number${unread === 1 ? '' : 's'} after ${which} ${unread === 1 ? 'was' : 'were'} not read; ` +
      'the first number is the count of values';
    const span = up - down;
    const every = (1n << BigInt(n)) - 1n;
    const bound = (span < every ? span : every) + 1n;
    return {n, values, up, down, unread, warning, bound};
  }

  // A size as the program's messages give it: 5.0 GiB, to the nearest
  // tenth as printf rounds the binary value, a tie to the even tenth
  // (6.25 GiB is 6.2 GiB), where toFixed would round it up.
  function amount(bytes) {
    let v = Number(bytes) / 1024;
    const units = ['KiB', 'MiB', 'GiB'];
    let u = 0;
    for (; u < 2 && v >= 1023.95; ++u) {
      v /= 1024;
    }
    // A binary value is a tie between two tenths only where it ends in .25
    // or .75 (v * 4 is odd, and exact: a power of two).
    const tie = Number.isInteger(v * 4) && !Number.isInteger(v * 2);
    const tenths = Math.floor(v * 10); // exact where it is a tie
    const fixed = tie ? ((tenths % 2 === 0 ? tenths : tenths + 1) / 10).toFixed(1) : v.toFixed(1);
    return `${fixed} ${units[u]}`;
  }

  return {read, amount};
})();
