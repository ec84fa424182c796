// End-to-end tests: the built program, bytes in on standard input, exact
// bytes, standard error and exit status out. The harness: the program
// under test, run as a child under its launcher with its input, deadline
// and limits; the room that tests needing much memory hold in turn; the
// oracle; and the objects that undo what a test makes (folders, files,
// mounts, children) whatever returns early.
#ifndef SUBSET_SUM_MODE_TESTS_HARNESS_H
#define SUBSET_SUM_MODE_TESTS_HARNESS_H

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The program under test, and a command that runs it (such as qemu-aarch64
// or wine64; empty: none): this build's, or those that the environment
// names, so that one build of the suite serves programs built elsewhere.
extern const char *const program;
extern const char *const launcher;
extern const bool wine;

// What the program under test was built for, from its file's first bytes:
// a Windows executable ("MZ") or a 32-bit ELF one; or from its name,
// WebAssembly (the .js that loads it, which node runs).
struct Target {
  bool windows = false, bits32 = false, wasm = false;
};
extern const Target target;

// Whether the program is built for Linux, whose budget keeps a margin.
extern const bool on_linux;

// Expected text as the program's text streams write it: on Windows, a line
// break is CR LF.
std::string text(const std::string &s);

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
  rlim_t data = 0;                   // RLIMIT_DATA, the same way
  std::function<bool()> in_child;    // run in the child before the program
  std::string copy;                  // run this copy of the program instead
  int read_pause_ms = 0;             // a slow reader: a pause after each read
  std::function<void()> at_output;   // called when the first output comes
};

struct Result {
  std::string out, err;
  int status = -1; // exit status, or 128 + signal
};

// Runs the program as a child process and collects what it writes.
Result run(const Call &c);
Result run(const std::string &input);

// Why address-space limits cannot be tested on this program, if they can't.
const char *no_address_limits();

// Why the tests of the memory budget cannot apply to a WebAssembly program:
// it reads no budget (at a cgroup's limit, the kernel ends node).
extern const char *const no_budget;

// Checks a refusal: the given status, nothing on standard output, and the
// one line of standard error.
void expect_refused(const Result &r, const std::string &line, int status = 1);

// The oracle and the forms of the output.
using Tally = std::map<std::int64_t, std::int64_t>; // sum -> subsets

// Writes the report for a tally, as the program must.
std::string report(const Tally &tally);

// Writes a tally as --tally must: a line "sum count" for each sum, in
// ascending order.
std::string lines(const Tally &tally);

// Whether out is the expected text; where not, the first line in which they
// differ. (GoogleTest's own diff of two texts of 65536 lines would take tens
// of gigabytes.)
testing::AssertionResult same_text(const std::string &out,
                                   const std::string &expected);

// The tally that --tally's lines give, read back.
Tally read_tally(const std::string &out);

// Counts subset sums by dynamic programming: a value a turns the tally T
// into T plus T shifted by a.
Tally oracle(const std::vector<std::int64_t> &v);

std::string input_of(const std::vector<std::int64_t> &v);
std::string repeat(const std::string &s, std::size_t times);

// The input of the first k powers of two: 2^k distinct sums, a tally of
// about 64 bytes each.
std::string powers_of_two(int k);

const std::uint64_t MiB = 1 << 20;

// Checks a run that ran out of memory, the budget it names, if any, and
// the input's bound on the distinct sums, with their bytes.
void expect_out_of_memory(const Result &r, const std::string &budget);

// The distinct sums and the budget in bytes that an out-of-memory message
// names; zeros where it names none.
std::pair<std::uint64_t, std::uint64_t> sums_and_budget(const Result &r);

// The input's bound on the distinct sums that an out-of-memory message
// names, and the bytes of a tally entry whose figure, as the program makes
// it (src/budget.cpp, src/text.cpp), is the one named (32, 40, 48 or 64);
// zeros where it names none, an entry of 0 where none gives it.
std::pair<std::uint64_t, std::uint64_t> bound_and_entry(const Result &r);

// Checks the bytes that an out-of-memory message gives for the input's
// bound, as this build's entry makes them: 32 bytes on a 32-bit machine,
// else 48 from the pool or 64 from the standard allocator.
void expect_about(const Result &r, const std::string &at32,
                  const std::string &at48, const std::string &at64);

// Limits at fine steps (a page, and a few) around each doubling of the
// tally's memory, from 2 to 32 MiB above from: where an allocator's own
// records of its chunks would grow, once the chunks fill the room.
std::vector<std::uint64_t> swept(std::uint64_t from);

// The line of /proc/self/cgroup for the v1 memory controller ("memory") or
// for v2 (""): the path of this process's group; empty where there is none.
std::string own_group(const std::string &controller);

// The first number in a file, or the one after the word key; all ones
// where there is none ("max": no limit).
std::uint64_t number_in(const std::string &path, const std::string &key = "");

// The memory this process's children may use: the least of MemAvailable and
// what the limit of its memory cgroup, and of each above, leaves, its file
// cache counted as free (the kernel reclaims it first), as the program
// counts it.
std::uint64_t room();

// Tests that need much memory share the room through a file that lists,
// under a lock, what each test process (of any build) in their cgroup
// holds: a line "pid bytes". A test takes its need once the room, less what the
// others hold, leaves it, and waits, holding nothing, while they hold it: so
// none takes another's room, and on a small machine they run one at a time.
// Holds of processes that ended are dropped. Returns the room; where that alone
// is less than the need, nothing is held.
std::uint64_t hold(std::uint64_t need);

// Why this machine has less memory than a test needs, if it has; where it
// has, that is held for the test (above) until the next call.
std::string too_little(std::uint64_t need);

// Says that a part of a test is skipped, and why, as tests/skip-reasons
// reads it.
void skip_part(const std::string &part, const std::string &why);

// What a test says where it cannot do what only root may: plainly that it
// needs root, for an ordinary user.
std::string needs_root(const std::string &why);

// Makes this process's mounts its own, so that what it mounts next is
// seen by it and its children only. Only /sys and /proc are mounted on, so
// only they are made private: in a chroot, / is no mount point.
bool private_mounts();

// Why the program cannot be shown made-up memory and cgroup files here, if
// it can't: that needs address-space limits and a private mount namespace.
std::string no_views();

// Writes a file; false where it could not be opened or a write was refused,
// which a cgroup file tells only when the stream is flushed.
bool write_file(const std::string &path, const std::string &content);

// Runs probe in a child process, so that what it changes (mounts, user)
// stays there; returns its exit status, or -1 where it did not exit.
int in_a_child(const std::function<int()> &probe);

// What a test makes, undone when the object goes, however the test ends
// (an ASSERT_* returns from it).

// A file, or a folder and all it holds, removed; not what is mounted
// within it (a Mounted made after it is undone before it).
struct Removed {
  explicit Removed(std::string at) : path(std::move(at)) {}
  ~Removed();
  Removed(const Removed &) = delete;
  Removed &operator=(const Removed &) = delete;
  std::string path;
};

// A mount, unmounted (detached, should something still use it).
struct Mounted {
  explicit Mounted(std::string at) : path(std::move(at)) {}
  ~Mounted();
  Mounted(const Mounted &) = delete;
  Mounted &operator=(const Mounted &) = delete;
  std::string path;
};

// Folders made in turn, such as groups each within the one before, removed
// in the reverse order, and only they (rmdir: a cgroup's files go with it).
struct Folders : std::vector<std::string> {
  Folders() = default;
  ~Folders();
  Folders(const Folders &) = delete;
  Folders &operator=(const Folders &) = delete;
};

// A child process (none: -1), killed and waited for unless it was waited
// for.
struct Child {
  explicit Child(pid_t started = -1) : pid(started) {}
  ~Child() { end(); }
  Child(const Child &) = delete;
  Child &operator=(const Child &) = delete;
  void end(); // kills it now, and waits for it
  int wait(); // waits for it to end; its status, as waitpid gives it
  pid_t pid;
};

// A copy of the program in a folder of its own under /tmp, which any user
// may reach and run, wherever the program itself lies (a clone under /root
// is closed to others); removed with it, and all else put there. Empty
// where it cannot be made.
struct OpenCopy {
  OpenCopy();
  OpenCopy(const OpenCopy &) = delete;
  OpenCopy &operator=(const OpenCopy &) = delete;
  std::string dir, path;
  Removed removed{""};
};

#endif
