// The input: Windows text mode, huge tokens, what follows the values, and
// the WebAssembly program's own file.
#include "harness.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

namespace {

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
  const Removed removed{dir};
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
}

} // namespace
