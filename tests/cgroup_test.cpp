// Real memory cgroups (v1, or v2 where the group passes the memory
// controller on): limits, neighbours, file cache, mounts and output kept
// in memory.
#include "harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <glob.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A budget, or the room shared with other runs that ran out, as an
// out-of-memory message names them.
const std::string budget_or_shared =
    " \\(([0-9.]+ [MG]iB available|the room shared with other processes ran "
    "out, [0-9.]+ [KMG]iB left)\\)";

// Whether a cgroup v2 group passes the memory controller on to its
// children.
bool passes_memory(const std::string &dir) {
  std::ifstream control(dir + "/cgroup.subtree_control");
  for (std::string c; control >> c;) {
    if (c == "memory") {
      return true;
    }
  }
  return false;
}

// A real memory cgroup, made below parent with a limit (0: none) and, on
// cgroup v2, a memory.high (0: none), and removed when it goes. On v2 the
// parent must pass the memory controller on first. Where a step fails, ok
// is false and why says which, and the reason.
struct Cgroup {
  Cgroup(const std::string &parent, std::uint64_t limit, std::uint64_t high = 0)
      : dir(parent + "/subset-sum-mode-test-" + std::to_string(getpid()) + "-" +
            std::to_string(++made)) {
    const auto step = [this](bool done, const std::string &what) {
      if (!done && why.empty()) {
        why = what + ": " + std::strerror(errno);
      }
      return done;
    };
    ok = step(v1() || passes_memory(parent) ||
                  write_file(parent + "/cgroup.subtree_control", "+memory"),
              "cannot pass memory on in " + parent) &&
         step(mkdir(dir.c_str(), 0755) == 0, "cannot make " + dir) &&
         step(limit == 0 || write_file(dir + (v1() ? "/memory.limit_in_bytes"
                                                   : "/memory.max"),
                                       std::to_string(limit)),
              "cannot limit " + dir) &&
         step(high == 0 ||
                  write_file(dir + "/memory.high", std::to_string(high)),
              "cannot set memory.high of " + dir);
  }
  ~Cgroup() { rmdir(dir.c_str()); }
  Cgroup(const Cgroup &) = delete;
  Cgroup &operator=(const Cgroup &) = delete;

  bool v1() const { return dir.rfind("/sys/fs/cgroup/memory/", 0) == 0; }
  // Moves the calling process into the group.
  bool join() const {
    return write_file(dir + "/cgroup.procs", std::to_string(getpid()));
  }
  std::uint64_t stat(const char *v1_key, const char *v2_key) const {
    return number_in(dir + "/memory.stat", v1() ? v1_key : v2_key);
  }
  // The times its usage hit its limit (v1 memory.failcnt, v2 memory.events'
  // max), and the processes that the kernel killed in it for memory (none:
  // a kernel older than 4.13 does not count them).
  std::uint64_t failcnt() const {
    return v1() ? number_in(dir + "/memory.failcnt")
                : number_in(dir + "/memory.events", "max");
  }
  std::uint64_t usage() const {
    return number_in(dir +
                     (v1() ? "/memory.usage_in_bytes" : "/memory.current"));
  }
  std::uint64_t oom_kills() const {
    return number_in(dir + (v1() ? "/memory.oom_control" : "/memory.events"),
                     "oom_kill");
  }

  std::string dir, why;
  bool ok = false;
  static inline int made = 0;
};

// The folder of this process's memory cgroup, in which the tests make
// theirs: v1, or v2 where the group passes the memory controller on.
std::string group_folder() {
  if (const std::string own = own_group("memory"); !own.empty()) {
    return "/sys/fs/cgroup/memory" + (own == "/" ? "" : own);
  }
  const std::string own = own_group("");
  const std::string dir = "/sys/fs/cgroup" + (own == "/" ? "" : own);
  return passes_memory(dir) ? dir : "";
}

// Why no real memory cgroup can be made for the program here, if none can,
// or why the machine has less memory than need for it.
std::string no_groups(std::uint64_t need = 0) {
  if (target.wasm) {
    return no_budget;
  }
  if (const char *why = no_address_limits()) {
    return why; // the budget becomes one
  }
  const std::string folder = group_folder();
  if (folder.empty()) {
    return "no memory cgroup controller that passes on to new groups";
  }
  if (const Cgroup g(folder, 64 * MiB); !g.ok) {
    return needs_root("cannot make a memory cgroup with a limit in " + folder +
                      ": " + g.why);
  }
  return too_little(need);
}

// Runs the program on powers of two in a group; a run that could not join
// it fails the test.
Result run_in(const Cgroup &g, int values) {
  Call c{powers_of_two(values)};
  c.in_child = [&g] { return g.join(); };
  const Result r = run(c);
  EXPECT_NE(r.status, 124) << "could not join " << g.dir;
  return r;
}

TEST(Cgroup, OutgrownLimitsEndWithTheMessage) {
  // The kernel charges a group more than the program's address space: a
  // budget of all the room left would be killed (status 137) at the limit.
  if (const std::string why = no_groups(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const struct {
    std::uint64_t limit;
    int runs;
  } table[] = {{64 * MiB, 3}, {161 * MiB, 3}, {256 * MiB, 2}, {MiB << 10, 2}};
  for (const auto &t : table) {
    SCOPED_TRACE(std::to_string(t.limit / MiB) + " MiB");
    if (const std::string why = too_little(t.limit + 64 * MiB); !why.empty()) {
      skip_part("a group of " + std::to_string(t.limit / MiB) + " MiB", why);
      continue;
    }
    for (int k = 0; k < t.runs; ++k) {
      const Cgroup g(group_folder(), t.limit);
      ASSERT_TRUE(g.ok) << g.why;
      const Result r = run_in(g, 27); // 2^27 sums: 6 GiB of tally
      expect_out_of_memory(r, " \\([0-9.]+ [MG]iB available\\)");
      // The margin: a 128th and 1 MiB; the run took up to 1 MiB at its start.
      const std::uint64_t budget = sums_and_budget(r).second;
      EXPECT_LT(budget, t.limit - t.limit / 128 - MiB);
      EXPECT_GT(budget, t.limit - t.limit / 128 - 2 * MiB - MiB / 10);
    }
  }
}

TEST(Cgroup, SweptLimitsEndWithTheMessage) {
  if (const std::string why = no_groups(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  // As the address-space limits above: groups whose limit, at fine steps,
  // the tally outgrows at each doubling of its memory.
  for (const std::uint64_t limit : swept(4 * MiB)) {
    SCOPED_TRACE("a group of " + std::to_string(limit / 1024) + " KiB");
    const Cgroup g(group_folder(), limit);
    ASSERT_TRUE(g.ok) << g.why;
    expect_out_of_memory(run_in(g, 22), budget_or_shared);
  }
}

TEST(Cgroup, LimitsOfGroupsAboveBind) {
  if (const std::string why = no_groups(256 * MiB); !why.empty()) {
    GTEST_SKIP() << why;
  }
  // 128 MiB above, with no limit of its own or a looser one: 128 MiB less
  // the margin (2 MiB), less what the program uses at its start.
  for (const std::uint64_t own : {std::uint64_t{0}, 512 * MiB}) {
    SCOPED_TRACE("own limit " + std::to_string(own / MiB) + " MiB");
    const Cgroup above(group_folder(), 128 * MiB);
    ASSERT_TRUE(above.ok) << above.why;
    const Cgroup g(above.dir, own);
    ASSERT_TRUE(g.ok) << g.why;
    const Result r = run_in(g, 22); // 192 MiB of tally
    expect_out_of_memory(r, " \\([0-9.]+ MiB available\\)");
    const std::uint64_t budget = sums_and_budget(r).second;
    EXPECT_LE(budget, 126 * MiB + MiB / 10);
    EXPECT_GT(budget, 124 * MiB);
  }
}

// Whether the kernel's multi-gen LRU is on (trixie's kernel turns it on):
// memory.stat then need not count file cache that is read again as active.
bool multi_gen_lru() {
  std::ifstream in("/sys/kernel/mm/lru_gen/enabled");
  std::string flags;
  return in >> flags && flags.find_first_not_of("0x") != std::string::npos;
}

TEST(Cgroup, FileCacheIsFree) {
  // 150 MiB of a file in a 200 MiB group: the kernel reclaims it for a
  // 96 MiB tally. Read three times, most of it is active cache; written
  // once and not read again, most of it is inactive.
  if (const std::string why = no_groups(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string file =
      "subset-sum-mode-cache-" + std::to_string(getpid()); // in the build
  struct statfs fs {};
  if (statfs(".", &fs) != 0 || fs.f_type == 0x01021994 /* tmpfs */ ||
      fs.f_type == static_cast<decltype(fs.f_type)>(0x858458f6) /* ramfs */) {
    GTEST_SKIP() << "the working folder keeps no file cache (tmpfs or ramfs)";
  }
  if (const std::string why = too_little(512 * MiB); !why.empty()) {
    GTEST_SKIP() << why;
  }
  for (const int passes : {3, 0}) {
    SCOPED_TRACE(std::to_string(passes) + " reads");
    const Cgroup g(group_folder(), 200 * MiB);
    ASSERT_TRUE(g.ok) << g.why;
    const Removed removed{file}; // its cache goes with it
    const int filled = in_a_child([&] {
      std::vector<char> block(MiB, 'x');
      const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
      if (!g.join() || fd < 0) {
        return 1;
      }
      for (int k = 0; k < 150; ++k) {
        if (write(fd, block.data(), MiB) != static_cast<ssize_t>(MiB)) {
          return 1;
        }
      }
      fsync(fd); // clean pages, which the kernel may drop
      for (int pass = 0; pass < passes; ++pass) {
        lseek(fd, 0, SEEK_SET);
        while (read(fd, block.data(), MiB) > 0) {
        }
      }
      return close(fd);
    });
    ASSERT_EQ(filled, 0);
    if (passes > 0 && multi_gen_lru()) {
      // The cache is there, active or not: both kinds are free.
      EXPECT_GT(g.stat("total_active_file", "active_file") +
                    g.stat("total_inactive_file", "inactive_file"),
                100 * MiB);
    } else if (passes > 0) {
      EXPECT_GT(g.stat("total_active_file", "active_file"), 100 * MiB);
    } else {
      EXPECT_GT(g.stat("total_inactive_file", "inactive_file"), 100 * MiB);
    }
    const Result r = run_in(g, 21);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.substr(0, 6), text("1\n0 1 "));
  }
}

TEST(Cgroup, RunsSharingAGroupEachEndWithTheMessage) {
  // Runs started together in one group, each budgeted at the start for the
  // whole room: each stops when what is left of their common room falls
  // below its margin, and the kernel kills none, even where 16 of them take
  // more between two readings than the margin of a 256 MiB group. 2^27
  // distinct sums, 6 GiB of tally each, outgrow any of these groups.
  if (const std::string why = no_groups(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const struct {
    std::uint64_t limit;
    int runs;
  } table[] = {{512 * MiB, 2}, {MiB << 10, 4}, {MiB << 10, 8}, {256 * MiB, 16}};
  for (const auto &t : table) {
    const std::string name = std::to_string(t.runs) + " runs in " +
                             std::to_string(t.limit / MiB) + " MiB";
    SCOPED_TRACE(name);
    if (const std::string why = too_little(t.limit + 64 * MiB); !why.empty()) {
      skip_part(name, why);
      continue;
    }
    const Cgroup g(group_folder(), t.limit);
    ASSERT_TRUE(g.ok) << g.why;
    std::vector<std::thread> runs;
    std::vector<Result> results(static_cast<std::size_t>(t.runs));
    for (auto &r : results) {
      runs.emplace_back([&g, &r] { r = run_in(g, 27); });
    }
    for (auto &run : runs) {
      run.join();
    }
    int messages = 0;
    for (const Result &r : results) {
      EXPECT_NE(r.status, 128 + SIGKILL) << "killed";
      if (r.status != 0) {
        expect_out_of_memory(r, budget_or_shared);
        messages += r.status == 1;
      }
    }
    const std::uint64_t kills = g.oom_kills();
    EXPECT_TRUE(kills == 0 || kills == ~std::uint64_t{0}) << kills << " killed";
    std::cout << "[   INFO   ] " << name << ": " << messages
              << " ended with the message; "
              << (g.v1() ? "memory.failcnt " : "memory.events max ")
              << g.failcnt() << ", oom_kill "
              << (kills == ~std::uint64_t{0} ? "not counted"
                                             : std::to_string(kills))
              << "\n";
  }
}

// The input of the first k powers of two and, where given, a value v
// below 2^k: 2^k + v distinct sums, each below v once, each from v on twice.
std::string powers_and(int k, std::int64_t v) {
  std::vector<std::int64_t> values{v};
  for (int i = 0; i < k; ++i) {
    values.push_back(std::int64_t{1} << i);
  }
  return input_of(values);
}

// Its report: every sum from v to 2^k - 1, twice each (all 2^k sums, once
// each, where v is 0).
std::string report_of(int k, std::int64_t v) {
  std::string s = v == 0 ? "1\n" : "2\n";
  for (std::int64_t sum = v; sum < std::int64_t{1} << k; ++sum) {
    s += std::to_string(sum) + ' ';
  }
  return text(s);
}

// Checks that a run finished with its exact report, and that the kernel
// killed nothing in its group.
void expect_report(const Result &r, const std::string &report,
                   const Cgroup &g) {
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out == report) << r.out.substr(0, 40) << "...";
  const std::uint64_t kills = g.oom_kills();
  EXPECT_TRUE(kills == 0 || kills == ~std::uint64_t{0}) << kills << " killed";
}

// Whether the usage of a group stays within 1 MiB for 30 ms, above from:
// what grows there has stopped.
bool settled(const Cgroup &g, std::uint64_t from) {
  const std::uint64_t before = g.usage();
  usleep(30000);
  const std::uint64_t now = g.usage();
  return before >= from && now - std::min(now, before) < MiB &&
         before - std::min(now, before) < MiB;
}

// A neighbour of runs in a group: a process there that takes step bytes
// (touching each page) every period_ms until it holds top, and, where it
// comes back, frees all of it as long again after and starts over; it is
// ended when it goes. Where after is given, it waits to begin until the
// group's usage has settled above that. holds() waits until it first holds
// top (false: it could not join the group or take that much).
struct Neighbour {
  Neighbour(const Cgroup &g, std::uint64_t step, int period_ms,
            std::uint64_t top, bool comes_back = false,
            std::uint64_t after = 0) {
    int p[2];
    if (pipe(p) != 0) {
      return;
    }
    pid = fork();
    if (pid == 0) {
      close(p[0]);
      const auto pause_ms = [period_ms] {
        usleep(static_cast<useconds_t>(period_ms) * 1000);
      };
      char *held[4096];
      if (!g.join() || top / step > 4096) {
        _exit(1);
      }
      while (after > 0 && !settled(g, after)) {
      }
      for (;;) {
        std::size_t n = 0;
        for (std::uint64_t got = 0; got < top; got += step, ++n) {
          pause_ms();
          held[n] =
              static_cast<char *>(mmap(nullptr, step, PROT_READ | PROT_WRITE,
                                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
          if (held[n] == MAP_FAILED) {
            _exit(1);
          }
          for (std::uint64_t at = 0; at < step; at += 4096) {
            held[n][at] = 1;
          }
        }
        if (p[1] >= 0 && write(p[1], "x", 1) == 1) {
          close(p[1]);
          p[1] = -1;
        }
        if (!comes_back) {
          pause(); // holds it until ended
        }
        pause_ms();
        while (n > 0) {
          munmap(held[--n], step);
        }
      }
    }
    close(p[1]);
    ready = p[0];
  }
  ~Neighbour() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (ready >= 0) {
      close(ready);
    }
  }
  Neighbour(const Neighbour &) = delete;
  Neighbour &operator=(const Neighbour &) = delete;
  bool holds() const {
    char x = 0;
    return pid > 0 && read(ready, &x, 1) == 1;
  }
  pid_t pid = -1;
  int ready = -1;
};

TEST(Cgroup, TalliesThatFitFinish) {
  // Alone in a group, a tally finishes where it fits beside what the kernel
  // charges the run besides its address space (page tables, its first
  // pages): no margin of a 64th and 8 MiB, and no piece of nodes beyond
  // what the input's bound can fill, keeps it from that.
  if (const std::string why = no_groups(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const struct {
    std::uint64_t limit;
    int k;
    std::int64_t v;
  } table[] = {
      {8 * MiB, 12, 0},         // 4,096 sums: 192 KiB of tally
      {7 * MiB, 16, 0},         // 65,536: 3 MiB
      {12 * MiB, 16, 0},        //
      {256 * MiB, 22, 1155696}, // 5,350,000: 244.9 MiB
      // A bound that fits the budget gives the address space room beyond it
      // for the last piece of nodes: 198 MiB leave 195 MiB for 4,210,669
      // sums (192.7 MiB), whose last piece ends past the budget, within
      // 4 MiB.
      {198 * MiB, 22, 16365},
  };
  for (const auto &t : table) {
    const std::string name = std::to_string((std::int64_t{1} << t.k) + t.v) +
                             " sums in " + std::to_string(t.limit / MiB) +
                             " MiB";
    SCOPED_TRACE(name);
    if (const std::string why = too_little(t.limit + 64 * MiB); !why.empty()) {
      skip_part(name, why);
      continue;
    }
    const Cgroup g(group_folder(), t.limit);
    ASSERT_TRUE(g.ok) << g.why;
    Call c{t.v == 0 ? powers_of_two(t.k) : powers_and(t.k, t.v)};
    c.in_child = [&g] { return g.join(); };
    const Result r = run(c);
    if (const auto [bound, entry] = bound_and_entry(r);
        r.status == 1 && bound * entry > t.limit) {
      // Entries of 64 bytes (the standard allocator's) cannot fit.
      skip_part(name, "the tally takes " + std::to_string(entry) +
                          " bytes an entry, more than the group holds");
      continue;
    }
    expect_report(r, report_of(t.k, t.v), g);
  }
}

TEST(Cgroup, WhatTheMessageAdvisesIsEnough) {
  // After "out of memory", the figure after "about" is what a run needs:
  // alone in a group of that size it finishes, and in one a hundredth
  // smaller it ends with the message. 2^22 sums.
  if (const std::string why = no_groups(320 * MiB); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const Cgroup probe(group_folder(), 64 * MiB);
  ASSERT_TRUE(probe.ok) << probe.why;
  const Result first = run_in(probe, 22);
  std::smatch m;
  ASSERT_TRUE(
      std::regex_search(first.err, m, std::regex(", about ([0-9.]+) MiB\n$")))
      << first.err;
  const auto figure = static_cast<std::uint64_t>(std::stod(m[1]) * MiB);
  for (const bool enough : {true, false}) {
    SCOPED_TRACE(enough ? m[1].str() + " MiB" : "a hundredth less");
    if (!enough && bound_and_entry(first).second == 32) {
      // The figure's slack, what the run may hold besides its tally (about
      // 1.6 MiB), is more than a hundredth of 32-bit entries' 128 MiB.
      skip_part("a hundredth less", "a tally of 32-byte entries is too small "
                                    "for a hundredth to pass the figure's "
                                    "slack");
      continue;
    }
    const Cgroup g(group_folder(), enough ? figure : figure / 100 * 99);
    ASSERT_TRUE(g.ok) << g.why;
    const Result r = run_in(g, 22);
    if (enough) {
      expect_report(r, report_of(22, 0), g);
    } else {
      expect_out_of_memory(r, " \\([0-9.]+ MiB available\\)");
    }
  }
}

TEST(Cgroup, AJumpOfANeighbourIsNoRate) {
  // A run that waits while a neighbour in its group takes much at once sees
  // the room fall by that much between two readings; it must not keep as
  // much again in reserve, as for runs that grow along with it. Nor where
  // that comes before its first reading after the start, which has no
  // reading before it to tell a rate by. 192 MiB of tally, and a neighbour
  // that takes 250 MiB of the 512: both fit. Each reading of the room opens
  // /proc/meminfo first: in the run's private mounts, a FIFO through which
  // the test serves the real one, a reading at a time. So the neighbour
  // acts at a reading, not at a time: where the run is held at its reading
  // past 96 MiB (long beside the time between the two before), at the next;
  // else at the first after the start. Either way before the run's groups
  // are read.
  if (const std::string why = no_groups(576 * MiB); !why.empty()) {
    GTEST_SKIP() << why;
  }
  if (const std::string why = no_views(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  for (const bool hold : {true, false}) {
    SCOPED_TRACE(hold ? "held at 96 MiB" : "at the first reading");
    char dir[] = "/tmp/subset-sum-mode-fifo-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr) << std::strerror(errno);
    const Removed removed{dir};
    const std::string fifo = std::string(dir) + "/meminfo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    const Cgroup g(group_folder(), 512 * MiB);
    ASSERT_TRUE(g.ok) << g.why;
    // The neighbour, made before any thread: it joins the group and takes
    // its 250 MiB when told, says so, and holds them until killed.
    int go[2], ready[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(ready), 0);
    const pid_t neighbour = fork();
    if (neighbour == 0) {
      char x = 0;
      if (read(go[0], &x, 1) != 1 || !g.join()) {
        _exit(1);
      }
      char *const block = static_cast<char *>(std::malloc(250 * MiB));
      for (std::uint64_t at = 0; block != nullptr && at < 250 * MiB;
           at += 4096) {
        block[at] = 1;
      }
      if (block == nullptr || write(ready[1], "x", 1) != 1) {
        _exit(1);
      }
      pause();
      _exit(0);
    }
    Child ended{neighbour};
    close(go[0]);
    close(ready[1]); // a neighbour that failed ends the read
    // Each reading is told by its reader's close, so that a reader that has
    // not yet closed is never taken for the next.
    const int closes = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(inotify_add_watch(closes, fifo.c_str(), IN_CLOSE_NOWRITE), 0)
        << std::strerror(errno);
    std::atomic<bool> done{false};
    bool held = false, took = false;
    std::string trouble; // what went wrong serving a reading, if anything
    std::thread serve([&] {
      using clock = std::chrono::steady_clock;
      auto before = clock::now();
      clock::duration interval{};
      std::string real;
      // 0: waiting for 96 MiB, 1: a later reading jumps, 2: jumped.
      for (int step = hold ? 0 : 1, readings = 0;; ++readings) {
        const int fd = open(fifo.c_str(), O_WRONLY); // a reading, or the end
        if (fd >= 0 && done) {
          close(fd);
          return;
        }
        if (fd < 0) {
          if (done) {
            return;
          }
          trouble = std::string(" open: ") + std::strerror(errno);
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
          continue;
        }
        const auto now = clock::now();
        if (step == 0 && g.usage() >= 96 * MiB) {
          // Held for a second, and at least 20 times the time between the
          // two readings before.
          std::this_thread::sleep_for(std::max<clock::duration>(
              std::chrono::seconds(1), 20 * interval));
          held = true;
          step = 1;
        } else if (step == 1 && readings > 0) {
          char x = 0;
          took = write(go[1], "x", 1) == 1 && read(ready[0], &x, 1) == 1;
          step = 2;
        }
        interval = now - before;
        before = now;
        std::ifstream in("/proc/meminfo");
        std::getline(in, real, '\0');
        const ssize_t wrote = write(fd, real.data(), real.size());
        // A reader whose close was told before it closed took this open, and
        // is gone now: the run's reading opens next, and is served then.
        const bool gone = wrote < 0 && errno == EPIPE;
        if (wrote != static_cast<ssize_t>(real.size()) && !gone) {
          trouble += " write at reading " + std::to_string(readings) + ": " +
                     std::strerror(errno);
        }
        close(fd);
        readings -= gone ? 1 : 0;
        // The reader's close, or a gone one's where it is told by now; a
        // close never told is waited for 5 s at most (a reader still open
        // then takes the next open, as above).
        pollfd told{closes, POLLIN, 0};
        alignas(inotify_event) char events[4096];
        if (poll(&told, 1, gone ? 100 : 5000) == 1 &&
            read(closes, events, sizeof events) <= 0) {
          trouble += std::string(" inotify: ") + std::strerror(errno);
        }
      }
    });
    Call c{powers_of_two(22)};
    c.in_child = [&g, &fifo] {
      return g.join() && private_mounts() &&
             mount(fifo.c_str(), "/proc/meminfo", nullptr, MS_BIND, nullptr) ==
                 0;
    };
    const Result r = run(c);
    done = true;
    const int end = open(fifo.c_str(), O_RDONLY | O_NONBLOCK); // ends the wait
    serve.join();
    close(end);
    close(closes);
    ended.end();
    close(go[1]);
    close(ready[0]);
    ASSERT_NE(r.status, 124)
        << "could not join " << g.dir << " with /proc/meminfo a FIFO";
    ASSERT_TRUE(held || !hold) << "the run never reached 96 MiB in " << g.dir;
    EXPECT_EQ(trouble, "") << "serving the run's readings";
    ASSERT_TRUE(took) << "the neighbour could not take its 250 MiB";
    if (const auto [bound, entry] = bound_and_entry(r); entry > 48) {
      skip_part(hold ? "held at 96 MiB" : "at the first reading",
                "the tally takes " + std::to_string(entry) +
                    " bytes an entry: with the neighbour's 250 MiB, less "
                    "than its margin and the 2 MiB it takes before its next "
                    "reading are left of the 512");
      continue;
    }
    expect_report(r, report_of(22, 0), g);
  }
}

// Makes the memory cgroup at dir the only one that this process (with
// mounts of its own) sees of its hierarchy, mounted at point, as a
// container is given its group: bind-mounted alone, or mounted afresh in a
// cgroup namespace of its own (dir must then be the process's group).
// open_tree(2) and move_mount(2) (Linux 5.2) are called by number: older C
// libraries have no wrappers.
bool only_group(const std::string &dir, const char *point, bool afresh) {
  if (afresh) {
    const bool v1 = std::strcmp(point, "/sys/fs/cgroup/memory") == 0;
    return unshare(CLONE_NEWCGROUP) == 0 && private_mounts() &&
           umount2(point, MNT_DETACH) == 0 &&
           mount("cgroup", point, v1 ? "cgroup" : "cgroup2", 0,
                 v1 ? "memory" : nullptr) == 0;
  }
  if (!private_mounts()) {
    return false;
  }
  const long tree = syscall(SYS_open_tree, AT_FDCWD, dir.c_str(),
                            1 /* OPEN_TREE_CLONE */ | O_CLOEXEC);
  return tree >= 0 && umount2(point, MNT_DETACH) == 0 &&
         syscall(SYS_move_mount, tree, "", AT_FDCWD, point,
                 4 /* MOVE_MOUNT_F_EMPTY_PATH */) == 0;
}

TEST(Cgroup, LimitsAboveTheMountsRootBind) {
  // Where the run's group is the root of the memory hierarchy that it sees,
  // the groups above it are out of sight, yet their limits bind: cgroup v1
  // names the tightest of them (memory.stat's hierarchical_memory_limit).
  // Cgroup v2 names none inside: there only the group's own limit can be
  // seen. 64 MiB, on the group or only on the group above it; 2^22 sums,
  // 192 MiB of tally.
  if (const std::string why = no_groups(192 * MiB); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const bool v1 = group_folder().rfind("/sys/fs/cgroup/memory", 0) == 0;
  const char *const point = v1 ? "/sys/fs/cgroup/memory" : "/sys/fs/cgroup";
  for (const bool afresh : {true, false}) {
    for (const bool above : {false, true}) {
      const std::string name =
          std::string(afresh ? "mounted afresh in a cgroup namespace"
                             : "bind-mounted alone") +
          (above ? ", the limit above" : ", its own limit");
      SCOPED_TRACE(name);
      if (above && !v1) {
        skip_part(name, "cgroup v2 names no limit of a group above the "
                        "mount's root");
        continue;
      }
      const Cgroup parent(group_folder(), above ? 64 * MiB : 0);
      ASSERT_TRUE(parent.ok) << parent.why;
      const Cgroup g(parent.dir, above ? 0 : 64 * MiB);
      ASSERT_TRUE(g.ok) << g.why;
      Call c{powers_of_two(22)};
      c.in_child = [&] { return g.join() && only_group(g.dir, point, afresh); };
      const Result r = run(c);
      ASSERT_NE(r.status, 124)
          << "could not make " << g.dir << " the only group seen at " << point;
      expect_out_of_memory(r, " \\([0-9.]+ MiB available\\)");
      EXPECT_GT(sums_and_budget(r).second, 58 * MiB);
      EXPECT_LT(sums_and_budget(r).second, 63 * MiB);
    }
  }
}

// The report of 2^k powers of two cut after its first n sums, or the tally
// after its first n lines.
std::string first_part(bool tally, std::int64_t n) {
  std::string s = tally ? "" : "1\n";
  for (std::int64_t sum = 0; sum < n; ++sum) {
    s += std::to_string(sum) + (tally ? " 1\n" : " ");
  }
  return text(s);
}

// A run that ran out of room while writing its output, as its message
// tells: why (a regex), and the sums it wrote of the output's sums (-1:
// no such message).
const std::string kept_in_memory =
    " to a file kept in memory \\([0-9.]+ [KM]iB left\\)";
const std::string shared_room =
    " \\(the room shared with other processes ran out, [0-9.]+ [KM]iB "
    "left\\)";
std::int64_t sums_written(const Result &r, std::uint64_t sums,
                          const std::string &why) {
  std::smatch m;
  return std::regex_match(
             r.err, m,
             std::regex("subset-sum-mode: out of memory after writing "
                        "([0-9]+) of " +
                        std::to_string(sums) + " sums" + why + "\n"))
             ? std::stoll(m[1])
             : -1;
}

TEST(Cgroup, TheRoomIsReadWhileTheOutputIsWritten) {
  // A run holds its tally while it writes its output, for as long as the
  // reader takes: a neighbour that grows meanwhile must not get it killed.
  // It reads the room as it did while the tally grew, and ends once that
  // runs out, saying how many sums it wrote, which are then in the output;
  // a neighbour that stops below the group's limit leaves it whole. 2^21
  // sums, written to a reader that takes 64 KiB each 20 ms (15 MB of
  // report: 5 s), in a group with 32 MiB beside the tally; the neighbour
  // takes 4 MiB each 125 ms from the first output on.
  if (const std::string why = no_groups(256 * MiB); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const std::uint64_t tally = std::uint64_t{target.bits32 ? 32U : 48U} << 21;
  for (const std::uint64_t top : {64 * MiB, 16 * MiB}) {
    const std::string name =
        "a neighbour of " + std::to_string(top / MiB) + " MiB";
    SCOPED_TRACE(name);
    const Cgroup g(group_folder(), tally + 32 * MiB);
    ASSERT_TRUE(g.ok) << g.why;
    std::optional<Neighbour> neighbour;
    Call c{powers_of_two(21)};
    c.in_child = [&g] { return g.join(); };
    c.read_pause_ms = 20;
    c.at_output = [&] { neighbour.emplace(g, 4 * MiB, 125, top); };
    const Result r = run(c);
    if (const auto [bound, entry] = bound_and_entry(r); entry > 48) {
      skip_part(name, "the tally takes " + std::to_string(entry) +
                          " bytes an entry, more than the group holds");
      continue;
    }
    ASSERT_TRUE(neighbour) << r.err;
    const bool held = neighbour->holds();
    if (top == 16 * MiB) {
      expect_report(r, report_of(21, 0), g);
      EXPECT_TRUE(held);
      continue;
    }
    const std::int64_t done = sums_written(r, 1 << 21, shared_room);
    ASSERT_GE(done, 0) << "status " << r.status << ": " << r.err;
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out == first_part(false, done))
        << r.out.substr(0, 40) << "...";
    EXPECT_TRUE(held) << "the room was not left to the neighbour";
    EXPECT_EQ(g.oom_kills() % ~std::uint64_t{0}, 0U);
  }
}

// What a run of the first k powers of two needs, as its message names it
// after "about" (from a run in a group too small for it); 0 where no such
// message came.
std::uint64_t needs(int k) {
  const Cgroup probe(group_folder(), 16 * MiB);
  std::smatch m;
  const Result r = run_in(probe, k);
  return probe.ok && std::regex_search(r.err, m,
                                       std::regex(", about ([0-9.]+) MiB\n$"))
             ? static_cast<std::uint64_t>(std::stod(m[1]) * MiB)
             : 0;
}

TEST(Cgroup, TheReportsFirstScanReadsTheRoom) {
  // Before the report writes its first sum, it scans the whole tally for
  // the largest count, which takes as long as writing it to /dev/null: a
  // neighbour that grows meanwhile must not get it killed. 2^22 sums (0.7 s
  // of scan) in a group with about 90 MiB beside the tally, and a neighbour
  // that takes 4 MiB each 20 ms from when the tally is built, up to 192 MiB:
  // the run ends with the message, having written nothing, or, where the
  // scan was over first, with the message of a cut output.
  if (const std::string why = no_groups(384 * MiB); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const std::uint64_t one = needs(22);
  ASSERT_GT(one, 0U) << "no figure of what 2^22 sums need";
  const Cgroup g(group_folder(), one + 90 * MiB);
  ASSERT_TRUE(g.ok) << g.why;
  const Neighbour neighbour(g, 4 * MiB, 20, 192 * MiB, false, one / 2);
  const Result r = run_in(g, 22);
  EXPECT_NE(r.status, 128 + SIGKILL) << "killed";
  EXPECT_EQ(g.oom_kills() % ~std::uint64_t{0}, 0U);
  if (const std::int64_t done = sums_written(r, 1 << 22, shared_room);
      done >= 0) {
    EXPECT_TRUE(r.out == first_part(false, done))
        << r.out.substr(0, 40) << "...";
  } else {
    expect_out_of_memory(r, shared_room);
  }
  EXPECT_TRUE(neighbour.holds()) << "the room was not left to the neighbour";
}

TEST(Cgroup, RunsOfItsOwnKindFitTogether) {
  // A run whose tally is built and whose output takes no memory (a pipe
  // here) gives way to no run of its own kind that grows beside it in its
  // group: that one stops itself before the room is gone. Two runs of 2^20
  // sums in a group of twice what one needs and 4 MiB, the second started
  // as the first begins its output (to a reader that takes 64 KiB each 5
  // ms: 0.6 s): both finish.
  if (const std::string why = no_groups(192 * MiB); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const std::uint64_t one = needs(20);
  ASSERT_GT(one, 0U) << "no figure of what 2^20 sums need";
  const Cgroup g(group_folder(), 2 * one + 4 * MiB);
  ASSERT_TRUE(g.ok) << g.why;
  Result second;
  std::thread beside;
  Call c{powers_of_two(20)};
  c.in_child = [&g] { return g.join(); };
  c.read_pause_ms = 5;
  c.at_output = [&] { beside = std::thread([&] { second = run_in(g, 20); }); };
  const Result r = run(c);
  ASSERT_TRUE(beside.joinable()) << r.err;
  beside.join();
  expect_report(r, report_of(20, 0), g);
  expect_report(second, report_of(20, 0), g);
}

TEST(Cgroup, ALimitThatChangesIsNoRate) {
  // A group's limit lowered while the run grows moves the room it reads by
  // as much, which no one took: 2^22 sums in a group of 1 GiB whose limit
  // becomes what they need and 56 MiB once the run holds 32 MiB finish.
  if (const std::string why = no_groups(320 * MiB); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const std::uint64_t one = needs(22);
  ASSERT_GT(one, 0U) << "no figure of what 2^22 sums need";
  const Cgroup g(group_folder(), MiB << 10);
  ASSERT_TRUE(g.ok) << g.why;
  std::atomic<bool> done{false};
  bool lowered = false;
  std::thread lower([&] {
    while (!done && !lowered) {
      if (g.usage() >= 32 * MiB) {
        lowered = write_file(
            g.dir + (g.v1() ? "/memory.limit_in_bytes" : "/memory.max"),
            std::to_string(one + 56 * MiB));
        break;
      }
      usleep(1000);
    }
  });
  const Result r = run_in(g, 22);
  done = true;
  lower.join();
  ASSERT_TRUE(lowered) << "the limit of " << g.dir << " was not lowered";
  expect_report(r, report_of(22, 0), g);
}

// Makes this process's mounts its own, all of them: what it mounts under
// /tmp must not reach the others. (Where none is shared, as in a container,
// / need not be a mount point.)
bool own_mounts() {
  if (!private_mounts()) {
    return false;
  }
  std::ifstream in("/proc/self/mountinfo");
  const std::string all{std::istreambuf_iterator<char>(in), {}};
  return all.find(" shared:") == std::string::npos ||
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Bind-mounts the folder from onto to.
bool bind(const std::string &from, const std::string &to) {
  return mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

TEST(Cgroup, TheGroupIsFoundWhereverMounted) {
  // The run's group, or the one above it, has a limit of 64 MiB, with the
  // hierarchy mounted (as the run sees it) only at a path that mountinfo
  // escapes, or only at a group's folder, or also later at the run's own
  // folder, or with the run's own folder mounted over it (mountinfo then
  // lists the hierarchy's mount first, covered, and the group's path below
  // it is not there, or is another group's), or in a cgroup namespace of
  // its own (unshare -C), where
  // /proc/self/cgroup names the group "/" and mountinfo the mount's root
  // "/.." for each group between: the group is found all the same, and the
  // run ends with the message rather than be killed at the limit.
  if (const std::string why = no_groups(192 * MiB); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const bool v1 = !own_group("memory").empty();
  const std::string hierarchy = v1 ? "/sys/fs/cgroup/memory" : "/sys/fs/cgroup";
  char made[] = "/tmp/subset-sum-mode-mounts-XXXXXX";
  ASSERT_NE(mkdtemp(made), nullptr) << std::strerror(errno);
  const Removed removed{made};
  const std::string at = std::string(made) + "/memory "; // "memory\040"
  ASSERT_EQ(mkdir(at.c_str(), 0755), 0) << std::strerror(errno);
  const auto unmounted = [&hierarchy] {
    return umount2(hierarchy.c_str(), MNT_DETACH) == 0;
  };
  const struct Layout {
    const char *name;
    bool limit_above; // the limit is the group's above, not the run's own
    bool sibling;     // a group beside it with a process, listed before it
    bool nested;      // groups below it at its own path, with less room
    std::function<bool(const std::string &above, const std::string &own)>
        mounts;
  } layouts[] = {
      {"a cgroup namespace of its own", false, false, false,
       [](const std::string &, const std::string &) {
         return unshare(CLONE_NEWCGROUP) == 0;
       }},
      {"a cgroup namespace, the folder above the only mount, a busy group "
       "beside",
       false, true, false,
       [&](const std::string &above, const std::string &) {
         return own_mounts() && bind(above, at) && unmounted() &&
                unshare(CLONE_NEWCGROUP) == 0;
       }},
      {"mounted only at a path ending in a space", false, false, false,
       [&](const std::string &, const std::string &) {
         return own_mounts() &&
                mount("cgroup", at.c_str(), v1 ? "cgroup" : "cgroup2", 0,
                      v1 ? "memory" : nullptr) == 0 &&
                unmounted();
       }},
      {"its own folder mounted after the hierarchy", true, false, false,
       [&](const std::string &, const std::string &own) {
         return own_mounts() && bind(own, at);
       }},
      {"its own folder the only mount", false, false, true,
       [&](const std::string &, const std::string &own) {
         return own_mounts() && bind(own, at) && unmounted();
       }},
      // Cgroup v2 names no limit of a group above the mount's root.
      {"its own folder mounted over the hierarchy", v1, false, false,
       [&](const std::string &, const std::string &own) {
         return own_mounts() && bind(own, hierarchy);
       }},
      {"its own folder mounted over the hierarchy, groups at its path below",
       true, false, true,
       [&](const std::string &, const std::string &own) {
         return own_mounts() && bind(own, hierarchy);
       }},
  };
  for (const Layout &l : layouts) {
    SCOPED_TRACE(l.name);
    if (l.nested && !v1) {
      skip_part(l.name, "cgroup v2 passes the memory controller on from no "
                        "group with a process of its own");
      continue;
    }
    const Cgroup above(group_folder(), l.limit_above ? 64 * MiB : 0);
    ASSERT_TRUE(above.ok) << above.why;
    const Cgroup first(above.dir, 0), second(above.dir, 0);
    ASSERT_TRUE(first.ok && second.ok) << first.why << second.why;
    // The run's group is the one of the two that the folder lists last.
    const std::string a = first.dir.substr(above.dir.size() + 1);
    const std::string b = second.dir.substr(above.dir.size() + 1);
    std::string listed_first;
    if (DIR *const d = opendir(above.dir.c_str())) {
      while (const dirent *e = listed_first.empty() ? readdir(d) : nullptr) {
        listed_first = e->d_name == a || e->d_name == b ? e->d_name : "";
      }
      closedir(d);
    }
    const bool second_last = listed_first != b;
    const Cgroup &own = second_last ? second : first;
    const Cgroup &beside = second_last ? first : second;
    ASSERT_TRUE(
        l.limit_above ||
        write_file(own.dir + (v1 ? "/memory.limit_in_bytes" : "/memory.max"),
                   std::to_string(64 * MiB)))
        << "cannot limit " << own.dir << ": " << std::strerror(errno);
    // Below its own folder, groups at its own path, the last with 16 MiB.
    Folders below; // removed before the groups they are in
    const std::string path = own.dir.substr(hierarchy.size());
    for (std::size_t k = path.find('/', 1); l.nested;
         k = path.find('/', k + 1)) {
      below.push_back(own.dir + path.substr(0, k));
      ASSERT_EQ(mkdir(below.back().c_str(), 0755), 0) << std::strerror(errno);
      if (k == std::string::npos) {
        break;
      }
    }
    ASSERT_TRUE(below.empty() ||
                write_file(below.back() + "/memory.limit_in_bytes",
                           std::to_string(16 * MiB)));
    Child busy;
    if (l.sibling) {
      busy.pid = fork();
      if (busy.pid == 0) {
        _exit(beside.join() ? (pause(), 0) : 1);
      }
      for (int k = 0; k < 1000 &&
                      std::ifstream(beside.dir + "/cgroup.procs").peek() == EOF;
           ++k) {
        usleep(1000);
      }
    }
    Call c{powers_of_two(22)}; // 192 MiB of tally
    c.in_child = [&] { return own.join() && l.mounts(above.dir, own.dir); };
    const Result r = run(c);
    busy.end();
    ASSERT_NE(r.status, 124)
        << "could not join " << own.dir << " and mount the hierarchy so";
    expect_out_of_memory(r, " \\([0-9.]+ MiB available\\)");
    // 64 MiB less the margin (1.5 MiB) and what the run took at its start.
    EXPECT_GT(sums_and_budget(r).second, 60 * MiB) << r.err;
    EXPECT_LE(sums_and_budget(r).second, 62 * MiB + MiB / 2) << r.err;
  }
}

TEST(Cgroup, AnotherGroupsFilesAreNotTakenForItsOwn) {
  // Another group's folder mounted over the folder of the group above the
  // run's (in a mount namespace of its own) hides the run's group: it is
  // there below no mount the run sees, so it is not found, and the other
  // group's files, met on the way down, are not taken for those of the
  // group above. The other group has 16 MiB, the one above 512 MiB: 2^22
  // sums (about 196.6 MiB) finish there, as they fit.
  if (const std::string why = no_groups(512 * MiB + 64 * MiB); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const Cgroup above(group_folder(), 512 * MiB),
      other(group_folder(), 16 * MiB);
  ASSERT_TRUE(above.ok && other.ok) << above.why << other.why;
  const Cgroup own(above.dir, 0);
  ASSERT_TRUE(own.ok) << own.why;
  Call c{powers_of_two(22)};
  c.in_child = [&] {
    return own.join() && own_mounts() && bind(other.dir, above.dir);
  };
  const Result r = run(c);
  ASSERT_NE(r.status, 124) << "could not join " << own.dir << " and mount "
                           << other.dir << " over " << above.dir;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.substr(0, 4), "1\n0 ");
  EXPECT_EQ(above.oom_kills() % ~std::uint64_t{0}, 0U);
}

TEST(Cgroup, ARunMovedIntoAGroupHeedsIt) {
  // A run moved into another group while it runs (its pid written to the
  // group's cgroup.procs, as a service manager or an operator may) finds
  // its groups again, and heeds the new one from then on. Moved 0.15 s
  // after it joined a group of 1 GiB: 2^23 sums (about 390.1 MiB) end with
  // the message in 64 MiB rather than be killed there, and 2^22 - 1 (21
  // powers of two and 2^21 - 1: about 196.6 MiB, 261.1 MiB at 64 bytes an
  // entry, a report of one sum) finish in 384 MiB, the room read before
  // the move being no rate of others.
  if (const std::string why = no_groups(512 * MiB + 64 * MiB); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const std::int64_t v = (std::int64_t{1} << 21) - 1;
  const struct {
    std::string input;
    std::uint64_t limit;
    std::string report; // empty: the message
  } table[] = {{powers_of_two(23), 64 * MiB, ""},
               {powers_and(21, v), 384 * MiB, report_of(21, v)}};
  for (const auto &t : table) {
    SCOPED_TRACE("moved into " + std::to_string(t.limit / MiB) + " MiB");
    const Cgroup first(group_folder(), MiB << 10),
        into(group_folder(), t.limit);
    ASSERT_TRUE(first.ok && into.ok) << first.why << into.why;
    Call c{t.input};
    c.in_child = [&first] { return first.join(); };
    Result r;
    std::thread runs([&] { r = run(c); });
    std::string pid;
    for (int k = 0; k < 5000 && pid.empty(); ++k) {
      std::ifstream(first.dir + "/cgroup.procs") >> pid;
      usleep(pid.empty() ? 1000 : 150'000);
    }
    const bool moved =
        !pid.empty() && write_file(into.dir + "/cgroup.procs", pid);
    const int e = errno;
    runs.join();
    ASSERT_NE(r.status, 124) << "could not join " << first.dir;
    ASSERT_TRUE(moved) << "could not move " << pid << " into " << into.dir
                       << ": " << std::strerror(e);
    if (t.report.empty()) {
      expect_out_of_memory(r, budget_or_shared);
      EXPECT_EQ(into.oom_kills() % ~std::uint64_t{0}, 0U);
    } else {
      expect_report(r, t.report, into);
    }
  }
}

TEST(Cgroup, AReportInMemoryCountsAgainstTheRoom) {
  // What is written to a file on tmpfs or ramfs is charged to the group and
  // cannot be reclaimed: counted against the room as the tally is, a report
  // that does not fit beside its tally ends with a message that says how far
  // it got, and one that fits is written whole. So too where a consumer in
  // the group writes it there (--tally | cat > /dev/shm/f): the run sees the
  // room go as a neighbour's. A group of 2^21 entries and 12 MiB; 2^21
  // sums: a report of 15 MB, a tally of 19 MB; 2^20 sums: 7 and 9 MB.
  if (const std::string why = no_groups(192 * MiB); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const struct {
    const char *name;
    bool tally;
    int k;
    bool through_cat;
  } table[] = {
      {"report of 2^21 sums", false, 21, false},
      {"report of 2^20 sums", false, 20, false},
      {"--tally of 2^21 sums", true, 21, false},
      {"--tally of 2^20 sums", true, 20, false},
      {"--tally of 2^21 sums through cat", true, 21, true},
  };
  for (const char *const fs : {"tmpfs", "ramfs"}) {
    char dir[] = "/tmp/subset-sum-mode-memory-fs-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr) << std::strerror(errno);
    const Removed removed{dir};
    if (mount("none", dir, fs, 0, nullptr) != 0) {
      const int e = errno;
      skip_part(
          fs, needs_root(std::string("cannot mount one: ") + std::strerror(e)));
      continue;
    }
    const Mounted mounted{dir};
    const std::string file = std::string(dir) + "/out";
    const std::string pipe_path = std::string(dir) + "/pipe";
    for (const auto &t : table) {
      SCOPED_TRACE(std::string(t.name) + " on " + fs);
      const Cgroup g(group_folder(),
                     (std::uint64_t{target.bits32 ? 32U : 48U} << 21) +
                         12 * MiB);
      ASSERT_TRUE(g.ok) << g.why;
      close(open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
      Child cat;
      if (t.through_cat) {
        ASSERT_EQ(mkfifo(pipe_path.c_str(), 0600), 0) << std::strerror(errno);
        cat.pid = fork();
        if (cat.pid == 0) {
          const int in = open(pipe_path.c_str(), O_RDONLY);
          const int out = open(file.c_str(), O_WRONLY);
          if (!g.join() || in < 0 || out < 0 || dup2(in, 0) < 0 ||
              dup2(out, 1) < 0) {
            _exit(125);
          }
          execlp("cat", "cat", static_cast<char *>(nullptr));
          _exit(126);
        }
      }
      Call c{powers_of_two(t.k)};
      c.in_child = [&g] { return g.join(); };
      c.stdout_path = t.through_cat ? pipe_path.c_str() : file.c_str();
      if (t.tally) {
        c.args = {"--tally"};
      }
      const Result r = run(c);
      int cat_status = 0;
      if (cat.pid > 0) {
        cat_status = cat.wait();
        unlink(pipe_path.c_str());
      }
      EXPECT_EQ(cat_status, 0);
      std::ifstream in(file, std::ios::binary);
      const std::string out{std::istreambuf_iterator<char>(in), {}};
      unlink(file.c_str()); // its pages go with it
      if (t.k == 21 &&
          r.err.rfind("subset-sum-mode: out of memory after ", 0) == 0 &&
          r.err.find(" writing ") == std::string::npos) {
        // Entries of 64 bytes (the standard allocator's): the tally alone
        // outgrows the group. Entries of 48 or 32 bytes fit.
        expect_out_of_memory(r, " \\([0-9.]+ MiB available\\)");
        EXPECT_EQ(bound_and_entry(r),
                  (std::pair<std::uint64_t, std::uint64_t>{1 << 21, 64}));
        expect_about(r, "", "", "132.1 MiB");
      } else if (t.k == 21) {
        const std::int64_t done = sums_written(
            r, 1 << 21, t.through_cat ? shared_room : kept_in_memory);
        ASSERT_GE(done, 0) << "status " << r.status << ": " << r.err;
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(out == first_part(t.tally, done))
            << out.size() << " bytes for " << done << " sums";
        EXPECT_EQ(g.oom_kills() % ~std::uint64_t{0}, 0U);
      } else {
        expect_report(r, "", g);
        EXPECT_TRUE(out == first_part(t.tally, 1 << t.k))
            << out.substr(0, 40) << "...";
      }
    }
  }
}

// The C library's clock slowed, for a program that loads it: the
// libfaketime to preload, where one is installed; empty where none is.
std::string slowed_clock() {
  glob_t found{};
  std::string lib;
  if (glob("/usr/lib/*/faketime/libfaketime.so.1", 0, nullptr, &found) == 0 &&
      found.gl_pathc > 0) {
    lib = found.gl_pathv[0];
  }
  globfree(&found);
  return lib;
}

TEST(Cgroup, WhatTheRunWritesToAFileInMemoryIsItsOwn) {
  // The tally of 2^20 sums (48 MiB) written whole to a file on tmpfs (8.9 MiB)
  // fits in a group of the size that the message's figure names for the two
  // together, 60.4 MiB: what the run writes there is the run's own, not the
  // others'. In smaller groups the two may not fit: the bytes written count
  // toward the next reading, which comes before they can take the margin,
  // so that a run that writes much between two readings (a slowed clock
  // stands for a machine that does) still stops with the message, before
  // the kernel kills it, wherever the limit falls between its readings: a
  // sweep from 56 MiB, where the two do not fit, to 60 MiB.
  if (const std::string why = no_groups(128 * MiB); !why.empty()) {
    GTEST_SKIP() << why;
  }
  if (target.bits32) {
    GTEST_SKIP() << "the groups fit a tally of 48-byte entries";
  }
  char dir[] = "/tmp/subset-sum-mode-memory-fs-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr) << std::strerror(errno);
  const Removed removed{dir};
  if (mount("none", dir, "tmpfs", 0, nullptr) != 0) {
    GTEST_SKIP() << needs_root(std::string("cannot mount a tmpfs: ") +
                               std::strerror(errno));
  }
  const Mounted mounted{dir};
  const std::string file = std::string(dir) + "/out";
  const std::string clock = *launcher == '\0' ? slowed_clock() : "";
  struct Limit {
    std::uint64_t kib;
    bool slowed;
  };
  std::vector<Limit> limits{{61848, false}};
  if (clock.empty()) {
    skip_part("the limits on a clock slowed twentyfold",
              "no libfaketime to slow the clock (Debian package faketime), "
              "or the program runs under a launcher");
  }
  for (std::uint64_t kib = 56 * 1024; !clock.empty() && kib <= 60 * 1024;
       kib += 128) {
    limits.push_back({kib, true});
  }
  for (const Limit &t : limits) {
    SCOPED_TRACE(std::to_string(t.kib) + " KiB" +
                 (t.slowed ? " on a clock slowed twentyfold" : ""));
    const Cgroup g(group_folder(), t.kib * 1024);
    ASSERT_TRUE(g.ok) << g.why;
    close(open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    Call c{powers_of_two(20)};
    c.args = {"--tally"};
    c.stdout_path = file.c_str();
    c.in_child = [&] {
      return g.join() &&
             (!t.slowed || (setenv("LD_PRELOAD", clock.c_str(), 1) == 0 &&
                            setenv("FAKETIME", "+0 x0.05", 1) == 0));
    };
    const Result r = run(c);
    std::ifstream in(file, std::ios::binary);
    const std::string out{std::istreambuf_iterator<char>(in), {}};
    unlink(file.c_str()); // its pages go with it
    if (r.err.rfind("subset-sum-mode: out of memory after ", 0) == 0 &&
        r.err.find(" writing ") == std::string::npos) {
      // Entries of 64 bytes (the standard allocator's) outgrow the group,
      // and the smaller ones after it.
      EXPECT_EQ(bound_and_entry(r).second, 64U) << r.err;
      skip_part(std::to_string(t.kib) + " KiB and the smaller groups after it",
                "the tally's entries take 64 bytes");
      return;
    }
    EXPECT_EQ(g.oom_kills() % ~std::uint64_t{0}, 0U);
    EXPECT_TRUE(t.kib != 56 * 1024 || r.status == 1)
        << "the two do not fit in 56 MiB, yet the run did not stop";
    if (!t.slowed || r.status == 0) {
      expect_report(r, "", g);
      EXPECT_TRUE(out == first_part(true, 1 << 20))
          << out.size() << " bytes: " << r.err;
      continue;
    }
    const std::int64_t done = sums_written(r, 1 << 20, kept_in_memory);
    ASSERT_GE(done, 0) << "status " << r.status << ": " << r.err;
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(out == first_part(true, done))
        << out.size() << " bytes for " << done << " sums";
  }
}

TEST(Cgroup, EveryGroupAboveBinds) {
  // The run's group in one of 100 MiB, beside a group whose process holds
  // 60 MiB: what binds is the room the group above leaves (37.3 MiB after
  // the margin), not its limit alone, whether the run's own group has no
  // limit, a looser one, or is also mounted on its own after the hierarchy
  // (the first mount that holds the group is read). And the tightest limit
  // binds, not the outermost: 50 MiB of the run's own in the 100 MiB. The
  // run ends with the message; the kernel kills nothing. 2^21 sums.
  if (const std::string why = no_groups(256 * MiB); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const bool v1 = !own_group("memory").empty();
  char made[] = "/tmp/subset-sum-mode-mounts-XXXXXX";
  ASSERT_NE(mkdtemp(made), nullptr) << std::strerror(errno);
  const Removed removed{made};
  const struct {
    const char *name;
    std::uint64_t own; // the run's group's limit; 0: none
    bool sibling;      // a group beside it holds 60 MiB
    bool mounted;      // its folder mounted on its own, after the hierarchy
    std::uint64_t least, most; // the budget named
  } table[] = {
      {"no limit of its own", 0, true, false, 34 * MiB, 39 * MiB},
      {"a looser limit of its own", 200 * MiB, true, false, 34 * MiB, 39 * MiB},
      {"its folder mounted after the hierarchy", 0, true, true, 34 * MiB,
       39 * MiB},
      {"a tighter limit of its own", 50 * MiB, false, false, 45 * MiB,
       49 * MiB},
  };
  for (const auto &t : table) {
    SCOPED_TRACE(t.name);
    if (t.mounted && !v1) {
      skip_part(t.name, "cgroup v2 names no limit of a group above a mount's "
                        "root: the run cannot see it there");
      continue;
    }
    const Cgroup above(group_folder(), 100 * MiB);
    ASSERT_TRUE(above.ok) << above.why;
    const Cgroup beside(above.dir, 0), own(above.dir, t.own);
    ASSERT_TRUE(beside.ok && own.ok) << beside.why << own.why;
    std::optional<Neighbour> busy;
    if (t.sibling) {
      busy.emplace(beside, 4 * MiB, 1, 60 * MiB);
      ASSERT_TRUE(busy->holds()) << "the group beside cannot hold 60 MiB";
    }
    Call c{powers_of_two(21)};
    c.in_child = [&] {
      return own.join() && (!t.mounted || (own_mounts() &&
                                           mount(own.dir.c_str(), made, nullptr,
                                                 MS_BIND, nullptr) == 0));
    };
    const Result r = run(c);
    ASSERT_NE(r.status, 124) << "could not join " << own.dir;
    expect_out_of_memory(r, " \\([0-9.]+ MiB available\\)");
    EXPECT_GE(sums_and_budget(r).second, t.least) << r.err;
    EXPECT_LE(sums_and_budget(r).second, t.most) << r.err;
    EXPECT_EQ(above.oom_kills() % ~std::uint64_t{0}, 0U) << "killed";
    EXPECT_FALSE(busy && kill(busy->pid, 0) != 0) << "the group beside was "
                                                     "killed";
  }
}

TEST(Cgroup, MemoryHighBinds) {
  // Past memory.high the kernel throttles a group rather than failing its
  // allocations: a run that took only memory.max would crawl for minutes
  // (until CTest's time-out), and name a budget near 256 MiB.
  // Said first: root would not make it run on v1.
  if (group_folder().rfind("/sys/fs/cgroup/memory", 0) == 0) {
    GTEST_SKIP() << "needs cgroup v2: memory.high is cgroup v2's, and this "
                    "machine's memory controller is v1";
  }
  if (const std::string why = no_groups(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  if (const std::string why = too_little(320 * MiB); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const Cgroup g(group_folder(), 256 * MiB, 64 * MiB);
  ASSERT_TRUE(g.ok) << g.why;
  const Result r = run_in(g, 27);
  expect_out_of_memory(r, " \\([0-9.]+ MiB available\\)");
  EXPECT_LT(sums_and_budget(r).second, 64 * MiB - MiB / 2 - MiB);
}

} // namespace
