// subset-sum-mode: reads a count n (0 to 29) and n signed 64-bit integers
// from standard input, tallies the sum of every one of the 2^n subsets, and
// writes the largest count, a line break, then each sum with that count in
// ascending order, each followed by one space; with --tally, every sum and
// its count instead, a line each.

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#if __has_include(<version>)
#include <version> // __cpp_lib_memory_resource
#endif

#include "budget.h"
#include "characters.h"
#include "input.h"
#include "options.h"
#include "report.h"
#include "room.h"
#include "text.h"

std::int64_t A[30]; // the values, in slots 1..n
std::int64_t n;     // how many values there are
#ifdef __cpp_lib_memory_resource
// The tally's nodes come from memory of its own: pieces on Linux, a pool
// elsewhere (each platform's tally_memory.h).
#include "tally_memory.h"
TallyMemory pool;
// NOLINTNEXTLINE(cert-err58-cpp)
std::pmr::map<std::int64_t, std::int64_t> M(&pool); // sum -> subsets
#else
// A library without polymorphic allocators (libc++ before 16, or one whose
// system lacks them): the same map from the standard allocator.
std::map<std::int64_t, std::int64_t> M; // sum -> subsets
#endif

// Counts every subset of A[p..n] in M, each under its own sum plus s: first
// with A[p] taken, then with it left out.
void f(int p, std::int64_t s) {
  if (p == n + 1) {
    ++M[s];
    return;
  }
  f(p + 1, s + A[p]);
  f(p + 1, s);
}

namespace {

using Limits = std::numeric_limits<std::int64_t>;

// The message for a token that is not the count; 0 where it is one.
int refused_count(Token read, const std::string &t) {
  switch (read) {
  case Number:
    if (n >= 0 && n <= 29) {
      return 0;
    }
    [[fallthrough]];
  case Outside:
    return fail("count is outside 0 to 29: ", quote(t),
                "; the first number is the count of values");
  case End:
    return fail("no count in the input");
  case NotNumber:
    return fail("count is not a decimal integer: ", quote(t), named(t));
  case Unreadable:
    break;
  }
  return fail("cannot read standard input: ", std::strerror(errno));
}

// The message for a token that is not value k; 0 where it is one.
int refused_value(Token read, const std::string &t, int k) {
  switch (read) {
  case Number:
    return 0;
  case End:
    return fail("input ends after ", k - 1, " of ", n, " values");
  case Outside:
    return fail("value ", k, " of ", n,
                " is outside the signed 64-bit range: ", quote(t));
  case NotNumber:
    return fail("value ", k, " of ", n, " is not a decimal integer: ", quote(t),
                named(t));
  case Unreadable:
    break;
  }
  return fail("cannot read standard input: ", std::strerror(errno));
}

// Subset sums lie between the sum of the negative values (down) and the sum
// of the positive ones (up); both must stay within the signed 64-bit range.
// The message where value k takes one out of it; 0 where it does not.
int refused_sum(int k, std::int64_t &up, std::int64_t &down) {
  if (A[k] > 0 && up > Limits::max() - A[k]) {
    return fail("value ", k, " of ", n,
                " takes the sum of the positive values above ", Limits::max());
  }
  if (A[k] < 0 && down < Limits::min() - A[k]) {
    return fail("value ", k, " of ", n,
                " takes the sum of the negative values below ", Limits::min());
  }
  (A[k] > 0 ? up : down) += A[k];
  return 0;
}

// A forgotten count reads the first value as the count: say so where more
// numbers are already there, without waiting for any, and say how to give
// them all as values, where they can be (at most 29, all seen).
void warn_numbers_after() {
  bool all = true;
  const std::uint64_t more = numbers_after(&all);
  if (more == 0) {
    return;
  }
  const std::string read = n == 0   ? "the count 0"
                           : n == 1 ? "the count 1 and its value"
                                    : "the count " + std::to_string(n) +
                                          " and its " + std::to_string(n) +
                                          " values";
  const std::uint64_t numbers = 1 + static_cast<std::uint64_t>(n) + more;
  const std::string remedy =
      all && numbers <= 29
          ? "if all " + std::to_string(numbers) +
                " numbers are values, put their count, " +
                std::to_string(numbers) + ", in front"
          : "the first number is the count of values, at most 29";
  fail("warning: ", all ? "" : "at least ", more, " more number",
       more == 1 ? " after " : "s after ", read, more == 1 ? " was" : " were",
       " not read; ", remedy);
}

// Whether the tally's nodes come from operator new.
constexpr bool nodes_from_new =
    std::is_same_v<decltype(M)::allocator_type,
                   std::allocator<decltype(M)::value_type>>;

} // namespace

int main(int argc, char **argv) {
  if (!room_to_start()) {
    return fail("out of memory at the start, before reading the input");
  }
  std::ios::sync_with_stdio(false);
  bool tally = false;
  if (const std::optional<int> status = read_options(argc, argv, tally)) {
    return *status;
  }

  std::string t;
  if (const int refused = refused_count(token(n, t), t)) {
    return refused;
  }
  std::int64_t up = 0, down = 0;
  for (int k = 1; k <= n; ++k) {
    if (const int refused = refused_value(token(A[k], t), t, k)) {
      return refused;
    }
    if (const int refused = refused_sum(k, up, down)) {
      return refused;
    }
  }
  warn_numbers_after();
  leave_the_rest();

  // The message's end is made now: once memory has run out, nothing more
  // may be allocated. The input bounds the distinct sums: at most 2^n, and
  // at most the span of the sums plus one.
  const std::uint64_t span =
      static_cast<std::uint64_t>(up) - static_cast<std::uint64_t>(down);
  const std::uint64_t bound = std::min((std::uint64_t{1} << n) - 1, span) + 1;
  const std::uint64_t bytes = bound * budget::entry_bytes(nodes_from_new);
  const std::string most = "; the input can give up to " +
                           std::to_string(bound) + " distinct sums, about " +
                           amount(memory_needed(bytes), true, true);
  const std::optional<std::uint64_t> left = limit_memory(bytes, nodes_from_new);
  const std::string budget =
      left ? " (" + amount(*left, false) + " available)" : "";
  try {
    f(1, 0);
  } catch (const std::bad_alloc &) {
    end(fail("out of memory after ", M.size(), " distinct sums",
             why_stopped().empty() ? budget : why_stopped(), most));
  }

  errno = 0;
  end(tally ? write_tally(M) : write_report(M));
}
