/*
 * Walks the arguments from left to right; the first that ends the run decides its status, and
 * those after it are not looked at. Help and version return what finish() makes of the write,
 * while an argument that is not taken goes to refuse() for its message. Where the loop runs out,
 * nothing is returned and main() goes on to the input. Two flags carry over between arguments:
 * whether options are still recognised, and whether "-" was seen.
 */
#include "options.h"

#include <cerrno>
#include <iostream>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "report.h"
#include "text.h"

#ifndef SUBSET_SUM_MODE_VERSION
// Has to be a string literal, since read_options() joins it to the literals on either side.
#define SUBSET_SUM_MODE_VERSION "unknown"
#endif

namespace {

const char *const usage =
    "Usage: subset-sum-mode [--tally] [--] [-]\n"
    "       subset-sum-mode --help | -h | --version\n"
    "\n"
    "Reads a count n (0 to 29) and then n signed 64-bit decimal integers from\n"
    "standard input, separated by white space. Of all 2^n subsets of the\n"
    "values (told apart by position, the empty one included) it counts how\n"
    "many give each sum, and writes the largest count, a line break, then\n"
    "every sum with that count in ascending order, each followed by one\n"
    "space, with no final line break.\n"
    "\n"
    "Options:\n"
    "  --tally     write the whole tally instead: every sum that occurs, in\n"
    "              ascending order, one line each: the sum, a space, and\n"
    "              how many subsets give it\n"
    "  -h, --help  print this text and exit, even after --tally\n"
    "  --version   print the version and exit\n"
    "  --          end the options\n"
    "  -           standard input, which is read anyway\n"
    "\n"
    "Input is refused, with a message on standard error, when a token is not\n"
    "a decimal integer, the count is outside 0 to 29, a value is outside the\n"
    "signed 64-bit range, values are missing, or a subset sum could leave\n"
    "that range. Numbers after the last value are not used: a warning says\n"
    "how many of them were already there.\n"
    "\n"
    "A run makes 2^n map updates, so each value more doubles its time (the\n"
    "README's Performance section gives times measured). After \"out of\n"
    "memory\", give it the memory that the message names after \"about\" (the\n"
    "most the input can need: with that much free, or a cgroup that size, it\n"
    "finishes), or fewer values.\n"
    "\n"
    "Exit status: 0 success, 1 refused input or a failure while running,\n"
    "2 a usage error.\n"
    "\n"
    "Examples (the report has no final line break, so the prompt follows):\n"
    "  $ echo 3 1 2 3 | subset-sum-mode\n"
    "  2\n"
    "  3 $\n"
    "  $ echo 3 1 2 3 | subset-sum-mode --tally\n"
    "  0 1\n"
    "  1 1\n"
    "  2 1\n"
    "  3 2\n"
    "  4 1\n"
    "  5 1\n"
    "  6 1\n";

// Whether t is a decimal integer, in range or not, as a value would be
// read: a count or value given as an argument.
bool numeral(const std::string &t) {
  // For an empty t, t[0] is the null character, so from is 0 and the size test fails. "-5" gives 1
  // and passes; a lone "-" has size 1, not more than from, and fails.
  const std::size_t from = t[0] == '+' || t[0] == '-';
  return t.size() > from &&
         t.find_first_not_of("0123456789", from) == std::string::npos;
}

// Whether t names something that could be read as a file, not a folder.
bool names_file(const std::string &t) {
  // stat() follows links, so a link to a folder is refused too, while a pipe or a device passes.
  struct stat s {};
  return !t.empty() && stat(t.c_str(), &s) == 0 && !S_ISDIR(s.st_mode);
}

// The message for an argument that is not taken.
void refuse(const std::string &a, bool options, bool tally) {
  // Numbers come first, so that -5 gets the hint about standard input and not "unknown option".
  if (numeral(a)) {
    fail("unexpected argument ", quote(a),
         "; the count and values go on standard input, as in "
         "'echo 3 1 2 3 | subset-sum-mode'");
  } else if (options && a.size() > 1 && a[0] == '-') {
    fail("unknown option ", quote(a), "; try 'subset-sum-mode --help'");
  } else if (names_file(a)) {
    // quote() may cut the name, but shell_word() gives it whole, so the command can be pasted.
    fail("unexpected argument ", quote(a),
         "; to read the file, give it on standard input: "
         "subset-sum-mode ",
         tally ? "--tally < " : "< ", shell_word(a));
  } else {
    fail("unexpected argument ", quote(a), "; try 'subset-sum-mode --help'");
  }
}

} // namespace

std::optional<int> read_options(int argc, char **argv, bool &tally) {
  bool options = true, dash = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (options && (a == "--help" || a == "-h" || a == "--version")) {
      // finish() reports errno after a failed write, so a value left by an earlier call must not
      // remain.
      errno = 0;
      std::cout << (a == "--version"
                        ? "subset-sum-mode " SUBSET_SUM_MODE_VERSION "\n"
                        : usage);
      return finish();
    }
    if (options && a == "--tally") {
      tally = true;
    } else if (options && a == "--") {
      // From here "--tally" or another "--" is refused, but a first "-" is still taken.
      options = false;
    } else if (a == "-" && !dash) { // standard input, once
      dash = true;
    } else {
      refuse(a, options, tally);
      return 2;
    }
  }
  return std::nullopt;
}
