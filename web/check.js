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

  // What keeps a token from being a number, named as the program names it
  // (its characters.cpp): characters that look like white space, a sign or
  // a digit, or show nothing, by code point; runs of ten digits by their
  // zero; and the variation selectors.
  const names = new Map([
    [0x0085, 'NEXT LINE'],
    [0x00a0, 'NO-BREAK SPACE'],
    [0x00ad, 'SOFT HYPHEN'],
    [0x00b2, 'SUPERSCRIPT TWO'],
    [0x00b3, 'SUPERSCRIPT THREE'],
    [0x00b9, 'SUPERSCRIPT ONE'],
    [0x034f, 'COMBINING GRAPHEME JOINER'],
    [0x0600, 'ARABIC NUMBER SIGN'],
    [0x0601, 'ARABIC SIGN SANAH'],
    [0x0602, 'ARABIC FOOTNOTE MARKER'],
    [0x0603, 'ARABIC SIGN SAFHA'],
    [0x0604, 'ARABIC SIGN SAMVAT'],
    [0x0605, 'ARABIC NUMBER MARK ABOVE'],
    [0x061c, 'ARABIC LETTER MARK'],
    [0x06dd, 'ARABIC END OF AYAH'],
    [0x070f, 'SYRIAC ABBREVIATION MARK'],
    [0x0890, 'ARABIC POUND MARK ABOVE'],
    [0x0891, 'ARABIC PIASTRE MARK ABOVE'],
    [0x08e2, 'ARABIC DISPUTED END OF AYAH'],
    [0x115f, 'HANGUL CHOSEONG FILLER'],
    [0x1160, 'HANGUL JUNGSEONG FILLER'],
    [0x1680, 'OGHAM SPACE MARK'],
    [0x17b4, 'KHMER VOWEL INHERENT AQ'],
    [0x17b5, 'KHMER VOWEL INHERENT AA'],
    [0x180b, 'MONGOLIAN FREE VARIATION SELECTOR ONE'],
    [0x180c, 'MONGOLIAN FREE VARIATION SELECTOR TWO'],
    [0x180d, 'MONGOLIAN FREE VARIATION SELECTOR THREE'],
    [0x180e, 'MONGOLIAN VOWEL SEPARATOR'],
    [0x180f, 'MONGOLIAN FREE VARIATION SELECTOR FOUR'],
    [0x2000, 'EN QUAD'],
    [0x2001, 'EM QUAD'],
    [0x2002, 'EN SPACE'],
    [0x2003, 'EM SPACE'],
    [0x2004, 'THREE-PER-EM SPACE'],
    [0x2005, 'FOUR-PER-EM SPACE'],
    [0x2006, 'SIX-PER-EM SPACE'],
    [0x2007, 'FIGURE SPACE'],
    [0x2008, 'PUNCTUATION SPACE'],
    [0x2009, 'THIN SPACE'],
    [0x200a, 'HAIR SPACE'],
    [0x200b, 'ZERO WIDTH SPACE'],
    [0x200c, 'ZERO WIDTH NON-JOINER'],
    [0x200d, 'ZERO WIDTH JOINER'],
    [0x200e, 'LEFT-TO-RIGHT MARK'],
    [0x200f, 'RIGHT-TO-LEFT MARK'],
    [0x2010, 'HYPHEN'],
    [0x2011, 'NON-BREAKING HYPHEN'],
    [0x2012, 'FIGURE DASH'],
    [0x2013, 'EN DASH'],
    [0x2014, 'EM DASH'],
    [0x2028, 'LINE SEPARATOR'],
    [0x2029, 'PARAGRAPH SEPARATOR'],
    [0x202a, 'LEFT-TO-RIGHT EMBEDDING'],
    [0x202b, 'RIGHT-TO-LEFT EMBEDDING'],
    [0x202c, 'POP DIRECTIONAL FORMATTING'],
    [0x202d, 'LEFT-TO-RIGHT OVERRIDE'],
    [0x202e, 'RIGHT-TO-LEFT OVERRIDE'],
    [0x202f, 'NARROW NO-BREAK SPACE'],
    [0x205f, 'MEDIUM MATHEMATICAL SPACE'],
    [0x2060, 'WORD JOINER'],
    [0x2061, 'FUNCTION APPLICATION'],
    [0x2062, 'INVISIBLE TIMES'],
    [0x2063, 'INVISIBLE SEPARATOR'],
    [0x2064, 'INVISIBLE PLUS'],
    [0x2066, 'LEFT-TO-RIGHT ISOLATE'],
    [0x2067, 'RIGHT-TO-LEFT ISOLATE'],
    [0x2068, 'FIRST STRONG ISOLATE'],
    [0x2069, 'POP DIRECTIONAL ISOLATE'],
    [0x206a, 'INHIBIT SYMMETRIC SWAPPING'],
    [0x206b, 'ACTIVATE SYMMETRIC SWAPPING'],
    [0x206c, 'INHIBIT ARABIC FORM SHAPING'],
    [0x206d, 'ACTIVATE ARABIC FORM SHAPING'],
    [0x206e, 'NATIONAL DIGIT SHAPES'],
    [0x206f, 'NOMINAL DIGIT SHAPES'],
    [0x2070, 'SUPERSCRIPT ZERO'],
    [0x2074, 'SUPERSCRIPT FOUR'],
    [0x2075, 'SUPERSCRIPT FIVE'],
    [0x2076, 'SUPERSCRIPT SIX'],
    [0x2077, 'SUPERSCRIPT SEVEN'],
    [0x2078, 'SUPERSCRIPT EIGHT'],
    [0x2079, 'SUPERSCRIPT NINE'],
    [0x2212, 'MINUS SIGN'],
    [0x2800, 'BRAILLE PATTERN BLANK'],
    [0x3000, 'IDEOGRAPHIC SPACE'],
    [0x3164, 'HANGUL FILLER'],
    [0xfeff, 'BYTE ORDER MARK'],
    [0xff0b, 'FULLWIDTH PLUS SIGN'],
    [0xff0d, 'FULLWIDTH HYPHEN-MINUS'],
    [0xffa0, 'HALFWIDTH HANGUL FILLER'],
    [0xfff9, 'INTERLINEAR ANNOTATION ANCHOR'],
    [0xfffa, 'INTERLINEAR ANNOTATION SEPARATOR'],
    [0xfffb, 'INTERLINEAR ANNOTATION TERMINATOR'],
    [0x110bd, 'KAITHI NUMBER SIGN'],
    [0x110cd, 'KAITHI NUMBER SIGN ABOVE'],
    [0x13430, 'EGYPTIAN HIEROGLYPH VERTICAL JOINER'],
    [0x13431, 'EGYPTIAN HIEROGLYPH HORIZONTAL JOINER'],
    [0x13432, 'EGYPTIAN HIEROGLYPH INSERT AT TOP START'],
    [0x13433, 'EGYPTIAN HIEROGLYPH INSERT AT BOTTOM START'],
    [0x13434, 'EGYPTIAN HIEROGLYPH INSERT AT TOP END'],
    [0x13435, 'EGYPTIAN HIEROGLYPH INSERT AT BOTTOM END'],
    [0x13436, 'EGYPTIAN HIEROGLYPH OVERLAY MIDDLE'],
    [0x13437, 'EGYPTIAN HIEROGLYPH BEGIN SEGMENT'],
    [0x13438, 'EGYPTIAN HIEROGLYPH END SEGMENT'],
    [0x1bca0, 'SHORTHAND FORMAT LETTER OVERLAP'],
    [0x1bca1, 'SHORTHAND FORMAT CONTINUING OVERLAP'],
    [0x1bca2, 'SHORTHAND FORMAT DOWN STEP'],
    [0x1bca3, 'SHORTHAND FORMAT UP STEP'],
    [0x1d173, 'MUSICAL SYMBOL BEGIN BEAM'],
    [0x1d174, 'MUSICAL SYMBOL END BEAM'],
    [0x1d175, 'MUSICAL SYMBOL BEGIN TIE'],
    [0x1d176, 'MUSICAL SYMBOL END TIE'],
    [0x1d177, 'MUSICAL SYMBOL BEGIN SLUR'],
    [0x1d178, 'MUSICAL SYMBOL END SLUR'],
    [0x1d179, 'MUSICAL SYMBOL BEGIN PHRASE'],
    [0x1d17a, 'MUSICAL SYMBOL END PHRASE'],
    [0xe0001, 'LANGUAGE TAG'],
    [0xe007f, 'CANCEL TAG']
  ]);
  const digitRuns = [
    [0x0660, 'ARABIC-INDIC DIGIT'],
    [0x06f0, 'EXTENDED ARABIC-INDIC DIGIT'],
    [0x07c0, 'NKO DIGIT'],
    [0x0966, 'DEVANAGARI DIGIT'],
    [0x09e6, 'BENGALI DIGIT'],
    [0x0a66, 'GURMUKHI DIGIT'],
    [0x0ae6, 'GUJARATI DIGIT'],
    [0x0b66, 'ORIYA DIGIT'],
    [0x0be6, 'TAMIL DIGIT'],
    [0x0c66, 'TELUGU DIGIT'],
    [0x0ce6, 'KANNADA DIGIT'],
    [0x0d66, 'MALAYALAM DIGIT'],
    [0x0de6, 'SINHALA LITH DIGIT'],
    [0x0e50, 'THAI DIGIT'],
    [0x0ed0, 'LAO DIGIT'],
    [0x0f20, 'TIBETAN DIGIT'],
    [0x1040, 'MYANMAR DIGIT'],
    [0x1090, 'MYANMAR SHAN DIGIT'],
    [0x17e0, 'KHMER DIGIT'],
    [0x1810, 'MONGOLIAN DIGIT'],
    [0x1946, 'LIMBU DIGIT'],
    [0x19d0, 'NEW TAI LUE DIGIT'],
    [0x1a80, 'TAI THAM HORA DIGIT'],
    [0x1a90, 'TAI THAM THAM DIGIT'],
    [0x1b50, 'BALINESE DIGIT'],
    [0x1bb0, 'SUNDANESE DIGIT'],
    [0x1c40, 'LEPCHA DIGIT'],
    [0x1c50, 'OL CHIKI DIGIT'],
    [0x2080, 'SUBSCRIPT'],
    [0xa620, 'VAI DIGIT'],
    [0xa8d0, 'SAURASHTRA DIGIT'],
    [0xa900, 'KAYAH LI DIGIT'],
    [0xa9d0, 'JAVANESE DIGIT'],
    [0xa9f0, 'MYANMAR TAI LAING DIGIT'],
    [0xaa50, 'CHAM DIGIT'],
    [0xabf0, 'MEETEI MAYEK DIGIT'],
    [0xff10, 'FULLWIDTH DIGIT'],
    [0x104a0, 'OSMANYA DIGIT'],
    [0x10d30, 'HANIFI ROHINGYA DIGIT'],
    [0x11066, 'BRAHMI DIGIT'],
    [0x110f0, 'SORA SOMPENG DIGIT'],
    [0x11136, 'CHAKMA DIGIT'],
    [0x111d0, 'SHARADA DIGIT'],
    [0x112f0, 'KHUDAWADI DIGIT'],
    [0x11450, 'NEWA DIGIT'],
    [0x114d0, 'TIRHUTA DIGIT'],
    [0x11650, 'MODI DIGIT'],
    [0x116c0, 'TAKRI DIGIT'],
    [0x11730, 'AHOM DIGIT'],
    [0x118e0, 'WARANG CITI DIGIT'],
    [0x11950, 'DIVES AKURU DIGIT'],
    [0x11c50, 'BHAIKSUKI DIGIT'],
    [0x11d50, 'MASARAM GONDI DIGIT'],
    [0x11da0, 'GUNJALA GONDI DIGIT'],
    [0x16a60, 'MRO DIGIT'],
    [0x16ac0, 'TANGSA DIGIT'],
    [0x16b50, 'PAHAWH HMONG DIGIT'],
    [0x1d7ce, 'MATHEMATICAL BOLD DIGIT'],
    [0x1d7d8, 'MATHEMATICAL DOUBLE-STRUCK DIGIT'],
    [0x1d7e2, 'MATHEMATICAL SANS-SERIF DIGIT'],
    [0x1d7ec, 'MATHEMATICAL SANS-SERIF BOLD DIGIT'],
    [0x1d7f6, 'MATHEMATICAL MONOSPACE DIGIT'],
    [0x1e140, 'NYIAKENG PUACHUE HMONG DIGIT'],
    [0x1e2f0, 'WANCHO DIGIT'],
    [0x1e950, 'ADLAM DIGIT'],
    [0x1fbf0, 'SEGMENTED DIGIT']
  ];
  const digitNames = ['ZERO', 'ONE', 'TWO', 'THREE', 'FOUR', 'FIVE', 'SIX', 'SEVEN', 'EIGHT', 'NINE'];
  function nameOf(code) {
    if (names.has(code)) {
      return names.get(code);
    }
    for (const [zero, name] of digitRuns) {
      if (code >= zero && code - zero < 10) {
        return `${name} ${digitNames[code - zero]}`;
      }
    }
    if (code >= 0xfe00 && code <= 0xfe0f) {
      return `VARIATION SELECTOR-${code - 0xfe00 + 1}`;
    }
    if (code >= 0xe0100 && code <= 0xe01ef) {
      return `VARIATION SELECTOR-${code - 0xe0100 + 17}`;
    }
    return '';
  }

  // The code point of the strict UTF-8 sequence at bytes[i] (before end),
  // or -1 where none starts there.
  function decoded(bytes, i, end) {
    const c = bytes[i];
    const length = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
    if (length === 0 || i + length > end) {
      return -1;
    }
    let code = c & (0x7f >> length);
    for (let k = 1; k < length; ++k) {
      if ((bytes[i + k] & 0xc0) !== 0x80) {
        return -1;
      }
      code = code * 64 + (bytes[i + k] & 0x3f);
    }
    const least = [0, 0, 0x80, 0x800, 0x10000][length];
    return code >= least && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff) ? code : -1;
  }

  // The first such thing within the token's first 41 bytes (those that the
  // program keeps), named as the program names it: ' (U+00A0 NO-BREAK SPACE
  // after "2")'; else ''.
  function lookalike(bytes, from, to) {
    const end = Math.min(to, from + 41);
    const plain = 'the input must be ASCII or UTF-8';
    for (let i = from; i < end; ++i) {
      const where = i === from ? ' at the start' : ` after ${quote(bytes, from, i)}`;
      if (i === from && i + 1 < end && ((bytes[i] === 0xff && bytes[i + 1] === 0xfe) ||
          (bytes[i] === 0xfe && bytes[i + 1] === 0xff))) {
        return ` (a UTF-16 byte order mark at the start: ${plain}; iconv -f UTF-16 -t UTF-8 converts it)`;
      }
      if (bytes[i] === 0) {
        return ` (a NUL byte${where}, as in UTF-16 text: ${plain})`;
      }
      if (bytes[i] === 44 || bytes[i] === 59) { // , ;
        return ` (a ${bytes[i] === 44 ? 'comma' : 'semicolon'}${where}: numbers must be separated by white space only)`;
      }
      const code = decoded(bytes, i, end);
      const name = code < 0 ? '' : nameOf(code);
      if (name !== '') {
        return ` (U+${code.toString(16).toUpperCase().padStart(4, '0')} ${name}${where})`;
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
  // at (the white space after the last value), among the bytes that the
  // program's reader holds then: the rest of the block of 4 KiB that holds
  // at. {unread, all}: all false where that block was full (more may
  // follow), and then a token cut at its end is not counted.
  function after(bytes, at) {
    const block = 4096;
    const start = Math.floor(at / block) * block;
    const end = Math.min(bytes.length, start + block);
    const all = at >= bytes.length || end - start < block;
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
      let number = from + sign < i && (i < end || all);
      for (let k = from + sign; k < i && number; ++k) {
        number = digit(bytes[k]);
      }
      unread += number ? 1 : 0;
    }
    return {unread, all};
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
    // The program's token ends at the byte of white space after it, which
    // its reader still holds.
    const {unread, all} = after(bytes, t.at);
    const read = n === 0 ? 'the count 0' : n === 1 ? 'the count 1 and its value' : `the count ${n} and its ${n} values`;
    const numbers = 1 + n + unread;
    const remedy = all && numbers <= 29 ? `if all ${numbers} numbers are values, put their count, ${numbers}, in front`
      : 'the first number is the count of values, at most 29';
    const warning = unread === 0 ? undefined : `subset-sum-mode: warning: ${all ? '' : 'at least '}${unread} ` +
      `more number${unread === 1 ? '' : 's'} after ${read} ${unread === 1 ? 'was' : 'were'} not read; ${remedy}`;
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
