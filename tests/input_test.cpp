// The input: Windows text mode, huge tokens, text that a refusal names,
// what follows the values and what the next reader gets of it, and the
// WebAssembly program's own file.
#include "harness.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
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

TEST(Program, TextThatIsNoPlainNumberIsNamed) {
  // What keeps a token from being a number, where a user cannot see it or
  // tell it from a number's character, is named with where it is: text in
  // UTF-16, invisible and format characters, digits of other scripts, and
  // separators other than white space. With SUBSET_SUM_MODE_CASES set, the
  // inputs are saved there too, as the case table's are.
  const std::string bad = "value 1 of 1 is not a decimal integer: ";
  const std::string plain = "the input must be ASCII or UTF-8";
  const std::string utf16 = "(a UTF-16 byte order mark at the start: " + plain +
                            "; iconv -f UTF-16 -t UTF-8 converts it)";
  const std::string apart = ": numbers must be separated by white space only)";
  const struct {
    const char *name;
    std::string input, message;
  } table[] = {
      {"UTF-16, little-endian, with its mark",
       std::string("\xff\xfe"
                   "3\0 \0"
                   "1\0 \0"
                   "2\0 \0"
                   "3\0",
                   16),
       "count is not a decimal integer: \"\\xff\\xfe3\\x00\" " + utf16},
      {"UTF-16, big-endian, with its mark",
       std::string("\xfe\xff\0"
                   "1\0 \0"
                   "5",
                   8),
       "count is not a decimal integer: \"\\xfe\\xff\\x001\\x00\" " + utf16},
      {"UTF-16, little-endian, without its mark",
       std::string("3\0 \0"
                   "1\0",
                   6),
       "count is not a decimal integer: \"3\\x00\" (a NUL byte after \"3\", "
       "as in UTF-16 text: " +
           plain + ")"},
      {"UTF-16, big-endian, without its mark",
       std::string("\0"
                   "1\0 \0"
                   "5",
                   6),
       "count is not a decimal integer: \"\\x001\\x00\" (a NUL byte at the "
       "start, as in UTF-16 text: " +
           plain + ")"},
      {"zero width non-joiner", "1 1\xe2\x80\x8c",
       bad + "\"1\\xe2\\x80\\x8c\" (U+200C ZERO WIDTH NON-JOINER after "
             "\"1\")"},
      {"word joiner",
       "2 1\xe2\x81\xa0"
       "000 2",
       "value 1 of 2 is not a decimal integer: \"1\\xe2\\x81\\xa0000\" "
       "(U+2060 WORD JOINER after \"1\")"},
      {"left-to-right mark",
       "\xe2\x80\x8e"
       "1 5",
       "count is not a decimal integer: \"\\xe2\\x80\\x8e1\" (U+200E "
       "LEFT-TO-RIGHT MARK at the start)"},
      {"variation selector", "1 7\xef\xb8\x8f",
       bad + "\"7\\xef\\xb8\\x8f\" (U+FE0F VARIATION SELECTOR-16 after "
             "\"7\")"},
      {"a supplementary variation selector", "1 7\xf3\xa0\x84\x80",
       bad + "\"7\\xf3\\xa0\\x84\\x80\" (U+E0100 VARIATION SELECTOR-17 "
             "after \"7\")"},
      {"next line", "1 7\xc2\x85",
       bad + "\"7\\xc2\\x85\" (U+0085 NEXT LINE after \"7\")"},
      {"em space",
       "1 -\xe2\x80\x83"
       "7",
       bad + "\"-\\xe2\\x80\\x837\" (U+2003 EM SPACE after \"-\")"},
      {"extended Arabic-Indic digit", "\xdb\xb3",
       "count is not a decimal integer: \"\\xdb\\xb3\" (U+06F3 EXTENDED "
       "ARABIC-INDIC DIGIT THREE at the start)"},
      {"Devanagari digit", "1 4\xe0\xa5\xa8",
       bad + "\"4\\xe0\\xa5\\xa8\" (U+0968 DEVANAGARI DIGIT TWO after "
             "\"4\")"},
      {"mathematical digit", "1 \xf0\x9d\x9f\x97",
       bad + "\"\\xf0\\x9d\\x9f\\x97\" (U+1D7D7 MATHEMATICAL BOLD DIGIT "
             "NINE at the start)"},
      {"superscript digit", "1 10\xc2\xb2",
       bad + "\"10\\xc2\\xb2\" (U+00B2 SUPERSCRIPT TWO after \"10\")"},
      {"subscript digit", "1 \xe2\x82\x80",
       bad + "\"\\xe2\\x82\\x80\" (U+2080 SUBSCRIPT ZERO at the start)"},
      {"comma after a value", "2 1, 2",
       "value 1 of 2 is not a decimal integer: \"1,\" (a comma after \"1\"" +
           apart},
      {"commas between values", "3,1,2,3",
       "count is not a decimal integer: \"3,1,2,3\" (a comma after \"3\"" +
           apart},
      {"semicolon", "1 1;", bad + "\"1;\" (a semicolon after \"1\"" + apart},
      {"comma first", "1 ,5", bad + "\",5\" (a comma at the start" + apart},
      {"the first one is named", "1 2\xe2\x80\x8c,\xd9\xa3",
       bad + "\"2\\xe2\\x80\\x8c,\\xd9\\xa3\" (U+200C ZERO WIDTH "
             "NON-JOINER after \"2\")"},
      // Bytes that are no UTF-8 of these characters are not taken for them.
      {"an overlong no-break space", "1 2\xe0\x82\xa0",
       bad + "\"2\\xe0\\x82\\xa0\""},
      {"a surrogate", "1 2\xed\xa0\x80", bad + "\"2\\xed\\xa0\\x80\""},
      {"a cut digit", "1 5\xd9", bad + "\"5\\xd9\""},
      {"a sequence broken off", "1 5\xe2\x80x", bad + "\"5\\xe2\\x80x\""},
      {"another letter", "1 5\xc3\xa9", bad + "\"5\\xc3\\xa9\""},
  };
  const char *dir = std::getenv("SUBSET_SUM_MODE_CASES");
  int k = 0;
  for (const auto &t : table) {
    SCOPED_TRACE(t.name);
    if (dir != nullptr) {
      std::ofstream(std::string(dir) + "/named" + std::to_string(k++),
                    std::ios::binary)
          << t.input;
    }
    expect_refused(run(t.input), t.message);
  }
}

// The warning of numbers after the values, as standard error gets it.
std::string warned(const std::string &what) {
  return text("subset-sum-mode: warning: " + what + "\n");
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
       "2 more numbers after the count 3 and its 3 values were not read; if "
       "all 6 numbers are values, put their count, 6, in front"},
      {"numbers that come later", "3 1 2 3\n", "4 5\n", ""},
      {"a number, then more later", "3 1 2 3 4\n", "5 6\n",
       "1 more number after the count 3 and its 3 values was not read; if all "
       "5 numbers are values, put their count, 5, in front"},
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

// What a descriptor still holds: every byte that a read returns at once.
std::string rest_of(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string rest;
  char buf[65536];
  for (ssize_t got = 0; (got = read(fd, buf, sizeof buf)) > 0;) {
    rest.append(buf, static_cast<std::size_t>(got));
  }
  return rest;
}

// The warning of numbers after the values where not all were seen: "at
// least", a number, then what.
testing::AssertionResult warned_at_least(const std::string &err,
                                         const std::string &what) {
  const std::regex form(text("subset-sum-mode: warning: at least [1-9][0-9]* "
                             "more numbers? " +
                             what + "\n"));
  if (std::regex_match(err, form)) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "standard error: " << err;
}

const std::string three_values_then_more =
    "after the count 3 and its 3 values were not read; the first number is "
    "the count of values, at most 29";

TEST(Program, TheNextReaderGetsTheRest) {
  // The run uses the input up to its last value; what follows is the next
  // reader's, as in { subset-sum-mode; cat; } < file. Of a file, the offset
  // is put back just past the last value, wherever the run started in it;
  // a pipe keeps all that the run's reads did not take, and once it has
  // the values the run reads no further (1.6.0 read on up to a MiB); a
  // terminal keeps the lines typed ahead after the values' line (1.6.0
  // swallowed them). The warning looks only at what the run holds.
  const std::string tail = repeat("1 ", 1u << 20); // 2 MiB of numbers
  const struct {
    const char *name;
    std::string skipped, used, rest; // the input: all three
    std::string warning;             // "at least": of a tail only partly seen
  } files[] = {
      {"lines after the values", "", "3 1 2 3", "\nnext line\n", ""},
      {"numbers after the values", "", "1 5", " 7 8",
       "2 more numbers after the count 1 and its value were not read; if all "
       "4 numbers are values, put their count, 4, in front"},
      {"the values end the file", "", "2 1 1", "", ""},
      {"a start within the file", "skipped\n", "1 5", "\nrest\n", ""},
      // On Windows the Ctrl-Z ends the input, and it and what follows are
      // the next reader's; elsewhere it is a byte like any other.
      {"a Ctrl-Z after the values", "", "2 1 1", " \x1a rest\n", ""},
      {"a long tail", "", "3 1 2 3", " " + tail, "at least"},
      {"a long run of white space", "", "3 1 2 3",
       std::string(2u << 20, ' ') + "\n4\n", ""},
  };
  char dir[] = "/tmp/subset-sum-mode-rest-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr) << std::strerror(errno);
  const Removed removed{dir};
  const std::string path = std::string(dir) + "/input";
  for (const auto &t : files) {
    SCOPED_TRACE(std::string("file: ") + t.name);
    if (target.wasm) {
      skip_part("a file", "node cannot set a descriptor's offset");
      break;
    }
    std::ofstream(path, std::ios::binary) << t.skipped << t.used << t.rest;
    const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(in, 0) << std::strerror(errno);
    lseek(in, static_cast<off_t>(t.skipped.size()), SEEK_SET);
    Call c{};
    c.stdin_fd = in;
    const Result r = run(c);
    const std::string rest = rest_of(in);
    close(in);
    EXPECT_EQ(r.status, 0);
    if (t.warning == "at least") {
      EXPECT_TRUE(warned_at_least(r.err, three_values_then_more));
    } else {
      EXPECT_EQ(r.err, t.warning.empty() ? "" : warned(t.warning));
    }
    EXPECT_TRUE(rest == t.rest)
        << rest.size() << " bytes left of " << t.rest.size() << ": \""
        << rest.substr(0, 40) << "\"...";
  }

  // A pipe that holds the values and a tail of 1 MB, its writer gone: the
  // run's reads may take a block of it, no more.
  {
    SCOPED_TRACE("pipe");
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0) << std::strerror(errno);
    const std::string input = "3 1 2 3 " + repeat("1 ", 500000);
    if (fcntl(p[1], F_SETPIPE_SZ, 1 << 20) < 0) {
      close(p[0]);
      close(p[1]);
      skip_part("a pipe",
                std::string("a pipe of 1 MiB: ") + std::strerror(errno));
    } else {
      ASSERT_EQ(write(p[1], input.data(), input.size()),
                static_cast<ssize_t>(input.size()));
      close(p[1]);
      Call c{};
      c.stdin_fd = p[0];
      const Result r = run(c);
      const std::string rest = rest_of(p[0]);
      close(p[0]);
      EXPECT_EQ(r.status, 0);
      EXPECT_TRUE(warned_at_least(r.err, three_values_then_more));
      EXPECT_GE(rest.size() + 65536, input.size());
      EXPECT_TRUE(
          rest.size() <= input.size() &&
          input.compare(input.size() - rest.size(), rest.size(), rest) == 0)
          << "not the input's end";
    }
  }

  // A terminal with a line typed ahead: the run reads the values' line,
  // and the next line is left for the next reader (the shell, say).
  const struct {
    const char *name, *line, *ahead, *warning;
  } typed[] = {
      {"a line typed ahead", "3 1 2 3\n", "echo next\n", ""},
      {"numbers on the values' line", "1 5 7\n", "8 9\n",
       "1 more number after the count 1 and its value was not read; if all 3 "
       "numbers are values, put their count, 3, in front"},
  };
  for (const auto &t : typed) {
    SCOPED_TRACE(std::string("terminal: ") + t.name);
    if (wine) {
      skip_part("a terminal", "Wine's console drops what a terminal holds "
                              "before it starts");
      break;
    }
    const int writer = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(writer, 0) << std::strerror(errno);
    ASSERT_EQ(grantpt(writer), 0);
    ASSERT_EQ(unlockpt(writer), 0);
    const int in = open(ptsname(writer), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(in, 0) << std::strerror(errno);
    const std::string keys = std::string(t.line) + t.ahead;
    ASSERT_EQ(write(writer, keys.data(), keys.size()),
              static_cast<ssize_t>(keys.size()));
    Call c{};
    c.stdin_fd = in;
    c.hold_stdin = true; // the deadline of a run that must not wait
    const Result r = run(c);
    const std::string rest = rest_of(in);
    close(in);
    close(writer);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, *t.warning == '\0' ? "" : warned(t.warning));
    EXPECT_EQ(rest, t.ahead);
  }
}

} // namespace
