// The budget as the program reads it from /proc and the cgroup files:
// made-up views of them, mounted in a private mount namespace.
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the program is shown of the machine's memory: files of a cgroup file
// system made anew on /sys/fs/cgroup (path -> content), and, where given,
// /proc/meminfo and /proc/self/cgroup in place of the real ones.
struct View {
  const char *name;
  std::map<std::string, std::string> cgroup_files;
  std::string meminfo, own_cgroup; // empty: the real one
  std::string budget;              // the budget named; empty: the run fits
  int values = 0;      // powers of two; 0: 20 (48 MiB) where the run fits, else
                       // 22 (192 MiB)
  bool nobody = false; // run as user nobody under an 8 GiB limit
  // The distinct sums that the message names where the tally's entries are
  // 48 bytes; 0: any.
  std::uint64_t sums = 0;
  // MiB available, one figure a reading of /proc/meminfo, the last again
  // and again; none: as meminfo above.
  std::vector<std::uint64_t> readings{};
  std::string mounts{}; // mountinfo where own_cgroup is given; empty: the usual
};

// A /proc/meminfo as this machine's but for its MemAvailable line, which is
// left out where the value is empty.
std::string meminfo(const std::string &available) {
  std::ifstream in("/proc/meminfo");
  std::string copy;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("MemAvailable:", 0) != 0) {
      copy += line + "\n";
    } else if (!available.empty()) {
      copy += "MemAvailable:   " + available + " kB\n";
    }
  }
  return copy;
}

// Bind-mounts a file holding content over path.
bool mount_file(const std::string &content, const char *path) {
  char copy[] = "/tmp/subset-sum-mode-view-XXXXXX";
  const int fd = mkstemp(copy);
  if (fd < 0) {
    return false;
  }
  const bool readable = fchmod(fd, 0644) == 0; // also by user nobody
  close(fd);
  const bool done = readable && write_file(copy, content) &&
                    mount(copy, path, nullptr, MS_BIND, nullptr) == 0;
  unlink(copy); // the mount keeps it
  return done;
}

// Shows the program a view; a FIFO, where named, in place of /proc/meminfo.
bool show(const View &v, const std::string &fifo = "") {
  if (!private_mounts() ||
      mount("none", "/sys/fs/cgroup", "tmpfs", 0, nullptr) != 0) {
    return false;
  }
  for (const auto &f : v.cgroup_files) {
    const std::string path = "/sys/fs/cgroup/" + f.first;
    for (auto slash = path.find('/', 15); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
      mkdir(path.substr(0, slash).c_str(), 0755);
    }
    if (!write_file(path, f.second)) {
      return false;
    }
  }
  // Where the view names the process's groups, their hierarchies are
  // mounted as usual: v2 on /sys/fs/cgroup, v1's memory controller below.
  const std::string mounts =
      !v.mounts.empty()
          ? v.mounts
          : "30 22 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
            "31 30 0:27 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n";
  if ((!fifo.empty() &&
       mount(fifo.c_str(), "/proc/meminfo", nullptr, MS_BIND, nullptr) != 0) ||
      (!v.meminfo.empty() && !mount_file(v.meminfo, "/proc/meminfo")) ||
      (!v.own_cgroup.empty() &&
       (!mount_file(v.own_cgroup, "/proc/self/cgroup") ||
        !mount_file(mounts, "/proc/self/mountinfo")))) {
    return false;
  }
  if (v.nobody) {
    // A coverage build writes its counts at exit, where nobody may.
    setenv("GCOV_PREFIX", "/tmp/subset-sum-mode-coverage-of-nobody", 1);
    const rlimit r{rlim_t{8} << 30, rlim_t{8} << 30};
    return setrlimit(RLIMIT_AS, &r) == 0 && setgid(65534) == 0 &&
           setuid(65534) == 0;
  }
  return true;
}

// The numbers of a limit that leaves room bytes, where cache bytes of the
// usage are file cache, most of it active: limit, usage, active, inactive.
struct Group {
  std::string limit, usage, active, inactive;
};
Group leaving(std::uint64_t room, std::uint64_t cache = 0) {
  const std::uint64_t used = 100'000'000 + cache;
  return {std::to_string(used + room), std::to_string(used),
          std::to_string(cache - cache / 9), std::to_string(cache / 9)};
}

// A v2 and a v1 group at dir (empty: the root) with that limit.
std::map<std::string, std::string> v2(const std::string &dir, const Group &g) {
  return {{dir + "memory.max", g.limit},
          {dir + "memory.current", g.usage},
          {dir + "memory.stat", "anon 1\nactive_file " + g.active +
                                    "\ninactive_file " + g.inactive + "\n"}};
}
std::map<std::string, std::string> v1(const std::string &dir, const Group &g) {
  const std::string at = "memory/" + dir;
  return {{at + "memory.limit_in_bytes", g.limit},
          {at + "memory.usage_in_bytes", g.usage},
          {at + "memory.stat", "cache 1\nactive_file 1\ninactive_file 1\n"
                               "total_active_file " +
                                   g.active + "\ntotal_inactive_file " +
                                   g.inactive + "\n"}};
}

// A FIFO that gives each reader a /proc/meminfo of the next figure of MiB
// available, and the last again once they are used up, until it goes. The
// next figure waits until the reader has closed it (as inotify tells), so
// that no reader gets two. Each reading is answered a fifth of a second
// sooner than the one before (the last ones alike), so that the time
// between two readings does not grow, however fast the machine: what a run
// makes of the others' rate then depends on the figures alone.
struct Readings {
  explicit Readings(const std::vector<std::uint64_t> &figures) {
    char made[] = "/tmp/subset-sum-mode-fifo-XXXXXX";
    if (figures.empty() || mkdtemp(made) == nullptr) {
      return;
    }
    dir = made;
    const std::string fifo = dir + "/meminfo";
    closed = inotify_init1(IN_CLOEXEC);
    if (mkfifo(fifo.c_str(), 0644) != 0 || closed < 0 ||
        inotify_add_watch(closed, fifo.c_str(), IN_CLOSE_NOWRITE) < 0) {
      return;
    }
    path = fifo;
    writer = std::thread([this, figures] {
      const std::size_t n = figures.size();
      for (std::size_t k = 0; !done; k = std::min(k + 1, n - 1)) {
        const int fd = open(path.c_str(), O_WRONLY); // waits for a reader
        if (fd < 0) {
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(
            k == 0
                ? 0
                : 200 * static_cast<int>(std::max<std::size_t>(n - 1 - k, 1))));
        const std::string m = meminfo(std::to_string(figures[k] * 1024));
        const bool whole =
            write(fd, m.data(), m.size()) == static_cast<ssize_t>(m.size());
        close(fd);
        pollfd p{closed, POLLIN, 0};
        while (whole && !done && poll(&p, 1, 100) == 0) {
        }
        char events[4096];
        if (!whole || done || read(closed, events, sizeof events) <= 0) {
          return;
        }
      }
    });
  }
  ~Readings() {
    done = true;
    // A reader that stays open until the writer has ended lets it end.
    const int fd =
        path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (writer.joinable()) {
      writer.join();
    }
    close(fd);
    close(closed);
    unlink(path.c_str());
    rmdir(dir.c_str());
  }
  Readings(const Readings &) = delete;
  Readings &operator=(const Readings &) = delete;

  std::string dir, path; // path: empty where it could not be made
  int closed = -1;       // inotify: a reader closed the FIFO
  std::atomic<bool> done{false};
  std::thread writer;
};

// Runs the program on powers of two in a view, and checks that it reports
// the view's budget, or fits. The view hides the real cgroup, so the run
// must fit in what the real one leaves. A copy, where named, runs in the
// program's place.
Result expect_in_view(const View &v, const std::string &copy = "") {
  SCOPED_TRACE(v.name);
  const int values = v.values ? v.values : v.budget.empty() ? 20 : 22;
  const std::uint64_t need = values >= 26
                                 ? (MiB << 10) + (MiB << 6)
                                 : (MiB << 6) + (std::uint64_t{54} << values);
  if (const std::string why = too_little(need); !why.empty()) {
    skip_part(v.name, why);
    return {};
  }
  const Readings readings(v.readings);
  if (!v.readings.empty() && readings.path.empty()) {
    ADD_FAILURE() << "cannot make a FIFO in /tmp: " << std::strerror(errno);
    return {};
  }
  Call c{powers_of_two(values)};
  c.address_space = RLIM_INFINITY; // none of the caller's
  c.in_child = [&v, &readings] { return show(v, readings.path); };
  c.copy = copy;
  const Result r = run(c);
  const auto [bound, entry] = bound_and_entry(r);
  if (const std::uint64_t budget = sums_and_budget(r).second;
      v.budget.empty() && r.status == 1 && entry == 64 &&
      bound * entry > budget) {
    // Entries of 64 bytes (the standard allocator's) cannot fit.
    skip_part(v.name, "the tally takes " + std::to_string(entry) +
                          " bytes an entry, more than the budget holds");
    return r;
  }
  if (v.budget.empty()) {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.substr(0, 4), text("1\n0 ").substr(0, 4));
  } else {
    expect_out_of_memory(r, v.budget);
  }
  std::smatch m;
  if (v.sums != 0 && entry == 48 && !target.bits32 &&
      std::regex_search(r.err, m, std::regex("after ([0-9]+) distinct"))) {
    EXPECT_EQ(std::stoull(m[1]), v.sums);
  }
  return r;
}

// What 64 MiB of room leaves for the tally: a 128th and 1 MiB less.
const std::string at_64 = " \\(62\\.5 MiB available\\)";

TEST(Program, MemoryBudget) {
  if (const std::string why = no_views(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string service = "system.slice/subset-sum-mode.service/";
  std::map<std::string, std::string> deep_v1 = v1(service, leaving(64 * MiB));
  deep_v1["memory/memory.limit_in_bytes"] = "9223372036854771712"; // none
  std::map<std::string, std::string> over = v1("", leaving(0));
  over["memory/memory.limit_in_bytes"] = "50000000"; // lowered under its use
  // memory.high binds below memory.max, on any machine.
  std::map<std::string, std::string> high = v2("", leaving(MiB << 10));
  high["memory.high"] = leaving(64 * MiB).limit;
  // The tally's pieces of 2 MiB hold 43690 entries of 48 bytes each: a
  // budget of 62.5 MiB holds 31 of them.
  const std::uint64_t piece = (std::uint64_t{2} << 20) / 48;
  const View views[] = {
      {"64 MiB available",
       {},
       meminfo("65536"),
       "",
       at_64,
       22,
       false,
       31 * piece},
      // The room falls by 32 MiB a reading (one a piece), 30 MiB more than
      // the run took: twice that is kept for the others, so the run stops
      // at the reading that leaves 48 MiB, after a piece at each reading
      // from 208 to 80 MiB, and names what it left, not its budget.
      {"others take 32 MiB between two readings",
       {},
       "",
       "",
       " \\(the room shared with other processes ran out, 48\\.0 MiB left\\)",
       27,
       false,
       5 * piece,
       {240, 208, 176, 144, 112, 80, 48, 16}},
      {"1 GiB available", {}, meminfo("1048576"), "", ""},
      // A budget of 3.5 MiB for 2^16 sums, whose bound (3 MiB) fits: their
      // last piece may go past it.
      {"2^16 sums in 4.5 MiB available", {}, meminfo("4608"), "", "", 16},
      // 4129 kB leave a budget 760 bytes above the bound (3 MiB): the links
      // and page ends of the tally's pieces go past it, within the address
      // space the bound gives beyond the budget.
      {"2^16 sums all but filling the budget", {}, meminfo("4129"), "", "", 16},
      {"no memory available",
       {},
       meminfo("0"),
       "",
       " \\(0\\.0 MiB available\\)"},
      {"more available than 64 bits count",
       {},
       meminfo("18014398509481985"),
       "",
       ""},
      {"no MemAvailable line", {}, meminfo(""), "", ""},
      // 2^54 kB are 2^64 bytes: one past what 64 bits count.
      {"MemAvailable of 2^54 kB", {}, meminfo("18014398509481984"), "", ""},
      // A budget of 1023.97 MiB reads as 1.0 GiB, not 1024.0 MiB.
      {"just under 1 GiB",
       {},
       meminfo("1057835"),
       "",
       " \\(1\\.0 GiB available\\)",
       26},
      {"cgroup v2 at the root leaves 64 MiB", v2("", leaving(64 * MiB)), "",
       "0::/\n", at_64},
      {"cgroup v1 at the root leaves 64 MiB", v1("", leaving(64 * MiB)), "",
       "4:memory:/\n", at_64},
      {"own cgroup v2 two levels down leaves 64 MiB",
       v2(service, leaving(64 * MiB)), "", "0::/" + service + "\n", at_64},
      {"own cgroup v1 among other controllers leaves 64 MiB",
       deep_v1,
       "",
       "12:pids:/\n4:cpu,memory:/" + service + "\n1:name=systemd:/\n",
       at_64,
       0,
       false,
       0,
       {},
       "31 22 0:27 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,cpu,memory\n"},
      {"cgroup v2 memory.high leaves 64 MiB, memory.max 1 GiB", high, "",
       "0::/\n", at_64},
      {"cgroup v2 at its limit", v2("", leaving(0)), "", "0::/\n",
       " \\(0\\.0 MiB available\\)"},
      {"cgroup v1 above its limit", over, "", "4:memory:/\n",
       " \\(0\\.0 MiB available\\)"},
      {"cgroup v2 full of file cache", v2("", leaving(0, 450 * MiB)), "",
       "0::/\n", ""},
      // cgroup v2's memory.stat names its file cache active_file and
      // inactive_file: 100 MiB less 90 in use, of which 70 are cache.
      {"cgroup v2 with file cache under its own keys",
       v2("", {"104857600", "94371840", "41943040", "31457280"}), "", "0::/\n",
       " \\(78\\.4 MiB available\\)"},
      {"cgroup v1 full of file cache", v1("", leaving(0, 450 * MiB)), "",
       "4:memory:/\n", ""},
      {"malformed cgroup lines", v2("", leaving(64 * MiB)), "",
       "0::foo/bar\n0::\n:\nnonsense\n7:memory:x\n", at_64},
  };
  for (const View &v : views) {
    expect_in_view(v);
  }
  // Bytes under 1 MiB are given in KiB: 2^14 distinct sums, whatever the
  // margin, where half a MiB is available.
  const Result r = expect_in_view({"14 values in 512 KiB available",
                                   {},
                                   meminfo("512"),
                                   "",
                                   " \\(0\\.[0-9] MiB available\\)",
                                   14});
  if (r.status != -1) {
    expect_about(r, "3.6 MiB", "3.8 MiB", "4.1 MiB");
  }
}

TEST(Program, MemoryBudgetAsNobody) {
  // An ordinary user may not raise a hard limit: a program that misread an
  // 8 GiB limit as none, and wrote that back, could not set its budget.
  if (const std::string why = no_views(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const OpenCopy copy;
  ASSERT_FALSE(copy.path.empty())
      << "cannot copy " << program
      << " to a folder under /tmp: " << std::strerror(errno);
  const char *const exe = copy.path.c_str();
  if (in_a_child([exe] {
        return setgid(65534) == 0 && setuid(65534) == 0 &&
                       access(exe, X_OK) == 0 &&
                       (*launcher == '\0' || access(launcher, X_OK) == 0)
                   ? 0
                   : 1;
      })) {
    GTEST_SKIP() << "user nobody cannot run " << exe
                 << (*launcher != '\0' ? std::string(" with ") + launcher : "")
                 << " (is /tmp mounted noexec?)";
  }
  expect_in_view({"8 GiB limit as nobody, 64 MiB available",
                  {},
                  meminfo("65536"),
                  "",
                  at_64,
                  22,
                  true},
                 copy.path);
}

} // namespace
