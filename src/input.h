// The input: the count and the values as tokens of standard input, read
// through the program's own reader, and the numbers left after the values.
#ifndef SUBSET_SUM_MODE_INPUT_H
#define SUBSET_SUM_MODE_INPUT_H

#include <cstdint>
#include <string>

// Reads the count into n. Returns 0, or the exit status where the input is
// refused, its message written.
int read_count(std::int64_t &n);

// Reads value k of n into v; returns as read_count() does.
int read_value(std::int64_t &v, int k, std::int64_t n);

// The range of the subset sums of n values: between the sum of the
// negative values and the sum of the positive ones, both within the signed
// 64-bit range.
class Sums {
public:
  explicit Sums(std::int64_t n) : n_(n) {}
  // Adds values[k], value k of n; returns 0, or 1 where it takes a sum out
  // of range, its message written.
  int add(const std::int64_t *values, int k);
  // The most distinct sums that the values give: at most 2^n, and at most
  // the span of the sums plus one.
  std::uint64_t bound() const;

private:
  std::int64_t n_, up_ = 0, down_ = 0;
};

// A forgotten count reads the first value as the count: says so where more
// numbers are among what the reader holds after the values, without reading
// or waiting for any, and how to give them all as values, where they can be
// (at most 29, all seen).
void warn_numbers_after(std::int64_t n);

// Leaves the input after the last value to the next reader: a file's
// offset goes back to just past it, as if nothing after it had been read.
// Of a pipe or a terminal, what the reader took is gone (a block at most;
// of a terminal, the values' line). Nothing is read after.
void leave_the_rest();

#endif
