// The harness of the end-to-end tests (harness.h).
#include "harness.h"

#include "budget.h"
#include "text.h"

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/personality.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <thread>
#include <utility>

namespace {

// A variable of the environment, or otherwise where it is unset or empty.
const char *from_env(const char *name, const char *otherwise) {
  // An empty value falls back too, so setting SUBSET_SUM_MODE_LAUNCHER to nothing does not clear a
  // launcher that the build names.
  const char *v = std::getenv(name);
  return v != nullptr && *v != '\0' ? v : otherwise;
}

} // namespace

// These globals are initialized in the order they are written, and wine, emulated, target and
// on_linux read program or launcher, so these two must stay above them.
const char *const program = from_env("SUBSET_SUM_MODE_PROGRAM", PROGRAM);
const char *const launcher = from_env("SUBSET_SUM_MODE_LAUNCHER", LAUNCHER);
const bool wine = std::strstr(launcher, "wine") != nullptr;

namespace {

// The test, if any, one of whose calls was ended by its deadline: its later
// calls fail at once, so that a program that waits for input costs a test
// one deadline, not one a call.
std::atomic<const testing::TestInfo *> waited{nullptr};

// A sanitizer reserves terabytes of address space, so address-space limits
// cannot apply to a sanitized program.
#if defined(__SANITIZE_ADDRESS__)
const bool sanitized = true;
#elif defined(__has_feature)
const bool sanitized = __has_feature(address_sanitizer);
#else
const bool sanitized = false;
#endif

// A program run under user-mode emulation (qemu-user).
const bool emulated = std::strstr(launcher, "qemu") != nullptr;

} // namespace

// Five bytes tell an ELF file's width: four of magic, then the class byte, which is 1 for 32-bit.
// The array starts zeroed, so a file that is unreadable or too short matches neither kind. The
// size check keeps size() - 3 from wrapping on a short name.
const Target target = [] {
  char head[5] = {};
  std::ifstream(program, std::ios::binary).read(head, sizeof head);
  const std::string magic(head, 4);
  const std::string name = program;
  return Target{magic.rfind("MZ", 0) == 0, magic == "\177ELF" && head[4] == 1,
                name.size() > 3 &&
                    name.compare(name.size() - 3, 3, ".js") == 0};
}();

// This is what remains: a program whose file could not be read counts as a Linux one.
const bool on_linux = !target.windows && !target.wasm;

std::string text(const std::string &s) {
  std::string t;
  for (const char c : s) {
    t += c == '\n' && target.windows ? "\r\n" : std::string(1, c);
  }
  return t;
}

// The parent feeds standard input and drains both outputs in one poll loop, because a program
// blocked on one full pipe would otherwise never get to the others. Failures before the fork
// return a default Result, whose status of -1 no ended program gives.
Result run(const Call &c) {
  // Outside a test the current test is null, and so is waited at first; without the null check,
  // such a call would be taken for one after a time-out.
  if (const auto *test = testing::UnitTest::GetInstance()->current_test_info();
      test != nullptr && waited == test) {
    ADD_FAILURE() << "not run: an earlier call of this test waited for input";
    return {};
  }
  signal(SIGPIPE, SIG_IGN); // a program may exit before reading everything
  // Closed on exec: a run started at the same time from another thread
  // must not hold this one's input open.
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 ||
      pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // An ignored signal stays ignored across exec, so the program would otherwise run with the
    // parent's setting.
    signal(SIGPIPE, SIG_DFL);
    // A descriptor wins over a path, and a path over the pipe. Where the pipe is not used, its
    // read end is soon closed on both sides, so the parent's first write of any input fails and
    // the loop gives the input up.
    const int i = c.stdin_fd >= 0 ? c.stdin_fd
                  : c.stdin_path  ? open(c.stdin_path, O_RDONLY)
                                  : in[0];
    const int o = c.stdout_path ? open(c.stdout_path, O_WRONLY) : out[1];
    if (i < 0 || o < 0 || dup2(i, 0) < 0 || dup2(o, 1) < 0 ||
        dup2(err[1], 2) < 0) {
      // The child's own failures have statuses of their own: 125 for the descriptors, 124 for
      // in_child, 126 for exec. It leaves by _exit, so that it neither flushes output buffered by
      // the parent nor runs the parent's exit handlers.
      _exit(125);
    }
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
      close(fd);
    }
    for (const auto &[resource, limit] : {std::pair{RLIMIT_AS, c.address_space},
                                          std::pair{RLIMIT_DATA, c.data}}) {
      rlimit r{};
      if (limit != 0 && getrlimit(resource, &r) == 0) {
        // Only the soft limit changes, and it may not exceed the hard one. With a hard limit of 1
        // GiB, a request for 2 GiB gives 1 GiB. The limit survives exec, so it holds for a
        // launcher as well.
        r.rlim_cur = std::min(limit, r.rlim_max);
        setrlimit(resource, &r);
      }
    }
    // The hook runs with the limits and the redirections in place: memory it takes counts against
    // the limits, and what it prints lands in the program's captured output.
    if (c.in_child && !c.in_child()) {
      _exit(124);
    }
    std::vector<char *> argv;
    if (wine) {
      // The final 0 keeps a WINEDEBUG that the caller has already set.
      setenv("WINEDEBUG", "-all", 0); // no diagnostics of its own on stderr
      // Now and then, Wine fails to start (status 1, and "failed to map the
      // shared user data" where its diagnostics are on) when the kernel's
      // address-space randomization has put a mapping where Wine needs one;
      // without randomization it starts every time.
      personality(ADDR_NO_RANDOMIZE);
    }
    // The launcher is one argument, not split at spaces, and execv does not search PATH, so it
    // must be the path of one executable. Without a launcher, the program itself is argv[0].
    if (*launcher != '\0') {
      argv.push_back(const_cast<char *>(launcher));
    }
    argv.push_back(
        const_cast<char *>(c.copy.empty() ? program : c.copy.c_str()));
    for (const auto &a : c.args) {
      argv.push_back(const_cast<char *>(a.c_str()));
    }
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(126);
  }
  // The parent must drop the child's ends: while it held out[1] or err[1], reading would never
  // reach end of file, and while it held in[0], writing to a program that has stopped reading
  // would not fail.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // A blocking write of a long input would return only once the pipe had taken it all. Meanwhile
  // the program could be blocked on a full output pipe that nobody reads, and both would wait
  // forever.
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  Result r;
  std::size_t sent = 0;
  int wfd = in[1];
  int open_outputs = 2;
  // A program that hangs is ended by the deadline, if any, or else by the
  // test's time-out in CTest.
  // Emulated and instrumented programs start slower.
  const int deadline = *launcher != '\0' ? 60 : DEADLINE;
  // An explicit deadline wins; a held input gets the default one, since a program that reads to
  // the end would never finish; otherwise 0 means no limit here.
  const int limit = c.deadline ? c.deadline : c.hold_stdin ? deadline : 0;
  const auto start = std::chrono::steady_clock::now();
  while (open_outputs > 0) {
    // An empty input is closed on the first pass, before any poll, so the program sees end of file
    // at once.
    if (wfd >= 0 && sent == c.input.size() && !c.hold_stdin) {
      close(wfd); // end of input
      wfd = -1;
    }
    pollfd p[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {wfd, POLLOUT, 0}};
    // The input is polled only while some is left to send. A held pipe with room in it is always
    // writable, so polling it would make the loop spin.
    const nfds_t count = wfd >= 0 && sent < c.input.size() ? 3 : 2;
    int wait = -1;
    if (limit != 0) {
      const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - start);
      // The time left is counted from the start, so output or signals in between do not extend the
      // deadline: with a limit of 60 s and 15250 ms spent, 44750 ms remain. It stops at 0 because
      // poll takes a negative time as no limit.
      wait = static_cast<int>(std::max<std::int64_t>(
          0, std::int64_t{limit} * 1000 - spent.count()));
    }
    const int ready = poll(p, count, wait);
    // Only a call with a limit gets here, as poll without one does not time out. After the kill,
    // the code below still reaps the child, and its status is then normally 128 + 9 = 137.
    if (ready == 0) {
      ADD_FAILURE() << "still running after " << limit
                    << " s: is it waiting for standard input?";
      waited = testing::UnitTest::GetInstance()->current_test_info();
      kill(pid, SIGKILL);
      break;
    }
    if (ready < 0) {
      if (errno == EINTR) {
        continue;
      }
      ADD_FAILURE() << "poll: " << std::strerror(errno);
      kill(pid, SIGKILL);
      break;
    }
    for (int k = 0; k < 2; ++k) {
      // Poll skips a negative descriptor, which is how an output that has ended drops out. A
      // hang-up alone must also lead to the read, since that read is what finds the end of file.
      if (p[k].fd < 0 || !(p[k].revents & (POLLIN | POLLHUP | POLLERR))) {
        continue;
      }
      char buf[65536];
      const ssize_t got = read(p[k].fd, buf, sizeof buf);
      if (got > 0) {
        // This test comes before the append, so the hook runs once, on the first piece of standard
        // output, and finishes before that piece is stored.
        if (k == 0 && r.out.empty() && c.at_output) {
          c.at_output();
        }
        (k == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(got));
        // During the pause nothing is read or sent, standard error included, and the deadline
        // keeps running.
        if (k == 0 && c.read_pause_ms > 0) {
          usleep(static_cast<useconds_t>(c.read_pause_ms) * 1000);
        }
      } else {
        close(p[k].fd);
        (k == 0 ? out[0] : err[0]) = -1;
        --open_outputs;
      }
    }
    // An error on the pipe counts as ready too: the write then fails, and the rest of the input is
    // dropped without failing the test. A partial write just moves sent on.
    if (count == 3 && p[2].revents) {
      const ssize_t put =
          write(wfd, c.input.data() + sent, c.input.size() - sent);
      if (put < 0) {
        close(wfd); // the program stopped reading
        wfd = -1;
      } else {
        sent += static_cast<std::size_t>(put);
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // After a normal end, only a held input is still open, and it is closed here, after the program
  // has been waited for. After a time-out or a poll error, the outputs may be open as well.
  for (int fd : {wfd, out[0], err[0]}) {
    if (fd >= 0) {
      close(fd);
    }
  }
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

Result run(const std::string &input) { return run(Call{input}); }

// The text is the reason a test can give for skipping; null means that the limits can be tested.
const char *no_address_limits() {
  if (sanitized) {
    return "a sanitizer reserves more address space than a budget";
  }
  if (target.windows) {
    return "Windows has no address-space limits";
  }
  if (emulated) {
    return "user-mode emulation does not pass an address-space limit through";
  }
  if (target.wasm) {
    return "node reserves more address space than a budget, and WebAssembly's "
           "memory ends at the build's own maximum";
  }
  return nullptr;
}

const char *const no_budget =
    "a WebAssembly program reads no memory or cgroup limits: its memory ends "
    "at its build's maximum";

void expect_refused(const Result &r, const std::string &line, int status) {
  EXPECT_EQ(r.status, status);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, text("subset-sum-mode: " + line + "\n"));
}

// The first line is the largest count; the second gives each sum that reaches it, ascending, with
// a space after each and no line break. The tally {0: 1, 1: 2, 2: 1} gives "2", a line break, then
// "1 ".
std::string report(const Tally &tally) {
  std::int64_t best = 0;
  for (const auto &e : tally) {
    best = std::max(best, e.second);
  }
  std::string s = std::to_string(best) + "\n";
  for (const auto &e : tally) {
    if (e.second == best) {
      s += std::to_string(e.first) + " ";
    }
  }
  return s;
}

std::string lines(const Tally &tally) {
  std::string s;
  for (const auto &e : tally) {
    s += std::to_string(e.first) + " " + std::to_string(e.second) + "\n";
  }
  return s;
}

testing::AssertionResult same_text(const std::string &out,
                                   const std::string &expected) {
  if (out == expected) {
    return testing::AssertionSuccess();
  }
  // The four-iterator form stops at the end of the shorter text, so a text cut short differs at
  // its end.
  const auto at = static_cast<std::size_t>(
      std::mismatch(out.begin(), out.end(), expected.begin(), expected.end())
          .first -
      out.begin());
  const std::size_t from = at == 0 ? 0 : expected.rfind('\n', at - 1) + 1;
  const auto line = [from](const std::string &t) {
    return testing::PrintToString(t.substr(from, t.find('\n', from) - from));
  };
  return testing::AssertionFailure()
         << "line "
         << std::count(expected.data(), expected.data() + from, '\n') + 1
         << " is " << line(out) << ", not " << line(expected) << " ("
         << out.size() << " bytes, " << expected.size() << " expected)";
}

Tally read_tally(const std::string &out) {
  Tally t;
  std::istringstream in(out);
  std::int64_t sum = 0, count = 0;
  while (in >> sum >> count) {
    t[sum] += count;
  }
  return t;
}

// The tally starts with the empty subset, {0: 1}. Each value reads the old tally and adds to a
// copy, so it is used at most once in a subset. For the values 1, 1 it goes to {0: 1, 1: 1}, then
// to {0: 1, 1: 2, 2: 1}.
Tally oracle(const std::vector<std::int64_t> &v) {
  Tally t{{0, 1}};
  for (const std::int64_t a : v) {
    auto next = t;
    for (const auto &e : t) {
      next[e.first + a] += e.second;
    }
    t.swap(next);
  }
  return t;
}

std::string input_of(const std::vector<std::int64_t> &v) {
  std::string s = std::to_string(v.size());
  for (const std::int64_t a : v) {
    s += " " + std::to_string(a);
  }
  return s;
}

std::string repeat(const std::string &s, std::size_t times) {
  std::string r;
  r.reserve(s.size() * times);
  for (std::size_t i = 0; i < times; ++i) {
    r += s;
  }
  return r;
}

// For k = 3 the input is "3 1 2 4", whose subsets give each sum from 0 to 7 once. Up to k = 63 the
// values stay within a signed 64-bit integer.
std::string powers_of_two(int k) {
  std::vector<std::int64_t> v;
  for (int i = 0; i < k; ++i) {
    v.push_back(std::int64_t{1} << i);
  }
  return input_of(v);
}

// The budget is put into the pattern as it is, so its parentheses and dots must come escaped. The
// match covers the whole of standard error, so an extra line fails it.
void expect_out_of_memory(const Result &r, const std::string &budget) {
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.empty()) << r.out.substr(0, 40) << "...";
  EXPECT_TRUE(std::regex_match(
      r.err, std::regex("subset-sum-mode: out of memory after [0-9]+ "
                        "distinct sums" +
                        budget +
                        "; the input can give up to [0-9]+ distinct sums, "
                        "about [0-9]+\\.[0-9] [KMG]iB\n")))
      << r.err;
}

std::pair<std::uint64_t, std::uint64_t> sums_and_budget(const Result &r) {
  std::smatch m;
  if (!std::regex_search(r.err, m,
                         std::regex("after ([0-9]+) distinct sums \\(([0-9.]+) "
                                    "(MiB|GiB) available\\)"))) {
    return {0, 0};
  }
  // The budget is only as exact as the printed figure: "1.5 GiB" gives 1.5 * 1024 * 1048576 =
  // 1610612736 bytes.
  return {std::stoull(m[1]),
          static_cast<std::uint64_t>(
              std::stod(m[2]) *
              static_cast<double>(m[3] == "GiB" ? MiB << 10 : MiB))};
}

std::pair<std::uint64_t, std::uint64_t> bound_and_entry(const Result &r) {
  std::smatch m;
  if (!std::regex_search(r.err, m,
                         std::regex("up to ([0-9]+) distinct sums, about "
                                    "([0-9.]+ [KMG]iB)"))) {
    return {0, 0};
  }
  // The entry whose bytes give the figure as the program gives it: 32 or
  // 48 bytes from a pool or the pieces, 40 (WebAssembly), 48 or 64 from
  // the standard allocator; on Linux the figure keeps the budget's margin.
  const std::uint64_t bound = std::stoull(m[1]);
  // Sizes are tried in ascending order, so where rounding gives two of them the same figure, the
  // smaller is returned.
  for (const std::uint64_t entry : {32U, 40U, 48U, 64U}) {
    const std::uint64_t tally = bound * entry;
    if (amount(on_linux ? budget::room_needed(tally) : tally, true, true) ==
        m[2]) {
      return {bound, entry};
    }
  }
  return {bound, 0};
}

void expect_about(const Result &r, const std::string &at32,
                  const std::string &at48, const std::string &at64) {
  std::smatch m;
  // A failed ASSERT returns from this function only; the calling test goes on.
  ASSERT_TRUE(std::regex_search(r.err, m, std::regex(", about (.*)\n$")))
      << r.err;
  if (target.bits32) {
    EXPECT_EQ(m[1], at32);
  } else {
    EXPECT_TRUE(m[1] == at48 || m[1] == at64)
        << m[1] << ", not " << at48 << " (or " << at64 << ")";
  }
}

// A line reads "number:controllers:path". From "4:cpu,memory:/a/b" the controllers are
// "cpu,memory" and the result is "/a/b"; the v2 line "0::/a/b" has none. The commas added at both
// ends make memory match only as a whole name.
std::string own_group(const std::string &controller) {
  std::ifstream in("/proc/self/cgroup");
  for (std::string line; std::getline(in, line);) {
    const auto a = line.find(':');
    const auto b = line.find(':', a + 1);
    const std::string kind = line.substr(a + 1, b - a - 1);
    if (b != std::string::npos &&
        (controller.empty()
             ? kind.empty()
             : ("," + kind + ",").find(",memory,") != std::string::npos)) {
      return line.substr(b + 1);
    }
  }
  return "";
}

std::uint64_t number_in(const std::string &path, const std::string &key) {
  std::ifstream in(path);
  std::string word;
  // Whole words are compared, so active_file does not match inactive_file. If the key never comes,
  // the stream has failed by then, and the read below gives no limit.
  while (!key.empty() && in >> word && word != key) {
  }
  std::uint64_t v = 0;
  return (in >> v) ? v : ~std::uint64_t{0}; // "max" or none: no limit
}

std::uint64_t room() {
  // The file counts in units of 1024 bytes. Without the entry, the product wraps to 2^64 - 1024,
  // which still acts as no limit.
  std::uint64_t least = number_in("/proc/meminfo", "MemAvailable:") * 1024;
  const std::pair<std::string, std::string> layouts[] = {
      {"/sys/fs/cgroup/memory", own_group("memory")},
      {"/sys/fs/cgroup", own_group("")}};
  for (const auto &[root, own] : layouts) {
    // The walk goes from the process's own group upwards, "/a/b" then "/a", and stops before the
    // root of the hierarchy.
    for (std::string path = own; !path.empty() && path != "/";
         path.erase(path.rfind('/'))) {
      const std::string dir = root + path + "/";
      // Both versions' file names are tried in each folder; those that do not exist read as all
      // ones and are passed over.
      const struct {
        const char *limit, *usage, *active, *inactive;
      } files[] = {
          {"memory.limit_in_bytes", "memory.usage_in_bytes",
           "total_active_file", "total_inactive_file"},
          {"memory.max", "memory.current", "active_file", "inactive_file"}};
      for (const auto &f : files) {
        const std::uint64_t cap = number_in(dir + f.limit);
        std::uint64_t used = number_in(dir + f.usage);
        if (cap != ~std::uint64_t{0} && used != ~std::uint64_t{0}) {
          for (const char *cache : {f.active, f.inactive}) {
            const std::uint64_t b = number_in(dir + "memory.stat", cache);
            used -= b == ~std::uint64_t{0} ? 0 : std::min(used, b);
          }
          // With a limit of 512 MiB, 300 in use and 40 + 60 of file cache, 200 count as used and
          // 312 are left. The inner min keeps a group above its limit at 0 instead of wrapping to
          // a huge number.
          least = std::min(least, cap - std::min(cap, used));
        }
      }
    }
  }
  return least;
}

void skip_part(const std::string &part, const std::string &why) {
  std::cout << "[ SKIPPED  ] " << part << ": " << why << "\n";
}

std::string needs_root(const std::string &why) {
  return geteuid() == 0 ? why : "needs root: " + why;
}

std::uint64_t hold(std::uint64_t need) {
  // The file's name carries the user and the group, with "/a/b" written as "_a_b", so only
  // processes that share both wait for each other.
  std::string group = own_group("memory");
  group = group.empty() ? own_group("") : group;
  std::replace(group.begin(), group.end(), '/', '_');
  const std::string path =
      "/tmp/subset-sum-mode-tests-room-" + std::to_string(getuid()) + group;
  for (;;) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) {
      if (fd >= 0) {
        close(fd);
      }
      return room(); // none shared: as alone
    }
    std::string text(1 << 16, '\0');
    const ssize_t got = pread(fd, text.data(), text.size(), 0);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    std::istringstream in(text);
    std::string kept;
    std::uint64_t others = 0;
    long pid = 0;
    for (std::uint64_t bytes = 0; in >> pid >> bytes;) {
      // Signal 0 only asks whether the process exists, and EPERM means that it does, under another
      // user. This process's own line is left out, so a new need replaces its earlier one.
      if (pid != getpid() &&
          (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) {
        kept += std::to_string(pid) + " " + std::to_string(bytes) + "\n";
        others += bytes;
      }
    }
    const std::uint64_t have = room();
    // With 4096 MiB of room and 3000 held by others, a need of 1000 goes ahead and one of 1200
    // waits. A need of 0 never waits, and so gives up an earlier hold.
    const bool go = need == 0 || have >= others + need;
    if (go) {
      kept += std::to_string(getpid()) + " " + std::to_string(need) + "\n";
    }
    // The list is written back even when this process must wait: that drops its earlier hold, so
    // two waiting tests cannot block each other.
    const bool written =
        ftruncate(fd, 0) == 0 && pwrite(fd, kept.data(), kept.size(), 0) ==
                                     static_cast<ssize_t>(kept.size());
    close(fd); // and its lock
    // With no other holder, waiting would free nothing, so the room is returned though it is too
    // small, and the caller compares. The sleep below comes after the lock is released, so that
    // others can change the list.
    if (go || others == 0 || !written) {
      return have;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

std::string too_little(std::uint64_t need) {
  const std::uint64_t have = hold(need);
  if (have >= need) {
    return "";
  }
  return "needs " + std::to_string(need / MiB) + " MiB, and only " +
         std::to_string(have / MiB) +
         " MiB are available here (the memory, or the cgroup's limit)";
}

std::vector<std::uint64_t> swept(std::uint64_t from) {
  std::vector<std::uint64_t> limits;
  for (std::uint64_t at = 2 * MiB; at <= 32 * MiB; at *= 2) {
    // Five sizes with five steps make 25 limits. A negative step wraps when converted, and the
    // addition wraps back: 2 MiB with -8192 gives from + 2088960.
    for (const std::int64_t step : {-8192, -4096, 0, 4096, 8192}) {
      limits.push_back(from + at + static_cast<std::uint64_t>(step));
    }
  }
  return limits;
}

bool private_mounts() {
  // The new namespace must come first, or the propagation change would hit the mounts everyone
  // sees. The chain stops at the first failure, so errno is still that call's when no_views reads
  // it.
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/sys", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount(nullptr, "/proc", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

std::string no_views() {
  if (target.wasm) {
    return no_budget;
  }
  if (const char *why = no_address_limits()) {
    return why;
  }
  // The attempt is made in a child, so this process keeps its own mounts; the errno travels back
  // as the exit status.
  if (const int e = in_a_child([] { return private_mounts() ? 0 : errno; })) {
    return needs_root(
        std::string("cannot make private mounts of /sys and /proc (are they "
                    "mounted? may this user unshare?): ") +
        std::strerror(e));
  }
  return "";
}

bool write_file(const std::string &path, const std::string &content) {
  std::ofstream out(path);
  out << content;
  out.close();
  return !out.fail();
}

int in_a_child(const std::function<int()> &probe) {
  const pid_t pid = fork();
  if (pid == 0) {
    // The child must end here: if it returned, it would go on with the caller's test and undo what
    // the parent's objects hold. Only the low 8 bits of the result reach the parent.
    _exit(probe());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

OpenCopy::OpenCopy() {
  char made[] = "/tmp/subset-sum-mode-copy-XXXXXX";
  if (mkdtemp(made) == nullptr) {
    return;
  }
  dir = made;
  // This is set as soon as the folder exists, so a copy that fails later is still cleaned up,
  // while path stays empty.
  removed.path = dir;
  const std::string to = dir + "/subset-sum-mode";
  std::ifstream in(program, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  // mkdtemp makes a folder that only its owner may enter, hence the first chmod. The flush brings
  // out a failed write before path is set.
  if (chmod(made, 0755) == 0 && in && out << in.rdbuf() && out.flush().good() &&
      chmod(to.c_str(), 0755) == 0) {
    path = to;
  }
}

Removed::~Removed() {
  if (path.empty()) {
    return;
  }
  // Deepest first, on this file system only: a mount left within (which
  // no object undid) is not emptied, and keeps its folder.
  nftw(
      path.c_str(),
      [](const char *at, const struct stat *, int, FTW *) {
        // The result is ignored and 0 returned because any other value would stop the walk,
        // leaving the rest in place.
        remove(at);
        return 0;
      },
      16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

Mounted::~Mounted() {
  if (!path.empty()) {
    umount2(path.c_str(), MNT_DETACH);
  }
}

Folders::~Folders() {
  // The last folder made may lie within the earlier ones, and rmdir refuses a folder that still
  // holds another.
  for (auto k = rbegin(); k != rend(); ++k) {
    rmdir(k->c_str());
  }
}

// Call it only while pid names a child, since waitpid takes -1 as any child. Clearing pid
// afterwards keeps the destructor from killing a process that has since been given the same
// number.
int Child::wait() {
  int status = 0;
  waitpid(pid, &status, 0);
  pid = -1;
  return status;
}

void Child::end() {
  // The check makes a second call harmless, and matters because kill with -1 would signal every
  // process it may.
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
}
