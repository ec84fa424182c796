// subset-sum-mode: reads a count n (0 to 29) and n signed 64-bit integers
// from standard input, tallies the sum of every one of the 2^n subsets, and
// writes the largest count, a line break, then each sum with that count in
// ascending order, each followed by one space; with --tally, every sum and
// its count instead, a line each.

#include <cerrno>
#include <cstdint>
#include <iostream>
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

  if (const int refused = read_count(n)) {
    return refused;
  }
  Sums sums(n);
  for (int k = 1; k <= n; ++k) {
    if (const int refused = read_value(A[k], k, n)) {
      return refused;
    }
    if (const int refused = sums.add(A, k)) {
      return refused;
    }
  }
  warn_numbers_after(n);
  leave_the_rest();

  // The message's end is made now: once memory has run out, nothing more
  // may be allocated.
  const std::uint64_t bound = sums.bound();
  const std::uint64_t bytes = bound * budget::entry_bytes(nodes_from_new);
  const std::string most = "; the input can give up to " +
                           std::to_string(bound) + " distinct sums, about " +
                           amount(memory_needed(bytes), true, true);
  const std::optional<std::uint64_t> left = limit_memory(bytes, nodes_from_new);
  const std::string available =
      left ? " (" + amount(*left, false) + " available)" : "";
  try {
    f(1, 0);
  } catch (const std::bad_alloc &) {
    end(fail("out of memory after ", M.size(), " distinct sums",
             why_stopped().empty() ? available : why_stopped(), most));
  }

  errno = 0;
  end(tally ? write_tally(M) : write_report(M));
}
