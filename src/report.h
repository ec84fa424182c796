// The output: the report and the whole tally, written fast, and the run's
// end.
#ifndef SUBSET_SUM_MODE_REPORT_H
#define SUBSET_SUM_MODE_REPORT_H

#include <algorithm>
#include <cstdint>
#include <string>

#include "room.h"
#include "text.h"

// Flushes standard output and reports whether everything written reached
// it, with the reason that the first failed write left in errno (which the
// caller cleared before writing).
int finish();

// Ends the process once its output is flushed and its status known,
// without taking the tally apart: the map's destructor would walk every
// node, which for millions of sums costs more than building them, while
// the run keeps all its memory. The system frees it whole, at once.
[[noreturn]] void end(int status);

// Writes a number and then the one character of after, as std::cout << v
// << after would, without the stream's formatting for each: a report may
// hold millions of sums.
void put(std::int64_t v, const char *after);

// Whether standard output takes more: no write failed, and there is room
// for it.
bool writable();

// The status once done of sums were written: where the room ran out
// before the last (all is false) and the output takes what was written,
// the message says so.
int written(bool all, std::uint64_t done, std::uint64_t sums);

// Every sum with its count, a line each.
template <class Tally> int write_tally(const Tally &tally) {
  output_begins(tally.size());
  std::uint64_t done = 0;
  auto e = tally.begin();
  for (; e != tally.end() && writable(); ++e, ++done) {
    put(e->first, " ");
    put(e->second, "\n");
  }
  return written(e == tally.end(), done, tally.size());
}

// The largest count, then the sums that reach it. The room is watched from
// the first scan on: where it runs out before anything is written, the
// message is the tally's, with most (what the input can need) at its end.
template <class Tally>
int write_report(const Tally &tally, const std::string &most) {
  output_begins(2 * tally.size());
  std::uint64_t sums = tally.size(), done = 0;
  std::int64_t best = 0;
  for (const auto &s : tally) {
    if (!room_to_write()) {
      return fail("out of memory after ", tally.size(), " distinct sums",
                  why_stopped(), most);
    }
    sums = s.second > best ? 0 : sums;
    best = std::max(best, s.second);
    sums += s.second == best;
  }
  put(best, "\n");
  auto e = tally.begin();
  for (; e != tally.end() && writable(); ++e) {
    if (e->second == best) {
      put(e->first, " ");
      ++done;
    }
  }
  return written(e == tally.end(), done, sums);
}

#endif
