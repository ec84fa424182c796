// The output and the end: write and read failures, closed pipes and
// streams, and nothing handed back between the last write and the exit.
#include "harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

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
  const Removed removed_in{in >= 0 ? in_path : ""};
  const Removed removed_err{err >= 0 ? err_path : ""};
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
  const Removed removed{made >= 0 ? in_memory : ""};
  struct statfs fs {};
  const bool shm =
      made >= 0 && fstatfs(made, &fs) == 0 && fs.f_type == 0x01021994; // tmpfs
  if (made >= 0) {
    close(made);
  }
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

} // namespace
