// End-to-end tests: the built program, bytes in on standard input, exact
// bytes, standard error and exit status out.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/personality.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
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
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The program under test, and a command that runs it (such as qemu-aarch64
// or wine64; empty: none): this build's, or those that the environment
// names, so that one build of the suite serves programs built elsewhere.
const char *from_env(const char *name, const char *otherwise) {
  const char *v = std::getenv(name);
  return v != nullptr && *v != '\0' ? v : otherwise;
}
const char *const program = from_env("SUBSET_SUM_MODE_PROGRAM", PROGRAM);
const char *const launcher = from_env("SUBSET_SUM_MODE_LAUNCHER", LAUNCHER);
const bool wine = std::strstr(launcher, "wine") != nullptr;

// What the program under test was built for, from its file's first bytes:
// a Windows executable ("MZ") or a 32-bit ELF one; or from its name,
// WebAssembly (the .js that loads it, which node runs).
struct Target {
  bool windows = false, bits32 = false, wasm = false;
};
const Target target = [] {
  char head[5] = {};
  std::ifstream(program, std::ios::binary).read(head, sizeof head);
  const std::string magic(head, 4);
  const std::string name = program;
  return Target{magic.rfind("MZ", 0) == 0, magic == "\177ELF" && head[4] == 1,
                name.size() > 3 &&
                    name.compare(name.size() - 3, 3, ".js") == 0};
}();

// Expected text as the program's text streams write it: on Windows, a line
// break is CR LF.
std::string text(const std::string &s) {
  std::string t;
  for (const char c : s) {
    t += c == '\n' && target.windows ? "\r\n" : std::string(1, c);
  }
  return t;
}

struct Call {
  explicit Call(std::string in = "") : input(std::move(in)) {}
  std::string input;
  std::vector<std::string> args;
  const char *stdin_path = nullptr;  // read this file instead of input
  int stdin_fd = -1;                 // or this descriptor
  const char *stdout_path = nullptr; // write here instead of a pipe
  bool hold_stdin = false;           // keep the input pipe open to the end
  int deadline = 0;                  // seconds before it is killed; 0: none
  rlim_t address_space = 0;          // RLIMIT_AS, at most the hard; 0: as is
  std::function<bool()> in_child;    // run in the child before the program
  std::string copy;                  // run this copy of the program instead
  int read_pause_ms = 0;             // a slow reader: a pause after each read
  std::function<void()> at_output;   // called when the first output comes
};

struct Result {
  std::string out, err;
  int status = -1; // exit status, or 128 + signal
};

// The test, if any, one of whose calls was ended by its deadline: its later
// calls fail at once, so that a program that waits for input costs a test
// one deadline, not one a call.
std::atomic<const testing::TestInfo *> waited{nullptr};

// Runs the program as a child process and collects what it writes.
Result run(const Call &c) {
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
    signal(SIGPIPE, SIG_DFL);
    const int i = c.stdin_fd >= 0 ? c.stdin_fd
                  : c.stdin_path  ? open(c.stdin_path, O_RDONLY)
                                  : in[0];
    const int o = c.stdout_path ? open(c.stdout_path, O_WRONLY) : out[1];
    if (i < 0 || o < 0 || dup2(i, 0) < 0 || dup2(o, 1) < 0 ||
        dup2(err[1], 2) < 0) {
      _exit(125);
    }
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
      close(fd);
    }
    if (c.address_space != 0) {
      rlimit r{};
      getrlimit(RLIMIT_AS, &r);
      r.rlim_cur = std::min(c.address_space, r.rlim_max);
      setrlimit(RLIMIT_AS, &r);
    }
    if (c.in_child && !c.in_child()) {
      _exit(124);
    }
    std::vector<char *> argv;
    if (wine) {
      setenv("WINEDEBUG", "-all", 0); // no diagnostics of its own on stderr
      // Now and then, Wine fails to start (status 1, and "failed to map the
      // shared user data" where its diagnostics are on) when the kernel's
      // address-space randomization has put a mapping where Wine needs one;
      // without randomization it starts every time.
      personality(ADDR_NO_RANDOMIZE);
    }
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
  close(in[0]);
  close(out[1]);
  close(err[1]);
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  Result r;
  std::size_t sent = 0;
  int wfd = in[1];
  int open_outputs = 2;
  // A program that hangs is ended by the deadline, if any, or else by the
  // test's time-out in CTest.
  // Emulated and instrumented programs start slower.
  const int deadline = *launcher != '\0' ? 60 : DEADLINE;
  const int limit = c.deadline ? c.deadline : c.hold_stdin ? deadline : 0;
  const auto start = std::chrono::steady_clock::now();
  while (open_outputs > 0) {
    if (wfd >= 0 && sent == c.input.size() && !c.hold_stdin) {
      close(wfd); // end of input
      wfd = -1;
    }
    pollfd p[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {wfd, POLLOUT, 0}};
    const nfds_t count = wfd >= 0 && sent < c.input.size() ? 3 : 2;
    int wait = -1;
    if (limit != 0) {
      const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - start);
      wait = static_cast<int>(std::max<std::int64_t>(
          0, std::int64_t{limit} * 1000 - spent.count()));
    }
    const int ready = poll(p, count, wait);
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
      if (p[k].fd < 0 || !(p[k].revents & (POLLIN | POLLHUP | POLLERR))) {
        continue;
      }
      char buf[65536];
      const ssize_t got = read(p[k].fd, buf, sizeof buf);
      if (got > 0) {
        if (k == 0 && r.out.empty() && c.at_output) {
          c.at_output();
        }
        (k == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(got));
        if (k == 0 && c.read_pause_ms > 0) {
          usleep(static_cast<useconds_t>(c.read_pause_ms) * 1000);
        }
      } else {
        close(p[k].fd);
        (k == 0 ? out[0] : err[0]) = -1;
        --open_outputs;
      }
    }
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
  for (int fd : {wfd, out[0], err[0]}) {
    if (fd >= 0) {
      close(fd);
    }
  }
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

Result run(const std::string &input) { return run(Call{input}); }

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

// Why address-space limits cannot be tested on this program, if they can't.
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

// Why the tests of the memory budget cannot apply to a WebAssembly program:
// it reads no budget (at a cgroup's limit, the kernel ends node).
const char *const no_budget =
    "a WebAssembly program reads no memory or cgroup limits: its memory ends "
    "at its build's maximum";

// Checks a refusal: the given status, nothing on standard output, and the
// one line of standard error.
void expect_refused(const Result &r, const std::string &line, int status = 1) {
  EXPECT_EQ(r.status, status);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, text("subset-sum-mode: " + line + "\n"));
}

using Tally = std::map<std::int64_t, std::int64_t>; // sum -> subsets

// Writes the report for a tally, as the program must.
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

// Writes a tally as --tally must: a line "sum count" for each sum, in
// ascending order.
std::string lines(const Tally &tally) {
  std::string s;
  for (const auto &e : tally) {
    s += std::to_string(e.first) + " " + std::to_string(e.second) + "\n";
  }
  return s;
}

// Whether out is the expected text; where not, the first line in which they
// differ. (GoogleTest's own diff of two texts of 65536 lines would take tens
// of gigabytes.)
testing::AssertionResult same_text(const std::string &out,
                                   const std::string &expected) {
  if (out == expected) {
    return testing::AssertionSuccess();
  }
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

// The tally that --tally's lines give, read back.
Tally read_tally(const std::string &out) {
  Tally t;
  std::istringstream in(out);
  std::int64_t sum = 0, count = 0;
  while (in >> sum >> count) {
    t[sum] += count;
  }
  return t;
}

// Counts subset sums by dynamic programming: a value a turns the tally T
// into T plus T shifted by a.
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

struct Case {
  const char *name;
  std::string input;
  std::string out; // the report; empty when refused
  std::string err; // the message after "subset-sum-mode: ", or the warning
                   // of a report; empty for none
};

const std::string max = "9223372036854775807";
const std::string min = "-9223372036854775808";
const std::string count_hint = "; the first number is the count of values";

const std::vector<Case> cases = {
    // Reports.
    {"zero values", "0", "1\n0 ", ""},
    {"one value", "1 5", "1\n0 5 ", ""},
    {"equal values are two subsets", "2 1 1", "2\n1 ", ""},
    {"three values", "3 1 2 3", "2\n3 ", ""},
    {"zeros", "3 0 0 0", "8\n0 ", ""},
    {"opposites", "2 -1 1", "2\n0 ", ""},
    {"negative sums first", "1 -3", "1\n-3 0 ", ""},
    {"all sums tie", "2 1 2", "1\n0 1 2 3 ", ""},
    {"later garbage unread", "1 4 x\xff -", "1\n0 4 ", ""},
    {"signs and leading zeros", "+3 0005 -0 +1", "2\n0 1 5 6 ", ""},
    {"every white space", " \t\n\v\f\r2\r\n1\f\v\t-1\n", "2\n0 ", ""},
    {"large sums exact", "2 2147483648 2147483648", "2\n2147483648 ", ""},
    {"64-bit limits", "2 " + max + " " + min,
     "1\n" + min + " -1 0 " + max + " ", ""},
    {"positive limit", "2 " + max + " -5",
     "1\n-5 0 9223372036854775802 " + max + " ", ""},
    {"negative limit", "3 -9223372036854775807 -1 0",
     "2\n" + min + " -9223372036854775807 -1 0 ", ""},

    // Numbers after the last value: a forgotten count, most likely.
    {"a number after the values", "1 4 99", "1\n0 4 ",
     "warning: 1 more number after the 1 value was not read; the first "
     "number is the count of values"},
    {"forgotten count",
     "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n"
     "17\n18\n19\n20\n",
     "1\n0 2 ",
     "warning: 18 more numbers after the 1 value were not read; the first "
     "number is the count of values"},
    {"numbers after count 0", "0 1 2", "1\n0 ",
     "warning: 2 more numbers after the count 0 were not read; the first "
     "number is the count of values"},
    {"only numbers are counted", "3 1 2 3\n4 x +5 1.5 -" + max + "0 -", "2\n3 ",
     "warning: 3 more numbers after the 3 values were not read; the first "
     "number is the count of values"},

    // Refusals.
    {"empty input", "", "", "no count in the input"},
    {"white space only", " \n\t ", "", "no count in the input"},
    {"count not a number", "x", "", "count is not a decimal integer: \"x\""},
    {"count with suffix", "3x 1 2 3", "",
     "count is not a decimal integer: \"3x\""},
    {"byte-order mark",
     "\xef\xbb\xbf"
     "3 1 2 3",
     "",
     "count is not a decimal integer: \"\\xef\\xbb\\xbf3\" (U+FEFF BYTE ORDER "
     "MARK at the start)"},
    {"lone minus", "-", "", "count is not a decimal integer: \"-\""},
    {"sign after digits", "1-", "", "count is not a decimal integer: \"1-\""},
    {"two signs", "+-1", "", "count is not a decimal integer: \"+-1\""},
    {"count 30", "30", "", "count is outside 0 to 29: \"30\"" + count_hint},
    {"count -1", "-1 5", "", "count is outside 0 to 29: \"-1\"" + count_hint},
    {"values without a count", "100 200 300", "",
     "count is outside 0 to 29: \"100\"" + count_hint},
    {"count beyond 64 bits", "99999999999999999999", "",
     "count is outside 0 to 29: \"99999999999999999999\"" + count_hint},
    {"count at 64-bit limit", max, "",
     "count is outside 0 to 29: \"" + max + "\"" + count_hint},
    {"value not a number", "3 1 x 5", "",
     "value 2 of 3 is not a decimal integer: \"x\""},
    {"last value with suffix", "1 4x", "",
     "value 1 of 1 is not a decimal integer: \"4x\""},
    {"exponent", "1 1e3", "", "value 1 of 1 is not a decimal integer: \"1e3\""},
    {"hexadecimal", "1 0x10", "",
     "value 1 of 1 is not a decimal integer: \"0x10\""},
    {"fraction", "1 1.5", "", "value 1 of 1 is not a decimal integer: \"1.5\""},
    // Characters that look like white space, a sign or a digit are named.
    {"no-break space",
     "3 1 2\xc2\xa0"
     "3",
     "",
     "value 2 of 3 is not a decimal integer: \"2\\xc2\\xa03\" (U+00A0 "
     "NO-BREAK SPACE after \"2\")"},
    {"narrow no-break space",
     "1 1\xe2\x80\xaf"
     "000",
     "",
     "value 1 of 1 is not a decimal integer: \"1\\xe2\\x80\\xaf000\" "
     "(U+202F NARROW NO-BREAK SPACE after \"1\")"},
    {"thin space",
     "1 1\xe2\x80\x89"
     "000",
     "",
     "value 1 of 1 is not a decimal integer: \"1\\xe2\\x80\\x89000\" "
     "(U+2009 THIN SPACE after \"1\")"},
    {"minus sign",
     "2 \xe2\x88\x92"
     "5 5",
     "",
     "value 1 of 2 is not a decimal integer: \"\\xe2\\x88\\x925\" (U+2212 "
     "MINUS SIGN at the start)"},
    {"en dash",
     "1 \xe2\x80\x93"
     "5",
     "",
     "value 1 of 1 is not a decimal integer: \"\\xe2\\x80\\x935\" (U+2013 "
     "EN DASH at the start)"},
    {"full-width digits", "\xef\xbc\x92 1 2", "",
     "count is not a decimal integer: \"\\xef\\xbc\\x92\" (U+FF12 "
     "FULLWIDTH DIGIT TWO at the start)"},
    {"full-width digit after digits", "1 1\xef\xbc\x99", "",
     "value 1 of 1 is not a decimal integer: \"1\\xef\\xbc\\x99\" (U+FF19 "
     "FULLWIDTH DIGIT NINE after \"1\")"},
    {"first look-alike named",
     "1 \xc3\xa9"
     "2\xc2\xa0\xe2\x88\x92",
     "",
     "value 1 of 1 is not a decimal integer: "
     "\"\\xc3\\xa92\\xc2\\xa0\\xe2\\x88\\x92\" (U+00A0 NO-BREAK SPACE "
     "after \"\\xc3\\xa92\")"},
    {"look-alike within 41 bytes", "1 " + repeat("9", 39) + "\xc2\xa0", "",
     "value 1 of 1 is not a decimal integer: \"" + repeat("9", 39) +
         "\\xc2\"... (U+00A0 NO-BREAK SPACE after \"" + repeat("9", 39) +
         "\")"},
    {"look-alike beyond 41 bytes", "1 " + repeat("9", 40) + "\xc2\xa0", "",
     "value 1 of 1 is not a decimal integer: \"" + repeat("9", 40) + "\"..."},
    {"half a look-alike", "1 5\xc2", "",
     "value 1 of 1 is not a decimal integer: \"5\\xc2\""},
    {"non-ASCII digit", "1 \xd9\xa3", "",
     "value 1 of 1 is not a decimal integer: \"\\xd9\\xa3\""},
    {"control bytes escaped", "1 \x1b[2J\x01\x7f", "",
     "value 1 of 1 is not a decimal integer: \"\\x1b[2J\\x01\\x7f\""},
    {"quotes escaped", "1 \"\\", "",
     "value 1 of 1 is not a decimal integer: \"\\\"\\\\\""},
    {"NUL byte", std::string("1 7\0", 4), "",
     "value 1 of 1 is not a decimal integer: \"7\\x00\""},
    {"long token shortened", "1 " + repeat("9", 100) + "x", "",
     "value 1 of 1 is not a decimal integer: \"" + repeat("9", 40) + "\"..."},
    {"token of 40 bytes whole", "1 " + repeat("9", 39) + "x", "",
     "value 1 of 1 is not a decimal integer: \"" + repeat("9", 39) + "x\""},
    {"token of 41 bytes cut", "1 " + repeat("9", 40) + "x", "",
     "value 1 of 1 is not a decimal integer: \"" + repeat("9", 40) + "\"..."},
    {"value above 64 bits", "2 1 9223372036854775808", "",
     "value 2 of 2 is outside the signed 64-bit range: "
     "\"9223372036854775808\""},
    {"value below 64 bits", "1 -9223372036854775809", "",
     "value 1 of 1 is outside the signed 64-bit range: "
     "\"-9223372036854775809\""},
    {"input ends", "3 1 2", "", "input ends after 2 of 3 values"},
    {"no values", "2\n", "", "input ends after 0 of 2 values"},
    {"positive sums overflow", "3 " + max + " -1 1", "",
     "value 3 of 3 takes the sum of the positive values above " + max},
    {"negative sums overflow", "2 -1 " + min, "",
     "value 2 of 2 takes the sum of the negative values below " + min},
};

TEST(Program, CaseTable) {
  // With SUBSET_SUM_MODE_CASES set, also saves each input there, as seeds
  // for a fuzzer.
  const char *dir = std::getenv("SUBSET_SUM_MODE_CASES");
  int k = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (dir != nullptr) {
      std::ofstream(std::string(dir) + "/case" + std::to_string(k++),
                    std::ios::binary)
          << c.input;
    }
    const Result r = run(c.input);
    Call whole{c.input};
    whole.args = {"--tally"};
    const Result t = run(whole);
    if (!c.out.empty()) {
      const std::string warning =
          c.err.empty() ? "" : text("subset-sum-mode: " + c.err + "\n");
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, text(c.out));
      EXPECT_EQ(r.err, warning);
      // The tally, in its own format, has the report at its top.
      const Tally read = read_tally(t.out);
      EXPECT_EQ(t.status, 0);
      EXPECT_EQ(t.out, text(lines(read)));
      EXPECT_EQ(report(read), c.out);
      EXPECT_EQ(t.err, warning);
    } else {
      expect_refused(r, c.err);
      expect_refused(t, c.err);
    }
  }
}

TEST(Program, FullTable) {
  // 2^29 subsets of 1..29 over the sums 0..435; the middle two tie.
  std::vector<std::int64_t> v;
  for (int a = 1; a <= 29; ++a) {
    v.push_back(a);
  }
  const Result r = run(input_of(v));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, text("4559828\n217 218 "));
}

// 300 random lists of up to 16 values, of four kinds, the same each time.
std::vector<std::vector<std::int64_t>> random_lists() {
  std::mt19937_64 rng(20261220);
  const std::int64_t big = std::int64_t{1} << 58;
  std::vector<std::vector<std::int64_t>> lists;
  for (int trial = 0; trial < 300; ++trial) {
    const auto size = static_cast<int>(rng() % 17);
    std::vector<std::int64_t> pool; // values drawn for repeats
    std::vector<std::int64_t> v;
    const auto kind = rng() % 4;
    for (int i = 0; i < size; ++i) {
      const auto r = static_cast<std::int64_t>(rng() >> 1);
      switch (kind) {
      case 0: // small, many ties
        v.push_back(r % 7 - 3);
        break;
      case 1: // medium
        v.push_back(r % 2001 - 1000);
        break;
      case 2: // large, sums stay far from the limits
        v.push_back(r % big - big / 2);
        break;
      default: // a few values repeated
        if (pool.size() < 3) {
          pool.push_back(r % 200 - 100);
        }
        v.push_back(pool[static_cast<std::size_t>(rng() % pool.size())]);
      }
    }
    lists.push_back(v);
  }
  return lists;
}

TEST(Program, MatchesOracleOnRandomLists) {
  for (const auto &v : random_lists()) {
    SCOPED_TRACE(input_of(v));
    const Result r = run(input_of(v));
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.out, text(report(oracle(v))));
    ASSERT_EQ(r.err, "");
  }
}

// Apart from the report's test, so that the two run side by side.
TEST(Tally, MatchesOracleOnRandomLists) {
  for (const auto &v : random_lists()) {
    SCOPED_TRACE(input_of(v));
    Call c{input_of(v)};
    c.args = {"--tally"};
    const Result r = run(c);
    ASSERT_EQ(r.status, 0);
    ASSERT_TRUE(same_text(r.out, text(lines(oracle(v)))));
    ASSERT_EQ(r.err, "");
  }
}

TEST(Program, Properties) {
  std::mt19937_64 rng(7);
  for (int trial = 0; trial < 40; ++trial) {
    std::vector<std::int64_t> v(rng() % 14);
    for (auto &a : v) {
      a = static_cast<std::int64_t>(rng() % 41) - 20;
    }
    SCOPED_TRACE(input_of(v));
    const Result base = run(input_of(v));
    ASSERT_EQ(base.status, 0);
    const std::string eol = text("\n");
    const auto cut = base.out.find(eol);
    const std::string best = base.out.substr(0, cut);

    // Order of values changes nothing.
    auto shuffled = v;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    EXPECT_EQ(run(input_of(shuffled)).out, base.out);

    // Negating the values negates the sums and reverses their order.
    auto negated = v;
    for (auto &a : negated) {
      a = -a;
    }
    std::vector<std::string> sums;
    std::string s;
    for (const char ch : base.out.substr(cut + eol.size())) {
      if (ch == ' ') {
        sums.push_back(s == "0" ? s : s[0] == '-' ? s.substr(1) : "-" + s);
        s.clear();
      } else {
        s += ch;
      }
    }
    std::reverse(sums.begin(), sums.end());
    std::string mirrored = best + eol;
    for (const auto &x : sums) {
      mirrored += x + " ";
    }
    EXPECT_EQ(run(input_of(negated)).out, mirrored);

    // An added zero doubles every count and keeps the sums.
    auto more = v;
    more.insert(
        more.begin() + static_cast<std::ptrdiff_t>(rng() % (v.size() + 1)), 0);
    EXPECT_EQ(run(input_of(more)).out,
              std::to_string(2 * std::stoll(best)) + base.out.substr(cut));
  }
}

TEST(Program, WindowsTextMode) {
  // Windows text streams read CR LF as a line feed and end the input at a
  // Ctrl-Z byte; elsewhere Ctrl-Z is a byte like any other.
  Result r = run("2\r\n1\r\n1\r\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, text("2\n1 "));
  r = run("2 1\x1a 2");
  if (target.windows) {
    expect_refused(r, "input ends after 1 of 2 values");
  } else {
    expect_refused(r, "value 1 of 2 is not a decimal integer: \"1\\x1a\"");
  }
}

std::string too_little(std::uint64_t need); // below

TEST(Program, ReadsHugeTokensInBoundedMemory) {
  // 100 MB in one token or before the count; under an address-space limit a
  // program that kept whole tokens would run out of memory. Where no such
  // limit can be set, only the answers are checked.
  const rlim_t limit = no_address_limits() ? 0 : rlim_t{64} << 20;
  if (const std::string why = too_little(std::uint64_t{448} << 20);
      !why.empty()) {
    GTEST_SKIP() << why; // its inputs, held here, and the run
  }
  const std::string digits(100u << 20, '7');
  Call c{"1 " + digits};
  c.address_space = limit;
  expect_refused(run(c), "value 1 of 1 is outside the signed 64-bit range: \"" +
                             std::string(40, '7') + "\"...");
  c.input = "1 " + std::string(100u << 20, '0') + "42";
  Result r = run(c);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, text("1\n0 42 "));
  c.input = std::string(100u << 20, ' ') + "3 1 2 3";
  r = run(c);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, text("2\n3 "));
}

// The input of the first k powers of two: 2^k distinct sums, a tally of
// about 64 bytes each.
std::string powers_of_two(int k) {
  std::vector<std::int64_t> v;
  for (int i = 0; i < k; ++i) {
    v.push_back(std::int64_t{1} << i);
  }
  return input_of(v);
}

TEST(Tally, Cases) {
  // Every sum with its count, a line each, in ascending order.
  std::vector<std::int64_t> to_25;
  for (int a = 1; a <= 25; ++a) {
    to_25.push_back(a);
  }
  std::string each_once;
  for (int sum = 0; sum < 1 << 16; ++sum) {
    each_once += std::to_string(sum) + " 1\n";
  }
  const struct {
    const char *name;
    std::string input, tally;
  } table[] = {
      {"zero values", "0", "0 1\n"},
      {"one value", "1 5", "0 1\n5 1\n"},
      {"equal values are two subsets", "2 1 1", "0 1\n1 2\n2 1\n"},
      {"three values", "3 1 2 3", "0 1\n1 1\n2 1\n3 2\n4 1\n5 1\n6 1\n"},
      {"zeros", "3 0 0 0", "0 8\n"},
      {"opposites", "2 -1 1", "-1 1\n0 2\n1 1\n"},
      {"sums past 32 bits", "2 2147483648 2147483648",
       "0 1\n2147483648 2\n4294967296 1\n"},
      {"64-bit limits", "2 " + max + " " + min,
       min + " 1\n-1 1\n0 1\n" + max + " 1\n"},
      {"negative limit", "3 -9223372036854775807 -1 0",
       min + " 2\n-9223372036854775807 2\n-1 2\n0 2\n"},
      {"1 to 25", input_of(to_25), lines(oracle(to_25))},
      {"2^16 sums, far beyond the output's buffer", powers_of_two(16),
       each_once},
  };
  for (const auto &t : table) {
    SCOPED_TRACE(t.name);
    Call c{t.input};
    c.args = {"--tally"};
    const Result r = run(c);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(same_text(r.out, text(t.tally)));
    EXPECT_EQ(r.err, "");
  }
}

// Checks a run that ran out of memory, the budget it names, if any, and
// the input's bound on the distinct sums, with their bytes.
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

const std::uint64_t MiB = 1 << 20;

// A budget, or the room shared with other runs that ran out, as an
// out-of-memory message names them.
const std::string budget_or_shared =
    " \\(([0-9.]+ [MG]iB available|the room shared with other processes ran "
    "out, [0-9.]+ [KMG]iB left)\\)";

// The distinct sums and the budget in bytes that an out-of-memory message
// names; zeros where it names none.
std::pair<std::uint64_t, std::uint64_t> sums_and_budget(const Result &r) {
  std::smatch m;
  if (!std::regex_search(r.err, m,
                         std::regex("after ([0-9]+) distinct sums \\(([0-9.]+) "
                                    "(MiB|GiB) available\\)"))) {
    return {0, 0};
  }
  return {std::stoull(m[1]),
          static_cast<std::uint64_t>(
              std::stod(m[2]) *
              static_cast<double>(m[3] == "GiB" ? MiB << 10 : MiB))};
}

// Whether the program is built for Linux, whose budget keeps a margin.
const bool on_linux = !target.windows && !target.wasm;

// The input's bound on the distinct sums that an out-of-memory message
// names, and the bytes of a tally entry that its figure gives (32, 48 or 64);
// zeros where it names none.
std::pair<std::uint64_t, std::uint64_t> bound_and_entry(const Result &r) {
  std::smatch m;
  if (!std::regex_search(r.err, m,
                         std::regex("up to ([0-9]+) distinct sums, about "
                                    "([0-9.]+) ([KMG])iB"))) {
    return {0, 0};
  }
  const double unit = m[3] == "K" ? 1 << 10 : m[3] == "M" ? 1 << 20 : 1 << 30;
  const std::uint64_t bound = std::stoull(m[1]);
  // The figure is what a run needs for them: their bytes and 1 MiB, with a
  // margin of a 128th of all, and 2 MiB for what the run holds besides.
  const double tally =
      on_linux ? (std::stod(m[2]) * unit - 2 * MiB) * 127 / 128 - MiB
               : std::stod(m[2]) * unit;
  const double entry = tally / static_cast<double>(bound);
  return {bound, static_cast<std::uint64_t>(entry / 16 + 0.5) * 16};
}

// Checks the bytes that an out-of-memory message gives for the input's
// bound, as this build's entry makes them: 32 bytes on a 32-bit machine,
// else 48 from the pool or 64 from the standard allocator.
void expect_about(const Result &r, const std::string &at32,
                  const std::string &at48, const std::string &at64) {
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.err, m, std::regex(", about (.*)\n$")))
      << r.err;
  if (target.bits32) {
    EXPECT_EQ(m[1], at32);
  } else {
    EXPECT_TRUE(m[1] == at48 || m[1] == at64)
        << m[1] << ", not " << at48 << " (or " << at64 << ")";
  }
}

// The line of /proc/self/cgroup for the v1 memory controller ("memory") or
// for v2 (""): the path of this process's group; empty where there is none.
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

std::uint64_t number_in(const std::string &path, const std::string &key = "") {
  std::ifstream in(path);
  std::string word;
  while (!key.empty() && in >> word && word != key) {
  }
  std::uint64_t v = 0;
  return (in >> v) ? v : ~std::uint64_t{0}; // "max" or none: no limit
}

// The memory this process's children may use: the least of MemAvailable and
// what the limit of its memory cgroup, and of each above, leaves, its file
// cache counted as free (the kernel reclaims it first), as the program
// counts it.
std::uint64_t room() {
  std::uint64_t least = number_in("/proc/meminfo", "MemAvailable:") * 1024;
  const std::pair<std::string, std::string> layouts[] = {
      {"/sys/fs/cgroup/memory", own_group("memory")},
      {"/sys/fs/cgroup", own_group("")}};
  for (const auto &[root, own] : layouts) {
    for (std::string path = own; !path.empty() && path != "/";
         path.erase(path.rfind('/'))) {
      const std::string dir = root + path + "/";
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
          least = std::min(least, cap - std::min(cap, used));
        }
      }
    }
  }
  return least;
}

// Says that a part of a test is skipped, and why, as tests/skip-reasons
// reads it.
void skip_part(const std::string &part, const std::string &why) {
  std::cout << "[ SKIPPED  ] " << part << ": " << why << "\n";
}

// What a test says where it cannot do what only root may: plainly that it
// needs root, for an ordinary user.
std::string needs_root(const std::string &why) {
  return geteuid() == 0 ? why : "needs root: " + why;
}

// Tests that need much memory share the room through a file that lists,
// under a lock, what each test process (of any build) in their cgroup
// holds: a line "pid bytes". A test takes its need once the room, less what the
// others hold, leaves it, and waits, holding nothing, while they hold it: so
// none takes another's room, and on a small machine they run one at a time.
// Holds of processes that ended are dropped. Returns the room; where that alone
// is less than the need, nothing is held.
std::uint64_t hold(std::uint64_t need) {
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
      if (pid != getpid() &&
          (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) {
        kept += std::to_string(pid) + " " + std::to_string(bytes) + "\n";
        others += bytes;
      }
    }
    const std::uint64_t have = room();
    const bool go = need == 0 || have >= others + need;
    if (go) {
      kept += std::to_string(getpid()) + " " + std::to_string(need) + "\n";
    }
    const bool written =
        ftruncate(fd, 0) == 0 && pwrite(fd, kept.data(), kept.size(), 0) ==
                                     static_cast<ssize_t>(kept.size());
    close(fd); // and its lock
    if (go || others == 0 || !written) {
      return have;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// Why this machine has less memory than a test needs, if it has; where it
// has, that is held for the test (above) until the next call.
std::string too_little(std::uint64_t need) {
  const std::uint64_t have = hold(need);
  if (have >= need) {
    return "";
  }
  return "needs " + std::to_string(need / MiB) + " MiB, and only " +
         std::to_string(have / MiB) +
         " MiB are available here (the memory, or the cgroup's limit)";
}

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

// Limits at fine steps (a page, and a few) around each doubling of the
// tally's memory, from 2 to 32 MiB above from: where an allocator's own
// records of its chunks would grow, once the chunks fill the room.
std::vector<std::uint64_t> swept(std::uint64_t from) {
  std::vector<std::uint64_t> limits;
  for (std::uint64_t at = 2 * MiB; at <= 32 * MiB; at *= 2) {
    for (const std::int64_t step : {-8192, -4096, 0, 4096, 8192}) {
      limits.push_back(from + at + static_cast<std::uint64_t>(step));
    }
  }
  return limits;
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

TEST(Program, AddressLimitsTooSmallToStart) {
  if (const char *why = no_address_limits()) {
    GTEST_SKIP() << why;
  }
  // From where the system cannot even start the program up to where the
  // run finishes, in steps of 16 KiB: the message or the report, never an
  // abort. Below the program's start, the dynamic loader fails (127) or a
  // static C library crashes in its own start, writing nothing (SIGSEGV).
  // A coverage build's counts, written after the message, may find no room
  // and crash there (COUNTED).
  for (std::uint64_t kib = 1024; kib <= 12 * 1024; kib += 16) {
    SCOPED_TRACE("ulimit -v " + std::to_string(kib));
    Call c{"3 1 2 3"};
    c.address_space = kib * 1024;
    const Result r = run(c);
    const bool crashed = r.status == 128 + SIGSEGV && r.out.empty();
    if (r.status == 0) {
      EXPECT_EQ(r.out, "2\n3 ");
    } else if (r.status != 127 && !(crashed && r.err.empty())) {
      EXPECT_EQ(r.status, COUNTED != 0 && crashed ? 128 + SIGSEGV : 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err.rfind("subset-sum-mode: out of memory ", 0), 0) << r.err;
    }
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

// Makes this process's mounts its own, so that what it mounts next is
// seen by it and its children only. Only /sys and /proc are mounted on, so
// only they are made private: in a chroot, / is no mount point.
bool private_mounts() {
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/sys", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount(nullptr, "/proc", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Writes a file; false where it could not be opened or a write was refused,
// which a cgroup file tells only when the stream is flushed.
bool write_file(const std::string &path, const std::string &content) {
  std::ofstream out(path);
  out << content;
  out.close();
  return !out.fail();
}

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

// Runs probe in a child process, so that what it changes (mounts, user)
// stays there; returns its exit status, or -1 where it did not exit.
int in_a_child(const std::function<int()> &probe) {
  const pid_t pid = fork();
  if (pid == 0) {
    _exit(probe());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Why the program cannot be shown made-up memory and cgroup files here, if
// it can't: that needs address-space limits and a private mount namespace.
std::string no_views() {
  if (target.wasm) {
    return no_budget;
  }
  if (const char *why = no_address_limits()) {
    return why;
  }
  if (const int e = in_a_child([] { return private_mounts() ? 0 : errno; })) {
    return needs_root(
        std::string("cannot make private mounts of /sys and /proc (are they "
                    "mounted? may this user unshare?): ") +
        std::strerror(e));
  }
  return "";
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
      v.budget.empty() && r.status == 1 && bound * entry > budget) {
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

// A copy of the program in a folder of its own under /tmp, which any user
// may reach and run, wherever the program itself lies (a clone under /root
// is closed to others); removed with it. Empty where it cannot be made.
struct OpenCopy {
  std::string dir, path;
  OpenCopy() {
    char made[] = "/tmp/subset-sum-mode-copy-XXXXXX";
    if (mkdtemp(made) == nullptr) {
      return;
    }
    dir = made;
    const std::string to = dir + "/subset-sum-mode";
    std::ifstream in(program, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    if (chmod(made, 0755) == 0 && in && out << in.rdbuf() &&
        out.flush().good() && chmod(to.c_str(), 0755) == 0) {
      path = to;
    }
  }
  ~OpenCopy() {
    unlink((dir + "/subset-sum-mode").c_str());
    rmdir(dir.c_str());
  }
  OpenCopy(const OpenCopy &) = delete;
  OpenCopy &operator=(const OpenCopy &) = delete;
};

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

TEST(Program, WebAssemblyFileMissingOrBroken) {
  if (!target.wasm) {
    GTEST_SKIP() << "only a WebAssembly program loads a file of its own";
  }
  // A copy of the .js with no .wasm beside it, then with a web page in its
  // place: one line that names the file, and status 1.
  const OpenCopy copy;
  ASSERT_FALSE(copy.path.empty()) << "cannot copy " << program;
  const std::string wasm = copy.dir + "/subset-sum-mode.wasm";
  Call c{"3 1 2 3"};
  c.copy = copy.path;
  expect_refused(run(c), "cannot read " + wasm + ": No such file or directory");
  ASSERT_TRUE(write_file(wasm, "<!DOCTYPE html>\n"));
  const Result r = run(c);
  unlink(wasm.c_str());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(
      std::regex_match(r.err, std::regex("subset-sum-mode: cannot load " +
                                         wasm + ": [^\n]*magic word[^\n]*\n")))
      << r.err;
}

TEST(Program, ReportsWriteAndReadFailures) {
  if (target.windows) {
    GTEST_SKIP()
        << "Windows has no /dev/full, directory input or non-blocking pipes";
  }
  Call c{"3 1 2 3"};
  c.stdout_path = "/dev/full";
  expect_refused(run(c),
                 "cannot write standard output: No space left on device");
  c.input = powers_of_two(16); // a report far beyond the output's buffer
  expect_refused(run(c),
                 "cannot write standard output: No space left on device");
  c.args = {"--tally"};
  expect_refused(run(c),
                 "cannot write standard output: No space left on device");
  c.input = "3 1 2 3";
  expect_refused(run(c),
                 "cannot write standard output: No space left on device");
  c.args = {"--help"};
  expect_refused(run(c),
                 "cannot write standard output: No space left on device");

  Call dir{};
  dir.stdin_path = "/";
  expect_refused(run(dir), "cannot read standard input: Is a directory");
  dir.args = {"--tally"};
  expect_refused(run(dir), "cannot read standard input: Is a directory");

  // A non-blocking input that runs dry fails to read, after the count.
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(write(p[1], "2 1 ", 4), 4);
  ASSERT_EQ(fcntl(p[0], F_SETFL, O_NONBLOCK), 0);
  Call dry{};
  dry.stdin_fd = p[0];
  expect_refused(
      run(dry), "cannot read standard input: Resource temporarily unavailable");
  close(p[0]);
  close(p[1]);
}

TEST(Program, ClosedPipe) {
  // A reader that goes away ends a long report or tally by SIGPIPE, as for
  // any filter; where SIGPIPE is ignored, the write fails instead. Node
  // ignores SIGPIPE whatever it was given, so the WebAssembly program cannot
  // tell the two apart: it ends by SIGPIPE either way. Windows has no
  // SIGPIPE: the write fails (under Wine, as an invalid argument).
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{}, {"--tally"}}) {
    for (const bool ignored : {false, true}) {
      SCOPED_TRACE(std::string(args.empty() ? "report" : "tally") +
                   (ignored ? ", SIGPIPE ignored" : ""));
      int p[2];
      ASSERT_EQ(pipe(p), 0);
      close(p[0]);
      const std::string path = "/dev/fd/" + std::to_string(p[1]);
      Call c{powers_of_two(16)};
      c.args = args;
      c.stdout_path = path.c_str();
      c.in_child = [ignored] {
        return !ignored || signal(SIGPIPE, SIG_IGN) != SIG_ERR;
      };
      const Result r = run(c);
      close(p[1]);
      if (target.windows) {
        expect_refused(r, "cannot write standard output: Invalid argument");
      } else if (ignored && !target.wasm) {
        expect_refused(r, "cannot write standard output: Broken pipe");
      } else {
        EXPECT_EQ(r.status, 128 + SIGPIPE);
        EXPECT_EQ(r.err, "");
      }
    }
  }
}

TEST(Program, ClosedStandardStreams) {
  // A standard stream that the caller closed fails at its first use. Node
  // opens /dev/null in place of a closed one before the program starts, as
  // Python's subprocess.DEVNULL would: under node, a closed output takes the
  // report, and a closed input is empty. Under Wine reading a closed input
  // fails as an invalid argument.
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{}, {"--tally"}}) {
    SCOPED_TRACE(args.empty() ? "report" : "tally");
    Call out{"3 1 2 3"};
    out.args = args;
    out.in_child = [] { return close(1) == 0; };
    const Result r = run(out);
    if (target.wasm) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
    } else {
      expect_refused(r, "cannot write standard output: Bad file descriptor");
    }
  }
  Call in{};
  in.in_child = [] { return close(0) == 0; };
  expect_refused(run(in), target.wasm ? "no count in the input"
                          : target.windows
                              ? "cannot read standard input: Invalid argument"
                              : "cannot read standard input: Bad file "
                                "descriptor");
}

// The system calls that hand memory back to the system (munmap, brk,
// madvise, mremap) that a run of the program makes after its last write to
// standard output or error, and the one that ends it, as ptrace sees them;
// standard input from a file, standard output to out; and its lseek calls
// on standard output. Status 124: it could not be traced.
struct Ending {
  std::vector<long> calls;
  int seeks = 0;
  int status = -1;
  std::string err;
};
Ending traced(const std::string &input, const std::vector<std::string> &args,
              const char *out, rlim_t address_space = 0) {
  char in_path[] = "/tmp/subset-sum-mode-input-XXXXXX";
  char err_path[] = "/tmp/subset-sum-mode-error-XXXXXX";
  const int in = mkstemp(in_path), err = mkstemp(err_path);
  Ending e;
  if (in < 0 || err < 0 || !write_file(in_path, input)) {
    ADD_FAILURE() << "cannot make files in /tmp: " << std::strerror(errno);
    return e;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    const int o = open(out, O_WRONLY);
    if (o < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(err, 2) < 0) {
      _exit(125);
    }
    if (address_space != 0) {
      const rlimit r{address_space, address_space};
      setrlimit(RLIMIT_AS, &r);
    }
    std::vector<char *> argv{const_cast<char *>(program)};
    for (const auto &a : args) {
      argv.push_back(const_cast<char *>(a.c_str()));
    }
    argv.push_back(nullptr);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
      _exit(124);
    }
    execv(argv[0], argv.data());
    _exit(126);
  }
  int status = 0;
  waitpid(pid, &status, 0); // stopped at its start, if traced
  ptrace(PTRACE_SETOPTIONS, pid, nullptr,
         PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  for (int pass = 0; WIFSTOPPED(status); pass = 0) {
    if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info call{};
      if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof call, &call) > 0 &&
          call.op == PTRACE_SYSCALL_INFO_ENTRY) {
        const auto fd = call.entry.args[0];
        if ((call.entry.nr == SYS_write || call.entry.nr == SYS_writev) &&
            (fd == 1 || fd == 2)) {
          e.calls.clear();
        } else if (call.entry.nr == SYS_lseek && fd == 1) {
          ++e.seeks;
        } else if (call.entry.nr == SYS_munmap || call.entry.nr == SYS_brk ||
                   call.entry.nr == SYS_madvise ||
                   call.entry.nr == SYS_mremap ||
                   call.entry.nr == SYS_exit_group) {
          e.calls.push_back(static_cast<long>(call.entry.nr));
        }
      }
    } else if (WSTOPSIG(status) != SIGTRAP) {
      pass = WSTOPSIG(status); // a signal for the program
    }
    ptrace(PTRACE_SYSCALL, pid, nullptr, pass);
    waitpid(pid, &status, 0);
  }
  e.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::getline(std::ifstream(err_path), e.err, '\0');
  for (const char *path : {in_path, err_path}) {
    unlink(path);
  }
  close(in);
  close(err);
  return e;
}

TEST(Program, EndsAtOnce) {
  // Once the output is written, the process ends: taking a tally of 65536
  // or 2^22 distinct sums apart would hand its memory back (munmap, brk)
  // between the last write and the exit: the tally's pieces, unmapped. (A
  // build whose nodes come from the standard allocator would hand them to
  // malloc, which keeps them: the test cannot tell there. A coverage build
  // writes its counts there, which hands nothing back.)
  // Standard output is sought only where it is a file in memory: once at
  // the start, and once every 1024 lines written, 65 times for the 65536
  // lines of a tally.
  if (target.windows || target.wasm || *launcher != '\0' || target.bits32) {
    GTEST_SKIP() << "the system calls are traced on a native 64-bit program";
  }
  char in_memory[] = "/dev/shm/subset-sum-mode-tally-XXXXXX";
  const int made = mkstemp(in_memory);
  const struct Removed {
    const char *path;
    int fd;
    ~Removed() {
      if (fd >= 0) {
        close(fd);
        unlink(path);
      }
    }
  } removed{in_memory, made};
  struct statfs fs {};
  const bool shm =
      made >= 0 && fstatfs(made, &fs) == 0 && fs.f_type == 0x01021994; // tmpfs
  const int in_memory_seeks = 1 + (1 << 16) / 1024;
  const struct {
    const char *name;
    std::vector<std::string> args;
    std::string input;
    const char *out;
    rlim_t address_space;
    int status;
    int seeks;
  } table[] = {
      {"report", {}, powers_of_two(16), "/dev/null", 0, 0, 0},
      {"tally", {"--tally"}, powers_of_two(16), "/dev/null", 0, 0, 0},
      {"write failure", {}, powers_of_two(16), "/dev/full", 0, 1, 0},
      {"out of memory", {}, powers_of_two(22), "/dev/null", 64 * MiB, 1, 0},
      {"tally to a file in memory",
       {"--tally"},
       powers_of_two(16),
       in_memory,
       0,
       0,
       in_memory_seeks},
  };
  for (const auto &t : table) {
    SCOPED_TRACE(t.name);
    if (t.address_space != 0 && no_address_limits()) {
      skip_part(t.name, no_address_limits());
      continue;
    }
    if (t.out == in_memory && !shm) {
      skip_part(t.name, "/dev/shm is no tmpfs here");
      continue;
    }
    if (const std::string why = too_little(t.address_space + 64 * MiB);
        t.address_space != 0 && !why.empty()) {
      skip_part(t.name, why);
      continue;
    }
    const Ending e = traced(t.input, t.args, t.out, t.address_space);
    if (e.status == 124) {
      GTEST_SKIP() << "ptrace is not allowed here";
    }
    EXPECT_EQ(e.status, t.status) << e.err;
    EXPECT_EQ(e.calls, std::vector<long>{SYS_exit_group});
    EXPECT_EQ(e.seeks, t.seeks);
    if (t.out == in_memory) {
      std::ifstream in(in_memory, std::ios::binary);
      const std::string out{std::istreambuf_iterator<char>(in), {}};
      std::string each_once;
      for (int sum = 0; sum < 1 << 16; ++sum) {
        each_once += std::to_string(sum) + " 1\n";
      }
      EXPECT_TRUE(same_text(out, each_once));
    }
  }
}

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
    const struct Removed {
      const std::string &path;
      ~Removed() { unlink(path.c_str()); } // its cache goes with it
    } removed{file};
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

// A neighbour of runs in a group: a process there that takes step bytes
// (touching each page) every period_ms until it holds top, and, where it
// comes back, frees all of it as long again after and starts over; it is
// ended when it goes. holds() waits until it first holds top (false: it
// could not join the group or take that much).
struct Neighbour {
  Neighbour(const Cgroup &g, std::uint64_t step, int period_ms,
            std::uint64_t top, bool comes_back = false) {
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
    kill(neighbour, SIGKILL);
    waitpid(neighbour, nullptr, 0);
    close(go[1]);
    close(ready[0]);
    unlink(fifo.c_str());
    rmdir(dir);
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
  // folder, or in a cgroup namespace of its own (unshare -C), where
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
    std::vector<std::string> below;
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
    pid_t busy = -1;
    if (l.sibling) {
      busy = fork();
      if (busy == 0) {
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
    if (busy > 0) {
      kill(busy, SIGKILL);
      waitpid(busy, nullptr, 0);
    }
    for (auto k = below.rbegin(); k != below.rend(); ++k) {
      rmdir(k->c_str());
    }
    ASSERT_NE(r.status, 124)
        << "could not join " << own.dir << " and mount the hierarchy so";
    expect_out_of_memory(r, " \\([0-9.]+ MiB available\\)");
    // 64 MiB less the margin (1.5 MiB) and what the run took at its start.
    EXPECT_GT(sums_and_budget(r).second, 60 * MiB) << r.err;
    EXPECT_LE(sums_and_budget(r).second, 62 * MiB + MiB / 2) << r.err;
  }
  rmdir(at.c_str());
  rmdir(made);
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
    if (mount("none", dir, fs, 0, nullptr) != 0) {
      const int e = errno;
      rmdir(dir);
      skip_part(
          fs, needs_root(std::string("cannot mount one: ") + std::strerror(e)));
      continue;
    }
    const std::string file = std::string(dir) + "/out";
    const std::string pipe_path = std::string(dir) + "/pipe";
    for (const auto &t : table) {
      SCOPED_TRACE(std::string(t.name) + " on " + fs);
      const Cgroup g(group_folder(),
                     (std::uint64_t{target.bits32 ? 32U : 48U} << 21) +
                         12 * MiB);
      ASSERT_TRUE(g.ok) << g.why;
      close(open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
      pid_t cat = -1;
      if (t.through_cat) {
        ASSERT_EQ(mkfifo(pipe_path.c_str(), 0600), 0) << std::strerror(errno);
        cat = fork();
        if (cat == 0) {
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
      if (cat > 0) {
        waitpid(cat, &cat_status, 0);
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
    umount(dir);
    rmdir(dir);
  }
}

TEST(Cgroup, MemoryHighBinds) {
  // Past memory.high the kernel throttles a group rather than failing its
  // allocations: a run that took only memory.max would crawl for minutes
  // (until CTest's time-out), and name a budget near 256 MiB.
  if (const std::string why = no_groups(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  if (group_folder().rfind("/sys/fs/cgroup/memory", 0) == 0) {
    GTEST_SKIP() << "memory.high is cgroup v2's, and this machine's memory "
                    "controller is v1";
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

// The warning of numbers after the values: what, then " not read; ...".
std::string warned(const std::string &what) {
  return text("subset-sum-mode: warning: " + what +
              " not read; the first number is the count of values\n");
}

TEST(Program, NumbersAfterTheValuesAreNotWaitedFor) {
  // Only what the input holds already is looked at: a pipe kept open after
  // the values, or a terminal's line, ends the run at once, with a warning
  // only for numbers already there. More numbers come 2 s after the run has
  // read the first ones, if it still runs: a run that waits for them warns
  // of them, or fails at the deadline.
  const struct {
    const char *name, *first, *later, *warning;
  } table[] = {
      {"values only", "3 1 2 3\n", "", ""},
      {"numbers after them", "3 1 2 3 4 5\n", "",
       "2 more numbers after the 3 values were"},
      {"numbers that come later", "3 1 2 3\n", "4 5\n", ""},
      {"a number, then more later", "3 1 2 3 4\n", "5 6\n",
       "1 more number after the 3 values was"},
  };
  for (const bool terminal : {false, true}) {
    if (terminal && wine) {
      skip_part("a terminal", "Wine's console drops what a terminal holds "
                              "before it starts, and ends a line at a "
                              "carriage return only");
      continue;
    }
    for (const auto &t : table) {
      SCOPED_TRACE(std::string(terminal ? "terminal: " : "pipe: ") + t.name);
      int in = -1, writer = -1;
      if (terminal) { // a pseudo-terminal: its lines as typed
        writer = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(writer, 0) << std::strerror(errno);
        ASSERT_EQ(grantpt(writer), 0);
        ASSERT_EQ(unlockpt(writer), 0);
        in = open(ptsname(writer), O_RDWR | O_NOCTTY | O_CLOEXEC);
      } else {
        int p[2];
        ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
        in = p[0];
        writer = p[1];
      }
      ASSERT_GE(in, 0) << std::strerror(errno);
      ASSERT_EQ(write(writer, t.first, std::strlen(t.first)),
                static_cast<ssize_t>(std::strlen(t.first)));
      std::atomic<bool> ended{false};
      std::thread later([&] {
        // Once the run has read the first numbers, 2 s more.
        const auto pause = std::chrono::milliseconds(10);
        for (int unread = 1; !ended && unread > 0;) {
          std::this_thread::sleep_for(pause);
          unread = ioctl(in, FIONREAD, &unread) == 0 ? unread : 0;
        }
        for (int k = 0; !ended && k < 200; ++k) {
          std::this_thread::sleep_for(pause);
        }
        if (!ended) {
          EXPECT_EQ(write(writer, t.later, std::strlen(t.later)),
                    static_cast<ssize_t>(std::strlen(t.later)));
        }
      });
      Call c{};
      c.stdin_fd = in;
      c.hold_stdin = true; // the deadline of a run that must not wait
      const Result r = run(c);
      ended = true;
      later.join();
      close(in);
      close(writer);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, text("2\n3 "));
      EXPECT_EQ(r.err, *t.warning == '\0' ? "" : warned(t.warning));
    }
  }
}

TEST(Program, HugeInputAfterTheValuesIsLookedAtInPart) {
  // Of a file, the first MiB after the values is looked at: 2 MiB of "1 "
  // give at least 2^19 numbers; as much white space, none.
  char dir[] = "/tmp/subset-sum-mode-after-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr) << std::strerror(errno);
  const std::string path = std::string(dir) + "/input";
  for (const auto &tail :
       {repeat("1 ", 1u << 20), std::string(2u << 20, ' ')}) {
    std::ofstream(path, std::ios::binary) << "3 1 2 3 " << tail;
    Call c{};
    c.stdin_path = path.c_str();
    const Result r = run(c);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, text("2\n3 "));
    EXPECT_EQ(
        r.err,
        tail[0] == ' '
            ? ""
            : warned("at least 524288 more numbers after the 3 values were"));
  }
  unlink(path.c_str());
  rmdir(dir);
}

TEST(Harness, DeadlineEndsACallThatWaitsForInput) {
  // The guard of the calls that must not read standard input: a call that
  // reads it anyway fails, and does not hang the suite.
  Call c{};
  c.hold_stdin = true;
  c.deadline = 1;
  EXPECT_NONFATAL_FAILURE(run(c), "still running after 1 s");
  // Its later calls fail at once, without running (one that ran would wait
  // its deadline again).
  EXPECT_NONFATAL_FAILURE(run(c), "not run: an earlier call of this test");
}

TEST(Harness, RoomIsHeldInTurn) {
  // A test process that holds more than half the room makes another that
  // needs as much wait until it has ended.
  if (access("/tmp", W_OK) != 0) {
    GTEST_SKIP() << "/tmp is not writable: the room is not shared";
  }
  const std::uint64_t need = room() / 8 * 5;
  int held[2];
  ASSERT_EQ(pipe(held), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    hold(need);
    if (write(held[1], "x", 1) == 1) {
      pause();
    }
    _exit(0);
  }
  close(held[1]);
  char x = 0;
  ASSERT_EQ(read(held[0], &x, 1), 1);
  close(held[0]);
  std::atomic<bool> mine{false};
  std::thread waits([&mine, need] {
    hold(need);
    mine = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(mine) << "held while another process held it";
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  waits.join();
  EXPECT_TRUE(mine);
  hold(0);
}

TEST(CommandLine, Options) {
  Call help{};
  help.args = {"--help"};
  help.hold_stdin = true; // none of these may wait for input
  const Result usage = run(help);
  EXPECT_EQ(usage.status, 0);
  EXPECT_EQ(usage.out.rfind(text("Usage: subset-sum-mode [--tally] [--] [-]\n"
                                 "       subset-sum-mode --help | -h | "
                                 "--version\n"),
                            0),
            0u);
  EXPECT_NE(usage.out.find("Exit status: 0 success, 1 refused input"),
            std::string::npos);
  // The example's report as it comes: "3 " and the prompt on one line.
  EXPECT_NE(usage.out.find(text("  $ echo 3 1 2 3 | subset-sum-mode\n"
                                "  2\n"
                                "  3 $\n")),
            std::string::npos);
  EXPECT_NE(usage.out.find(text("  $ echo 3 1 2 3 | subset-sum-mode --tally\n"
                                "  0 1\n  1 1\n  2 1\n  3 2\n  4 1\n"
                                "  5 1\n  6 1\n")),
            std::string::npos);
  EXPECT_EQ(usage.err, "");

  // The first of --help, -h and --version decides, whatever else is given.
  const std::string version = text("subset-sum-mode " VERSION "\n");
  const struct {
    std::vector<std::string> args;
    const std::string &out;
  } table[] = {
      {{"-h"}, usage.out},
      {{"--tally", "--help"}, usage.out},
      {{"--help", "--tally"}, usage.out},
      {{"--tally", "-h"}, usage.out},
      {{"--help", "x"}, usage.out},
      {{"--help", "--version"}, usage.out},
      {{"--version"}, version},
      {{"--tally", "--version"}, version},
      {{"--version", "--help"}, version},
      {{"--version", "--version"}, version},
  };
  for (const auto &t : table) {
    SCOPED_TRACE(t.args[0] + " " + (t.args.size() > 1 ? t.args[1] : ""));
    help.args = t.args;
    const Result r = run(help);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, t.out);
    EXPECT_EQ(r.err, "");
  }

  const struct {
    std::vector<std::string> args;
    std::string out;
  } runs[] = {
      {{"--"}, "2\n3 "},
      {{"--tally"}, "0 1\n1 1\n2 1\n3 2\n4 1\n5 1\n6 1\n"},
      {{"--tally", "--"}, "0 1\n1 1\n2 1\n3 2\n4 1\n5 1\n6 1\n"},
      {{"--tally", "--tally"}, "0 1\n1 1\n2 1\n3 2\n4 1\n5 1\n6 1\n"},
      // "-", the usual name of standard input, once.
      {{"-"}, "2\n3 "},
      {{"--", "-"}, "2\n3 "},
      {{"-", "--tally"}, "0 1\n1 1\n2 1\n3 2\n4 1\n5 1\n6 1\n"},
  };
  for (const auto &t : runs) {
    SCOPED_TRACE(t.args.back());
    Call c{"3 1 2 3"};
    c.args = t.args;
    const Result r = run(c);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, text(t.out));
    EXPECT_EQ(r.err, "");
  }
}

TEST(CommandLine, UsageErrors) {
  const std::string hint = "; try 'subset-sum-mode --help'";
  // Numbers are most likely values meant for standard input.
  const std::string values = "; the count and values go on standard input, as "
                             "in 'echo 3 1 2 3 | subset-sum-mode'";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } table[] = {
      {{"--hlep"}, "unknown option \"--hlep\"" + hint},
      {{"-x"}, "unknown option \"-x\"" + hint},
      {{"--tally=yes"}, "unknown option \"--tally=yes\"" + hint},
      {{"numbers.txt"}, "unexpected argument \"numbers.txt\"" + hint},
      {{"-", "-"}, "unexpected argument \"-\"" + hint},
      {{"--", "-", "--tally"}, "unexpected argument \"--tally\"" + hint},
      {{""}, "unexpected argument \"\"" + hint},
      {{"--tally", "x"}, "unexpected argument \"x\"" + hint},
      {{"x", "--help"}, "unexpected argument \"x\"" + hint},
      {{"--bogus", "--tally"}, "unknown option \"--bogus\"" + hint},
      {{"--", "--help"}, "unexpected argument \"--help\"" + hint},
      {{"--", "--tally"}, "unexpected argument \"--tally\"" + hint},
      {{"--", "--"}, "unexpected argument \"--\"" + hint},
      {{"--tally", "--", "x"}, "unexpected argument \"x\"" + hint},
      {{"\x1b]0;x\a"}, "unexpected argument \"\\x1b]0;x\\x07\"" + hint},
      {{"3", "1", "2", "3"}, "unexpected argument \"3\"" + values},
      {{"--tally", "3", "1", "2", "3"}, "unexpected argument \"3\"" + values},
      {{"--", "-5"}, "unexpected argument \"-5\"" + values},
      {{"-5"}, "unexpected argument \"-5\"" + values},
      {{"+7"}, "unexpected argument \"+7\"" + values},
      {{"99999999999999999999"},
       "unexpected argument \"99999999999999999999\"" + values},
      {{"1.5"}, "unexpected argument \"1.5\"" + hint},
      {{"3x"}, "unexpected argument \"3x\"" + hint},
      {{"+"}, "unexpected argument \"+\"" + hint},
  };
  for (const auto &t : table) {
    SCOPED_TRACE(t.err);
    Call c{};
    c.args = t.args;
    c.hold_stdin = true;
    expect_refused(run(c), t.err, 2);
  }
}

TEST(CommandLine, FileNamedAsArgument) {
  // A file named as an argument gets a hint to give it on standard input,
  // its name quoted as a shell would take it; a folder, or a name that is
  // no file, gets the usual hint.
  if (target.wasm) {
    GTEST_SKIP() << "the WebAssembly program sees a file system of its own, "
                    "not the machine's files";
  }
  char dir[] = "/tmp/subset-sum-mode-files-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr) << std::strerror(errno);
  const std::string hint =
      "; to read the file, give it on standard input: subset-sum-mode ";
  struct Row {
    std::vector<std::string> args;
    std::string err;
  };
  std::vector<Row> table = {
      {{"values.txt"},
       "unexpected argument \"values.txt\"" + hint + "< values.txt"},
      {{"--tally", "values.txt"},
       "unexpected argument \"values.txt\"" + hint + "--tally < values.txt"},
      {{"my values.txt"},
       "unexpected argument \"my values.txt\"" + hint + "< 'my values.txt'"},
      {{"it's $(x).txt"},
       "unexpected argument \"it's $(x).txt\"" + hint +
           "< 'it'\\''s $(x).txt'"},
      {{"--", "-v.txt"}, "unexpected argument \"-v.txt\"" + hint + "< -v.txt"},
      {{"-v.txt"}, "unknown option \"-v.txt\"; try 'subset-sum-mode --help'"},
      {{"folder"},
       "unexpected argument \"folder\"; try 'subset-sum-mode "
       "--help'"},
  };
  if (!target.windows) { // where a name is bytes, not converted characters
    table.push_back({{"\x1b[2J\xc3\xa9.txt"},
                     "unexpected argument \"\\x1b[2J\\xc3\\xa9.txt\"" + hint +
                         "< $'\\x1b[2J\\xc3\\xa9.txt'"});
  }
  const std::string folder = std::string(dir) + "/folder";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << std::strerror(errno);
  std::vector<std::string> made;
  for (const Row &t : table) {
    const std::string name = std::string(dir) + "/" + t.args.back();
    if (t.args.back() != "folder" &&
        std::find(made.begin(), made.end(), name) == made.end()) {
      std::ofstream(name) << "3 1 2 3\n";
      made.push_back(name);
    }
  }
  for (const Row &t : table) {
    SCOPED_TRACE(t.err);
    Call c{};
    c.args = t.args;
    c.hold_stdin = true;
    c.in_child = [&dir] { return chdir(dir) == 0; };
    expect_refused(run(c), t.err, 2);
  }
  for (const std::string &name : made) {
    unlink(name.c_str());
  }
  rmdir(folder.c_str());
  rmdir(dir);
}

} // namespace
