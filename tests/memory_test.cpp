// Running out of memory under address-space limits, and at the
// WebAssembly program's own maximum.
#include "harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(Program, OutOfMemoryIsReported) {
  if (const char *why = no_address_limits()) {
    GTEST_SKIP() << why;
  }
  if (const std::string why = too_little(192 * MiB); !why.empty()) {
    GTEST_SKIP() << why; // a run in 128 MiB, and the room that names
  }
  // An address-space limit far below the tally (about 192 MiB for 2^22
  // distinct sums) is then the budget, less what the program uses at its
  // start (FOOTPRINT_MIB: 10 MiB, more under a sanitizer), with no margin. The
  // tally fills it to within a piece of nodes (at most 3 MiB) of this build's
  // entries (48 bytes; 32 on a 32-bit machine, 64 where the standard allocator
  // serves them). The input's bound is 2^n, or the span of its sums plus one
  // where that is less.
  std::vector<std::int64_t> around_zero{-(std::int64_t{1} << 20), 0};
  for (int i = 0; i < 20; ++i) {
    around_zero.push_back(std::int64_t{1} << i);
  }
  // 2^22 distinct sums over a span of 12582910: 2^n is the bound.
  std::vector<std::int64_t> threes;
  for (int i = 0; i < 22; ++i) {
    threes.push_back(std::int64_t{3} << i);
  }
  const struct {
    const char *name;
    std::string input;
    std::uint64_t limit, bound;
    const char *about[3]; // what it needs at 32, 48 and 64 bytes a sum
    std::vector<std::string> args;
  } table[] = {
      {"2^22 sums in 64 MiB",
       powers_of_two(22),
       64 * MiB,
       1 << 22,
       {"132.1 MiB", "196.6 MiB", "261.1 MiB"},
       {}},
      {"2^22 sums in 128 MiB",
       powers_of_two(22),
       128 * MiB,
       1 << 22,
       {"132.1 MiB", "196.6 MiB", "261.1 MiB"},
       {}},
      {"a span of 2^21 sums",
       input_of(around_zero),
       64 * MiB,
       1 << 21,
       {"67.6 MiB", "99.8 MiB", "132.1 MiB"},
       {}},
      {"2^22 sums of 3 * 2^i, a span of 12582910",
       input_of(threes),
       64 * MiB,
       1 << 22,
       {"132.1 MiB", "196.6 MiB", "261.1 MiB"},
       {}},
      {"the whole tally of 2^22 sums in 64 MiB",
       powers_of_two(22),
       64 * MiB,
       1 << 22,
       {"132.1 MiB", "196.6 MiB", "261.1 MiB"},
       {"--tally"}},
  };
  for (const auto &t : table) {
    SCOPED_TRACE(t.name);
    Call c{t.input};
    c.args = t.args;
    c.address_space = t.limit;
    const Result r = run(c);
    expect_out_of_memory(r, " \\([0-9.]+ MiB available\\)");
    const auto [sums, budget] = sums_and_budget(r);
    const auto [bound, entry] = bound_and_entry(r);
    EXPECT_EQ(bound, t.bound);
    EXPECT_TRUE(entry == 32 || entry == 48 || entry == 64) << entry;
    expect_about(r, t.about[0], t.about[1], t.about[2]);
    EXPECT_GT(budget, t.limit - FOOTPRINT_MIB * MiB);
    EXPECT_LT(budget, t.limit);
    // The budget is named to a tenth of a MiB, and the standard allocator
    // gives the nodes what the heap freed since the budget was read.
    EXPECT_LE(sums * entry, budget + MiB / 4);
    EXPECT_LT(budget - std::min(budget, sums * entry), MiB * 7 / 2)
        << sums << " distinct sums of " << entry << " bytes in " << budget
        << " bytes";
  }
}

// A run of 2^22 sums under an address-space limit 16 MiB above the start's
// footprint: its message, which names its budget and its entries' size.
Result probe_run() {
  Call c{powers_of_two(22)};
  c.address_space = (FOOTPRINT_MIB + 16) * MiB;
  return run(c);
}

TEST(Program, ABoundThatFitsATighterLimitFinishes) {
  if (const char *why = no_address_limits()) {
    GTEST_SKIP() << why;
  }
  // Under an address-space limit already set, the tally's pieces get all
  // its room but the reserve: a bound of 3 MiB (2^16 sums of 48 bytes; 2
  // MiB of 32) takes a piece of 2 MiB and one of what the bound still fills,
  // which a budget of 4.5 MiB holds; two pieces of 2 MiB it does not. The
  // budget is set from what the run names of a first limit: that limit less
  // the start's address space.
  const Result first = probe_run();
  const std::uint64_t named = sums_and_budget(first).second;
  ASSERT_GT(named, 0U) << first.err;
  if (bound_and_entry(first).second == 64) {
    GTEST_SKIP() << "the standard allocator serves the nodes: no pieces";
  }
  Call c{powers_of_two(16)};
  c.address_space = (FOOTPRINT_MIB + 16) * MiB - named + 4 * MiB + MiB / 2;
  const Result r = run(c);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  std::string all = "1\n";
  for (int sum = 0; sum < 1 << 16; ++sum) {
    all += std::to_string(sum) + ' ';
  }
  EXPECT_TRUE(r.out == text(all)) << r.out.substr(0, 40) << "...";
}

// A file of a process under /proc, read whole; empty where it is gone.
std::string proc_file(pid_t pid, const char *name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Program, TheRunsProcessWhileItWrites) {
  // What can be seen of the run from outside while it holds its tally and
  // writes its output: it has set its own address-space limit (the hard
  // one stays), and its pieces of a huge page's size are advised to be
  // huge pages (VmFlags hg) exactly where transparent huge pages are not
  // off. 2^16 sums: a piece of 2 MiB and one of 1 MiB. A 32-bit run
  // takes no budget from a room larger than its 4 GiB of addresses, which
  // bind first; a data limit of 1 GiB gives it one on any machine.
  if (const char *why = no_address_limits()) {
    GTEST_SKIP() << why;
  }
  if (*launcher != '\0' || !on_linux) {
    GTEST_SKIP() << "the run is not a Linux process of its own here";
  }
  int told[2];
  ASSERT_EQ(pipe2(told, O_CLOEXEC), 0) << std::strerror(errno);
  Call c{powers_of_two(16)};
  c.address_space = RLIM_INFINITY;
  c.data = target.bits32 ? MiB << 10 : 0;
  c.read_pause_ms = 1; // the pipe's buffer holds far less than the report
  c.in_child = [&told] {
    const pid_t self = getpid();
    return write(told[1], &self, sizeof self) == sizeof self;
  };
  std::string limits, smaps;
  c.at_output = [&] {
    pid_t pid = 0;
    if (read(told[0], &pid, sizeof pid) == sizeof pid) {
      limits = proc_file(pid, "limits");
      smaps = proc_file(pid, "smaps");
    }
  };
  const Result r = run(c);
  close(told[0]);
  close(told[1]);
  EXPECT_EQ(r.status, 0) << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      limits, m, std::regex("Max address space +([0-9a-z]+) +([0-9a-z]+)")))
      << "no address-space limit in /proc/PID/limits:\n"
      << limits;
  EXPECT_NE(m[1], "unlimited") << "the run set no address-space limit";
  EXPECT_EQ(m[2], "unlimited") << "the run changed the hard limit";
  std::ifstream thp("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(thp, modes);
  if (modes.empty()) {
    return; // no transparent huge pages: nothing is advised
  }
  if (bound_and_entry(probe_run()).second == 64) {
    skip_part("huge pages", "the standard allocator serves the nodes: no "
                            "pieces");
    return;
  }
  // Each mapping's fields end with its VmFlags.
  bool advised = false;
  std::istringstream fields(smaps);
  for (std::string line, size; std::getline(fields, line);) {
    if (line.rfind("Size:", 0) == 0) {
      size = line;
    } else if (line.rfind("VmFlags:", 0) == 0) {
      advised =
          advised || (std::regex_match(size, std::regex("Size: +2048 kB")) &&
                      (line + " ").find(" hg ") != std::string::npos);
    }
  }
  EXPECT_EQ(advised, modes.find("[never]") == std::string::npos)
      << "transparent huge pages: " << modes;
}

TEST(Program, APieceIsChargedWhenTaken) {
  // A piece's pages are touched when it is taken, so that the kernel
  // charges them at once and every run reads them as gone: a bound of 1 MiB
  // (21845 sums of 48 bytes, a piece below a huge page's size) whose run
  // makes only 30 sums holds that MiB at its peak all the same, beside a
  // run of 4 sums.
  if (const char *why = no_address_limits()) {
    GTEST_SKIP() << why;
  }
  if (*launcher != '\0' || !on_linux || target.bits32) {
    GTEST_SKIP() << "the run is not a 64-bit Linux process of its own here";
  }
  if (bound_and_entry(probe_run()).second == 64) {
    GTEST_SKIP() << "the standard allocator serves the nodes: no pieces";
  }
  std::vector<std::int64_t> ones(14, 1);
  ones.push_back(21830);
  // GNU time's child starts from its small process, not from a copy of the
  // suite's, whose pages would count as the child's peak.
  if (access("/usr/bin/time", X_OK) != 0) {
    GTEST_SKIP() << "no /usr/bin/time to tell a run's peak (Debian package "
                    "time)";
  }
  const auto peak_kib = [](const std::string &input) -> long {
    Call c{input};
    c.copy = "/usr/bin/time";
    c.args = {"-f", "%M", program};
    const Result r = run(c);
    const std::size_t last = r.err.rfind('\n', r.err.size() - 2);
    return r.status == 0 && r.err.size() > 1
               ? std::atol(r.err.c_str() +
                           (last == std::string::npos ? 0 : last + 1))
               : -1;
  };
  const long small = peak_kib("3 1 2 3");
  const long held = peak_kib(input_of(ones));
  ASSERT_GT(small, 0);
  ASSERT_GT(held, 0);
  EXPECT_GT(held - small, 768)
      << held << " KiB at the peak of 30 sums, " << small << " of 4";
}

TEST(Program, SweptAddressLimitsEndWithTheMessage) {
  if (const char *why = no_address_limits()) {
    GTEST_SKIP() << why;
  }
  // Only the tally is refused: whatever else is allocated (the room's
  // readings, the allocator's records) has room, and no node is null.
  for (const std::uint64_t limit : swept(FOOTPRINT_MIB * MiB)) {
    SCOPED_TRACE("an address-space limit of " + std::to_string(limit / 1024) +
                 " KiB");
    Call c{powers_of_two(22)};
    c.address_space = limit;
    expect_out_of_memory(run(c), " \\([0-9.]+ MiB available\\)");
  }
}

// Checks a run on 3 1 2 3 under a limit too small, perhaps, for its start:
// the message or the report, never an abort. Below the program's start,
// the dynamic loader fails (127) or a static C library crashes in its own
// start, writing nothing (SIGSEGV). A coverage build's counts, written
// after the message, may find no room and crash there (COUNTED).
void expect_started_or_refused(const Result &r) {
  const bool crashed = r.status == 128 + SIGSEGV && r.out.empty();
  if (r.status == 0) {
    EXPECT_EQ(r.out, "2\n3 ");
  } else if (r.status != 127 && !(crashed && r.err.empty())) {
    EXPECT_EQ(r.status, COUNTED != 0 && crashed ? 128 + SIGSEGV : 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("subset-sum-mode: out of memory ", 0), 0) << r.err;
  }
}

TEST(Program, AddressLimitsTooSmallToStart) {
  if (const char *why = no_address_limits()) {
    GTEST_SKIP() << why;
  }
  // From where the system cannot even start the program up to where the
  // run finishes, in steps of 16 KiB.
  for (std::uint64_t kib = 1024; kib <= 12 * 1024; kib += 16) {
    SCOPED_TRACE("ulimit -v " + std::to_string(kib));
    Call c{"3 1 2 3"};
    c.address_space = kib * 1024;
    expect_started_or_refused(run(c));
  }
}

TEST(Program, OutOfMemoryUnderDataLimits) {
  if (const char *why = no_address_limits()) {
    GTEST_SKIP() << why; // they hold a data limit no better
  }
  if (const std::string why = too_little(192 * MiB); !why.empty()) {
    GTEST_SKIP() << why;
  }
  // A data limit (ulimit -d) counts the tally's memory and the heap as an
  // address-space limit counts all: the budget is the limit less the data
  // the program holds at its start (under 1 MiB; under a sanitizer, more:
  // FOOTPRINT_MIB at most, as for its address space), and the message
  // names it. Of 2^22 sums (about 196.6 MiB) in 64 MiB the tally fills it
  // to within a piece; 2^19 (at most 32 MiB of entries) fit.
  for (const int values : {22, 19}) {
    SCOPED_TRACE(std::to_string(values) + " powers of two under ulimit -d " +
                 std::to_string(64 * 1024));
    Call c{powers_of_two(values)};
    c.data = 64 * MiB;
    const Result r = run(c);
    if (values == 19) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      continue;
    }
    expect_out_of_memory(r, " \\([0-9.]+ MiB available\\)");
    const auto [sums, budget] = sums_and_budget(r);
    const std::uint64_t entry = bound_and_entry(r).second;
    EXPECT_GT(budget, 64 * MiB - FOOTPRINT_MIB * MiB);
    EXPECT_LT(budget, 64 * MiB);
    EXPECT_LE(sums * entry, budget + MiB / 4);
    EXPECT_LT(budget - std::min(budget, sums * entry), MiB * 7 / 2)
        << sums << " distinct sums of " << entry << " bytes in " << budget
        << " bytes";
  }
  // From where the system cannot start the program to where it finishes,
  // as under address-space limits.
  for (std::uint64_t kib = 128; kib <= 2048; kib += 16) {
    SCOPED_TRACE("ulimit -d " + std::to_string(kib));
    Call c{"3 1 2 3"};
    c.data = kib * 1024;
    expect_started_or_refused(run(c));
  }
}

TEST(Program, OutOfMemoryAtTheWebAssemblyMaximum) {
  if (!target.wasm) {
    GTEST_SKIP()
        << "only a WebAssembly program has a memory maximum of its own";
  }
  // The maximum it was built with, as Emscripten takes it (such as 128MB).
  const char *given = std::getenv("SUBSET_SUM_MODE_WASM_MEMORY");
  if (given == nullptr) {
    GTEST_SKIP() << "SUBSET_SUM_MODE_WASM_MEMORY does not name the program's "
                    "memory maximum (such as 128MB)";
  }
  std::size_t end = 0;
  std::uint64_t most = std::stoull(given, &end);
  const std::string unit = given + end;
  most <<= unit == "GB" ? 30 : unit == "MB" ? 20 : unit == "KB" ? 10 : 0;
  if (const std::string why = too_little(most + 128 * MiB); !why.empty()) {
    GTEST_SKIP() << why; // the maximum, and node's own
  }
  // Powers of two whose tally would take twice the maximum: the memory
  // grows to the maximum, and no budget is named.
  int k = 0;
  while ((std::uint64_t{32} << k) <= 2 * most) {
    ++k;
  }
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{}, {"--tally"}}) {
    Call c{powers_of_two(k)};
    c.args = args;
    const Result r = run(c);
    expect_out_of_memory(r, "");
    // The tally fills the memory to within what the program holds besides
    // (its stack of 5 MiB, a chunk of nodes), with nodes of 32 bytes from a
    // pool, or of 40 where the standard allocator serves them (a 32-byte
    // node and its allocator's header).
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.err, m, std::regex("after ([0-9]+) ")));
    const std::uint64_t sums = std::stoull(m[1]);
    const auto fills = [&](std::uint64_t node) {
      return sums * node <= most && most - sums * node < 8 * MiB;
    };
    EXPECT_TRUE(fills(32) || fills(40))
        << sums << " distinct sums in a maximum of " << given;
  }
}

TEST(Program, OutOfMemoryBeyondAddressSpace) {
  if (!target.bits32) {
    GTEST_SKIP() << "only a 32-bit program runs out of address space here";
  }
  if (const char *why = no_address_limits()) {
    GTEST_SKIP() << why;
  }
  if (const std::string why = too_little(5 * (MiB << 10)); !why.empty()) {
    GTEST_SKIP() << why << ": the memory, not the address space, would bind";
  }
  // 2^27 distinct sums: about 4 GiB of tally, beyond 4 GiB of addresses
  // less the program's own. No budget was read that binds, so none is named.
  expect_out_of_memory(run(powers_of_two(27)), "");
}

} // namespace
