// The memory budget's rule (src/budget.cpp) once the tally is built, and
// the readings it is given beyond the room: a limit that changed, what runs
// of this program took, what the run wrote to a file on a disk, and how
// long the rest of its output takes. Arithmetic only: no program is run
// and no memory taken. Each row's figures are written out.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "budget.h"

namespace {

using budget::Verdict;

constexpr std::uint64_t KiB = std::uint64_t{1} << 10;
constexpr std::uint64_t MiB = std::uint64_t{1} << 20;

// One reading of a run and the decision it must give; then the limits read
// (as one figure), what runs of its own kind took, what it wrote to a disk
// and how long the rest of its output takes.
struct Step {
  std::uint64_t room, held, since, coming;
  double time;
  bool writing, in_memory;
  Verdict verdict;
  std::uint64_t limits = 0, kin = 0, cached = 0;
  double rest = 0;
};
constexpr bool growing = false, writing = true;
constexpr bool to_pipe = false, to_memory = true;

struct RuleCase {
  const char *name;
  budget::Rule::First first; // room, time, budget, tally
  std::vector<Step> steps;
};

// A run that starts with 128 MiB left: a margin of 2 MiB, a budget of
// 126 MiB, a tally of 200 MiB that does not fit.
constexpr budget::Rule::First big{128 * MiB, 0, 126 * MiB, 200 * MiB};

const std::vector<RuleCase> rule_cases = {
    // A limit that changed between two readings moves the room by as much,
    // which no one took: no rate. The same fall with the limits as they
    // were is the others' (as above).
    {"a limit that changed is no rate",
     big,
     {{100 * MiB, 8 * MiB, 8 * MiB, 2 * MiB, 1, growing, to_pipe, Verdict::grow,
       7},
      {20 * MiB, 10 * MiB, 2 * MiB, 2 * MiB, 2, growing, to_pipe, Verdict::grow,
       8}}},
    {"the same fall under the same limits is a rate",
     big,
     {{100 * MiB, 8 * MiB, 8 * MiB, 2 * MiB, 1, growing, to_pipe, Verdict::grow,
       7},
      {20 * MiB, 10 * MiB, 2 * MiB, 2 * MiB, 2, growing, to_pipe,
       Verdict::shared_room, 7}}},

    // Once the tally is built, readings come at steady times (0.05 s): a
    // take of the others is a rate only once it has gone on for longer
    // than 0.2 s. 150 MiB taken at once, over two readings, is none.
    {"writing, a jump over two readings is no rate",
     {250 * MiB, 0, 126 * MiB, 200 * MiB},
     {{250 * MiB, 200 * MiB, 0, 0, 1.00, writing, to_pipe, Verdict::grow},
      {250 * MiB, 200 * MiB, 0, 0, 1.05, writing, to_pipe, Verdict::grow},
      {180 * MiB, 200 * MiB, 0, 0, 1.10, writing, to_pipe, Verdict::grow},
      {100 * MiB, 200 * MiB, 0, 0, 1.15, writing, to_pipe, Verdict::grow},
      {100 * MiB, 200 * MiB, 0, 0, 1.20, writing, to_pipe, Verdict::grow},
      {100 * MiB, 200 * MiB, 0, 0, 1.50, writing, to_pipe, Verdict::grow}}},
    // Going on past 0.2 s (from the reading at 1.05), it is: 30 MiB since
    // the last reading, twice over, is more than the 40 MiB left.
    {"writing, a take that goes on is a rate",
     {250 * MiB, 0, 126 * MiB, 200 * MiB},
     {{250 * MiB, 200 * MiB, 0, 0, 1.00, writing, to_pipe, Verdict::grow},
      {250 * MiB, 200 * MiB, 0, 0, 1.05, writing, to_pipe, Verdict::grow},
      {180 * MiB, 200 * MiB, 0, 0, 1.10, writing, to_pipe, Verdict::grow},
      {140 * MiB, 200 * MiB, 0, 0, 1.15, writing, to_pipe, Verdict::grow},
      {100 * MiB, 200 * MiB, 0, 0, 1.20, writing, to_pipe, Verdict::grow},
      {70 * MiB, 200 * MiB, 0, 0, 1.25, writing, to_pipe, Verdict::grow},
      {40 * MiB, 200 * MiB, 0, 0, 1.30, writing, to_pipe,
       Verdict::shared_room}}},
    // While a take is young, what it took is kept for over the 5 ms until
    // the next reading, which comes that soon: 11 MiB in 10 ms is 11 MiB
    // kept, more than the 9 MiB left.
    {"writing, a young take is kept for until the next reading",
     {30 * MiB, 0, 126 * MiB, 200 * MiB},
     {{30 * MiB, 200 * MiB, 0, 0, 1.00, writing, to_pipe, Verdict::grow},
      {20 * MiB, 200 * MiB, 0, 0, 1.01, writing, to_pipe, Verdict::grow},
      {9 * MiB, 200 * MiB, 0, 0, 1.02, writing, to_pipe,
       Verdict::shared_room}}},
    // And at least 4 MiB is kept for it, for the kernel's own charges near
    // a limit: 6.5 MiB in 50 ms, 1.3 MiB over the next 5 ms twice over,
    // and only 3.5 MiB left.
    {"writing, a young take keeps at least 4 MiB",
     {10 * MiB, 0, 126 * MiB, 200 * MiB},
     {{10 * MiB, 200 * MiB, 0, 0, 1.00, writing, to_pipe, Verdict::grow},
      {3 * MiB + 512 * KiB, 200 * MiB, 0, 0, 1.05, writing, to_pipe,
       Verdict::shared_room}}},
    // A pause no longer than 0.2 s goes on with the take.
    {"writing, a take that pauses goes on",
     {250 * MiB, 0, 126 * MiB, 200 * MiB},
     {{250 * MiB, 200 * MiB, 0, 0, 1.00, writing, to_pipe, Verdict::grow},
      {240 * MiB, 200 * MiB, 0, 0, 1.05, writing, to_pipe, Verdict::grow},
      {240 * MiB, 200 * MiB, 0, 0, 1.20, writing, to_pipe, Verdict::grow},
      {80 * MiB, 200 * MiB, 0, 0, 1.30, writing, to_pipe,
       Verdict::shared_room}}},
    // Takes of 4 MiB, 0.25 s apart: each alone is a jump, but one that
    // came twice within 2 s may come again, and twice it is kept.
    {"writing, a take that came twice is kept for",
     {30 * MiB, 0, 126 * MiB, 200 * MiB},
     {{30 * MiB, 200 * MiB, 0, 0, 1.00, writing, to_pipe, Verdict::grow},
      {26 * MiB, 200 * MiB, 0, 0, 1.05, writing, to_pipe, Verdict::grow},
      {26 * MiB, 200 * MiB, 0, 0, 1.30, writing, to_pipe, Verdict::grow},
      {22 * MiB, 200 * MiB, 0, 0, 1.35, writing, to_pipe, Verdict::grow},
      {22 * MiB, 200 * MiB, 0, 0, 1.60, writing, to_pipe, Verdict::grow},
      {8 * MiB, 200 * MiB, 0, 0, 1.70, writing, to_pipe, Verdict::grow},
      {8 * MiB - 1, 200 * MiB, 0, 0, 1.71, writing, to_pipe,
       Verdict::shared_room}}},

    // While the output takes no memory, what runs of this program in the
    // group took is no reason to stop (they stop themselves); to a file in
    // memory it is. 50 MiB in 0.25 s is 200 MiB/s: 20 MiB kept for the
    // 0.05 s to the next reading, more than the 10 MiB left.
    {"writing to a pipe, what runs of its own kind take is theirs",
     {60 * MiB, 0, 126 * MiB, 200 * MiB},
     {{60 * MiB, 200 * MiB, 0, 0, 1.00, writing, to_pipe, Verdict::grow},
      {10 * MiB, 200 * MiB, 0, 0, 1.25, writing, to_pipe, Verdict::grow, 0,
       50 * MiB}}},
    {"writing to a pipe, others' growth beside its own kind's",
     {60 * MiB, 0, 126 * MiB, 200 * MiB},
     {{60 * MiB, 200 * MiB, 0, 0, 1.00, writing, to_pipe, Verdict::grow},
      {10 * MiB, 200 * MiB, 0, 0, 1.25, writing, to_pipe, Verdict::shared_room,
       0, 14 * MiB}}},
    {"writing to a file in memory, its own kind's growth counts",
     {60 * MiB, 0, 126 * MiB, 200 * MiB},
     {{60 * MiB, 200 * MiB, 0, 0, 1.00, writing, to_memory, Verdict::grow},
      {10 * MiB, 200 * MiB, 0, 0, 1.25, writing, to_memory,
       Verdict::file_in_memory, 0, 50 * MiB}}},

    // What the run wrote to a file on a disk since the last reading is its
    // own page cache, which the kernel counts among a group's file pages
    // only later: no one's growth. Taken by another, 1.5 MiB is a young
    // take, and leaves less than the 4 MiB kept for one.
    {"writing to a disk, the page cache written is the run's",
     {3 * MiB, 0, 126 * MiB, 200 * MiB},
     {{3 * MiB, 200 * MiB, 0, 0, 1.00, writing, to_pipe, Verdict::grow},
      {1 * MiB + 512 * KiB, 200 * MiB, 0, 0, 1.05, writing, to_pipe,
       Verdict::grow, 0, 0, 1 * MiB + 512 * KiB}}},
    {"writing to a disk, a fall past what was written is others'",
     {3 * MiB, 0, 126 * MiB, 200 * MiB},
     {{3 * MiB, 200 * MiB, 0, 0, 1.00, writing, to_pipe, Verdict::grow},
      {1 * MiB + 512 * KiB, 200 * MiB, 0, 0, 1.05, writing, to_pipe,
       Verdict::shared_room, 0, 0, 0}}},

    // Growth that leaves room for the rest of the output at the rate it
    // goes is no reason to stop: 80 MiB taken in 1.25 s since the tally was
    // built, twice over for the 0.1 s left, is 12.8 MiB of the 20 left; for
    // 1 s left, 128 MiB is more. (At its pace of 320 MiB/s since the
    // reading before, 32 MiB is kept for the next 0.05 s.)
    {"writing, growth that leaves room for the rest",
     {100 * MiB, 0, 126 * MiB, 200 * MiB},
     {{100 * MiB, 200 * MiB, 0, 0, 1.00, writing, to_pipe, Verdict::grow},
      {20 * MiB, 200 * MiB, 0, 0, 1.25, writing, to_pipe, Verdict::grow, 0, 0,
       0, 0.1}}},
    {"writing, growth that leaves too little for the rest",
     {100 * MiB, 0, 126 * MiB, 200 * MiB},
     {{100 * MiB, 200 * MiB, 0, 0, 1.00, writing, to_pipe, Verdict::grow},
      {20 * MiB, 200 * MiB, 0, 0, 1.25, writing, to_pipe, Verdict::shared_room,
       0, 0, 0, 1}}},
};

class Readings : public testing::TestWithParam<RuleCase> {};

TEST_P(Readings, EachGivesItsDecision) {
  const RuleCase &c = GetParam();
  budget::Rule rule(c.first);
  int k = 0;
  for (const Step &s : c.steps) {
    ++k;
    const Verdict got =
        rule.judge({s.room, s.held, s.since, s.coming, s.time, s.writing,
                    s.in_memory, s.limits, s.kin, s.cached, s.rest});
    EXPECT_EQ(static_cast<int>(got), static_cast<int>(s.verdict))
        << "reading " << k << " (0 grow, 1 budget, 2 shared room, 3 file in "
        << "memory)";
  }
}

std::string case_name(const testing::TestParamInfo<RuleCase> &info) {
  std::string s;
  for (const char *p = info.param.name; *p != '\0'; ++p) {
    const char c = *p;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
        (c >= '0' && c <= '9')) {
      s += c;
    } else if (!s.empty() && s.back() != '_') {
      s += '_';
    }
  }
  return s;
}

INSTANTIATE_TEST_SUITE_P(Rule, Readings, testing::ValuesIn(rule_cases),
                         case_name);

} // namespace
