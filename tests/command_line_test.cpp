// The command line: options, usage errors, and a file named as an
// argument.
#include "harness.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Runs the program with many argument lists and checks its exit status, standard output and error
// text. Accepted command lines must end with status 0 and leave the error stream empty, while
// refused ones go through expect_refused with the exact message and status 2. Rows of arguments
// and expected text drive the tests. The last test also puts real files in a temporary directory,
// because the hint depends on what a name refers to, and has bash read the suggested name back to
// prove the quoting.
TEST(CommandLine, Options) {
  Call help{};
  help.args = {"--help"};
  help.hold_stdin = true; // none of these may wait for input
  const Result usage = run(help);
  EXPECT_EQ(usage.status, 0);
  // Searching backwards from position 0 can match only at index 0, so this demands that the help
  // begins with the usage lines; find would accept them anywhere.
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
  // Each row refers to usage.out or version instead of copying it, so both must outlive the table.
  // The other help rows are thus held to exactly what the first run printed.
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
    // Some rows have a single argument, so the size is checked before the second is read.
    SCOPED_TRACE(t.args[0] + " " + (t.args.size() > 1 ? t.args[1] : ""));
    help.args = t.args;
    const Result r = run(help);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, t.out);
    EXPECT_EQ(r.err, "");
  }

  // The input 3 1 2 3 gives three values, whose subsets sum to 0, 1, 2, 3, 1+2=3, 1+3=4, 2+3=5 and
  // 6. Only 3 comes up twice, hence "3 2" in the tally and "2", then "3 ", in the plain report.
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
  // The first bad argument from the left is reported, so "x" is refused even with --help after it.
  // After "--" an option is just an argument: --help there is unexpected, not unknown. The hint
  // about values needs an optional sign and then digits only, whatever the size: "-5" and a
  // 20-digit number get it, "1.5", "3x" and "+" do not.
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
    // The refusal must come from the arguments alone, without waiting for input.
    c.hold_stdin = true;
    expect_refused(run(c), t.err, 2);
  }
}

// What bash writes and its status for a command line of it.
Result bash(const std::string &line) {
  Result r;
  int out[2];
  if (pipe(out) != 0) {
    return r;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execl("/bin/bash", "bash", "-c", line.c_str(),
          static_cast<char *>(nullptr));
    // Reached only when execl fails. _exit skips the exit handlers and stdio buffers copied from
    // the test process, and 127 is the shell's own status for a command it cannot find.
    _exit(127);
  }
  // While the parent holds a write end, read never reports end of file and the loop below would
  // hang.
  close(out[1]);
  char buf[4096];
  // The pipe is drained before waitpid, since a child with more output than the pipe holds would
  // block and never exit.
  for (ssize_t got; (got = read(out[0], buf, sizeof buf)) > 0;) {
    r.out.append(buf, static_cast<std::size_t>(got));
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by a signal is given as a shell gives it: signal 9 becomes 137.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

TEST(CommandLine, FileNamedAsArgument) {
  // A file named as an argument gets a hint to give it on standard input,
  // its name quoted as a shell would take it; a folder, or a name that is
  // no file, gets the usual hint.
  if (target.wasm) {
    GTEST_SKIP() << "the WebAssembly program sees a file system of its own, "
                    "not the machine's files";
  }
  // mkdtemp overwrites the X's in place, so this has to be a writable array.
  char dir[] = "/tmp/subset-sum-mode-files-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr) << std::strerror(errno);
  const Removed removed{dir};
  const std::string hint =
      "; to read the file, give it on standard input: subset-sum-mode ";
  struct Row {
    std::vector<std::string> args;
    std::string err;
  };
  // The last argument of each row is the name to create. The suggestion keeps --tally but drops
  // "--", as a name after "<" cannot be taken for an option. A single quote inside quotes is
  // written '\'': close, escaped quote, reopen.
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
    // In $'...' the single quote is escaped, not the double one.
    table.push_back({{"it's\x01.txt"},
                     "unexpected argument \"it's\\x01.txt\"" + hint +
                         "< $'it\\'s\\x01.txt'"});
  }
  const std::string folder = std::string(dir) + "/folder";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << std::strerror(errno);
  std::vector<std::string> made;
  for (const Row &t : table) {
    const std::string name = std::string(dir) + "/" + t.args.back();
    // The folder already exists as a directory, and names such as values.txt occur in several rows
    // but are written once.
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
    // The names in the rows are relative, so the program must start inside dir.
    c.in_child = [&dir] { return chdir(dir) == 0; };
    const Result r = run(c);
    expect_refused(r, t.err, 2);
    // The hint's name, as bash reads it, is the file's.
    const std::size_t at = r.err.rfind("< ");
    if (!target.windows && at != std::string::npos && r.err.back() == '\n' &&
        access("/bin/bash", X_OK) == 0) {
      // Skips "< " and drops the final newline: for "< values.txt" and a newline, 13 characters
      // less 3 leave the 10 of the name.
      const std::string word = r.err.substr(at + 2, r.err.size() - at - 3);
      // The word goes in unquoted so that bash undoes the quoting itself, and %s adds no newline
      // to the name.
      const Result said = bash("printf %s " + word);
      EXPECT_EQ(said.status, 0) << word;
      EXPECT_EQ(said.out, t.args.back()) << word;
    }
  }
}

} // namespace
