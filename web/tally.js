// The program's --tally output ("sum count\n" a line, sums ascending),
// read once, a block at a time as the program writes it, into what the
// chart needs. Loaded by worker.js (importScripts: the worker stays a
// classic script for the WebAssembly glue); nothing here runs on loading.
//
// tallyReader() gives {put(block), done()}; done() gives {sums, subsets,
// best, tops, topSums, low, high, each, segments}: how many distinct sums
// and subsets, the largest count, how many sums reach it and the first few
// of them, the least and greatest sum (sums are decimal texts, exact), and
// either each sum with its count ([text, count], up to tallyEach sums) or,
// beyond, segments: the sums between the widest gaps, each in bins of a
// power of two integers {low, high, base, start, width, subsets, held,
// most}: its first bin starts base + start integers above the least sum
// (base a multiple of 2^40, start below it but for a segment's growth),
// and a bin holds subsets subsets, held sums and a largest count of most.
// Bins of all segments lie on one grid from the least sum, so that a
// chart can join them into wider bins.
'use strict';

const tallyEach = 4096;
const tallyTopsNamed = 10;
const tallyBinsMost = 1024; // a segment's bins double their width beyond
const tallySegmentsMost = 2048; // beyond, the narrowest gaps are closed
const tallyWide = 16; // a gap this many times wider than its segment so far starts another
const tallyExact = 2 ** 53; // sums as numbers are exact below
const tallyGrid = 2 ** 40; // a segment's bins start on this grid from the least sum

function tallyReader() {
  let digits = new Uint8Array(24);
  let length = 0;
  let before = new Uint8Array(24); // the previous sum's digits
  let beforeLength = 0;
  let sum = 0; // as a number: rounded from 2^53 on
  let count = 0;
  let inCount = false;
  let negative = false;
  const r = {sums: 0, subsets: 0, best: 0, tops: 0, topSums: [], low: '', high: '', each: [], segments: []};
  let least = 0n;
  let seg = null;
  let previous = 0; // the previous sum, as a number

  const text = () => String.fromCharCode.apply(null, digits.subarray(0, length));
  const previousText = () => String.fromCharCode.apply(null, before.subarray(0, beforeLength));
  const safe = (x, y) => Math.abs(x) < tallyExact && Math.abs(y) < tallyExact;

  function open(x) {
    const low = text();
    const from = BigInt(low) - least;
    const start = Number(from % BigInt(tallyGrid));
    seg = {low, high: '', base: Number(from) - start, start, width: 1, lowAt: start, lowX: x,
      subsets: [], held: [], most: []};
    r.segments.push(seg);
  }
  // Doubles a segment's bin width; its first bin starts on a multiple of it.
  function widen(s) {
    const w = s.width * 2;
    const shift = s.start % w === 0 ? 0 : 1;
    const merge = (a, join) => {
      const b = [];
      for (let i = -shift; i < a.length; i += 2) {
        b.push(join(i >= 0 ? a[i] : 0, i + 1 < a.length ? a[i + 1] : 0));
      }
      return b;
    };
    s.subsets = merge(s.subsets, (p, q) => p + q);
    s.held = merge(s.held, (p, q) => p + q);
    s.most = merge(s.most, Math.max);
    s.start -= shift * s.width;
    s.width = w;
  }
  // Adds to the bin of segment s at, in integers from its base.
  function add(s, at, subsets, held, most) {
    let i = Math.floor((at - s.start) / s.width);
    while (i >= tallyBinsMost) {
      widen(s);
      i = Math.floor((at - s.start) / s.width);
    }
    while (s.subsets.length <= i) {
      s.subsets.push(0);
      s.held.push(0);
      s.most.push(0);
    }
    s.subsets[i] += subsets;
    s.held[i] += held;
    s.most[i] = Math.max(s.most[i], most);
  }
  // Too many segments: the narrowest half of the gaps between them closed.
  function close() {
    const segs = r.segments;
    const gaps = segs.slice(1).map((s, i) => BigInt(s.low) - BigInt(segs[i].high));
    const kept = [...gaps].sort((a, b) => (a < b ? 1 : a > b ? -1 : 0))[Math.floor(segs.length / 2)];
    const joined = [segs[0]];
    segs.slice(1).forEach((s, i) => {
      if (gaps[i] > kept) {
        joined.push(s);
        return;
      }
      const into = joined[joined.length - 1];
      while (into.width < s.width) {
        widen(into);
      }
      while (s.width < into.width) {
        widen(s);
      }
      s.subsets.forEach((k, b) => {
        if (s.held[b]) {
          add(into, s.base - into.base + s.start + b * s.width, k, s.held[b], s.most[b]);
        }
      });
      into.high = s.high;
    });
    r.segments = joined;
  }
  function line() {
    const x = negative ? -sum : sum;
    if (++r.sums === 1) {
      r.low = text();
      r.lowX = x;
      least = BigInt(r.low);
    }
    r.subsets += count;
    if (count > r.best) {
      r.best = count;
      r.tops = 0;
      r.topSums = [];
    }
    if (count === r.best && ++r.tops <= tallyTopsNamed) {
      r.topSums.push(text());
    }
    if (r.each) {
      r.each.push([text(), count]);
      if (r.each.length > tallyEach) {
        r.each = null;
      }
    }
    // A gap, exactly where the sums are not safe integers.
    const gap = safe(x, previous) ? x - previous : Number(BigInt(text()) - BigInt(previousText()));
    if (!seg || gap > tallyWide * (previous - seg.lowX + 1)) {
      if (seg) {
        seg.high = previousText();
        if (r.segments.length === tallySegmentsMost) {
          close();
        }
      }
      open(x);
    }
    add(seg, seg.lowAt + (safe(x, seg.lowX) ? x - seg.lowX : Number(BigInt(text()) - BigInt(seg.low))), count, 1, count);
    previous = x;
    const kept = before;
    before = digits;
    digits = kept;
    beforeLength = length;
  }
  return {
    put(block) {
      for (let i = 0; i < block.length; ++i) {
        const b = block[i];
        if (b >= 48) {
          if (inCount) {
            count = count * 10 + b - 48;
          } else {
            sum = sum * 10 + b - 48;
            digits[length++] = b;
          }
        } else if (b === 32) {
          inCount = true;
        } else if (b === 10) {
          line();
          length = 0;
          sum = 0;
          count = 0;
          inCount = false;
          negative = false;
        } else { // '-'
          negative = true;
          digits[length++] = b;
        }
      }
    },
    done() {
      r.high = previousText();
      if (seg) {
        seg.high = r.high;
      }
      for (const s of r.segments) {
        delete s.lowX;
        delete s.lowAt;
      }
      delete r.lowX;
      if (r.each) {
        r.segments = [];
      }
      return r;
    },
  };
}
