// The memory budget's rule, as arithmetic (src/budget.cpp), with no program
// run and no memory taken: a table of readings and the decision each must
// give, and the figures the run derives from what it read at its start.
// Every figure below is written out, none derived here from the program's
// constants: a change of any of them moves a boundary that a row stands on.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "budget.h"

namespace {

using budget::Bytes;
using budget::Verdict;

constexpr std::uint64_t KiB = std::uint64_t{1} << 10;
constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
constexpr std::uint64_t none = ~std::uint64_t{0};

const char *name(Verdict v) {
  switch (v) {
  case Verdict::grow:
    return "grow";
  case Verdict::budget:
    return "budget";
  case Verdict::shared_room:
    return "shared room";
  case Verdict::file_in_memory:
    return "file in memory";
  }
  return "?";
}

// One reading of a run, and the decision it must give.
// One reading of a run, and the decision it must give; then the limits read
// (as one figure), what runs of its own kind took, what it wrote to a file
// on a disk, and how long the rest of its output takes.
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

// A run that starts with 128 MiB left keeps a margin of 2 MiB (a 128th and
// 1 MiB) and takes a budget of 126 MiB. Its tally of 200 MiB does not fit;
// one of 64 MiB fits, and may reach 256 KiB (a 256th) past its bound.
constexpr budget::Rule::First big{128 * MiB, 0, 126 * MiB, 200 * MiB};
constexpr budget::Rule::First fits{128 * MiB, 0, 126 * MiB, 64 * MiB};

const std::vector<RuleCase> rule_cases = {
    // What the run keeps: the margin read at its start and what it takes
    // before its next reading.
    {"margin and coming, room enough",
     big,
     {{4 * MiB, 8 * MiB, 8 * MiB, 2 * MiB, 1, growing, to_pipe,
       Verdict::grow}}},
    {"margin and coming, a byte short: the room shared ran out",
     big,
     {{4 * MiB - 1, 8 * MiB, 8 * MiB, 2 * MiB, 1, growing, to_pipe,
       Verdict::shared_room}}},
    {"a byte short with the budget spent: the run's own budget",
     big,
     {{4 * MiB - 1, 125 * MiB, 8 * MiB, 2 * MiB, 1, growing, to_pipe,
       Verdict::budget}}},
    // Which cause: what the room lost since the start, but for the margin
    // (what the kernel charges the run besides), is the run's own.
    {"the room lost is the run's own but for the margin: its own budget",
     big,
     {{4 * MiB - 1, 122 * MiB + 1, 8 * MiB, 2 * MiB, 1, growing, to_pipe,
       Verdict::budget}}},
    {"a byte more lost than the run took and the margin: the room shared",
     big,
     {{4 * MiB - 1, 122 * MiB, 8 * MiB, 2 * MiB, 1, growing, to_pipe,
       Verdict::shared_room}}},
    {"the margin is the start's, not the room's now",
     {256 * MiB, 0, 252 * MiB, 200 * MiB},
     {{5 * MiB, 8 * MiB, 8 * MiB, 2 * MiB, 1, growing, to_pipe, Verdict::grow},
      {5 * MiB - 1, 8 * MiB, 0, 2 * MiB, 2, growing, to_pipe,
       Verdict::shared_room}}},

    // The first reading has no reading before it: what the others took
    // since the start is no rate.
    {"the first reading: what others took is no rate",
     big,
     {{30 * MiB, 2 * MiB, 2 * MiB, 2 * MiB, 1, growing, to_pipe,
       Verdict::grow}}},

    // The rate rule: what the others took since the last reading, twice
    // over, over as long as that reading took. From 36 MiB, a second
    // later, the run having taken 2 MiB: with 24 MiB left the others took
    // 10 MiB, and 20 MiB are left past the 4 MiB kept: just enough.
    {"the rate: just room for twice what others take",
     big,
     {{36 * MiB, 8 * MiB, 8 * MiB, 2 * MiB, 1, growing, to_pipe, Verdict::grow},
      {24 * MiB, 10 * MiB, 2 * MiB, 2 * MiB, 2, growing, to_pipe,
       Verdict::grow}}},
    {"the rate: a byte less, and the room shared ran out",
     big,
     {{36 * MiB, 8 * MiB, 8 * MiB, 2 * MiB, 1, growing, to_pipe, Verdict::grow},
      {24 * MiB - 1, 10 * MiB, 2 * MiB, 2 * MiB, 2, growing, to_pipe,
       Verdict::shared_room}}},
    {"the rate: what the run took itself is not the others'",
     big,
     {{36 * MiB, 8 * MiB, 8 * MiB, 2 * MiB, 1, growing, to_pipe, Verdict::grow},
      {12 * MiB, 32 * MiB, 24 * MiB, 2 * MiB, 2, growing, to_pipe,
       Verdict::grow}}},
    {"the rate: a reading sooner than the one before is no faster",
     big,
     {{36 * MiB, 8 * MiB, 8 * MiB, 2 * MiB, 1, growing, to_pipe, Verdict::grow},
      {24 * MiB, 10 * MiB, 2 * MiB, 2 * MiB, 1.5, growing, to_pipe,
       Verdict::grow}}},
    // Two seconds after a reading that took one, what the others took
    // counts half: with 19 MiB left they took 15 MiB, and 15 MiB are left
    // past the 4 MiB kept.
    {"the rate: over as long as the reading before took",
     big,
     {{36 * MiB, 8 * MiB, 8 * MiB, 2 * MiB, 1, growing, to_pipe, Verdict::grow},
      {19 * MiB, 10 * MiB, 2 * MiB, 2 * MiB, 3, growing, to_pipe,
       Verdict::grow}}},
    {"the rate over longer: a byte less",
     big,
     {{36 * MiB, 8 * MiB, 8 * MiB, 2 * MiB, 1, growing, to_pipe, Verdict::grow},
      {19 * MiB - 1, 10 * MiB, 2 * MiB, 2 * MiB, 3, growing, to_pipe,
       Verdict::shared_room}}},

    // A jump: a neighbour takes much at once while the run waits (a
    // reading 100 s after the one before, which took 1 s): no rate.
    {"a jump while the run waits is no rate",
     big,
     {{60 * MiB, 8 * MiB, 8 * MiB, 2 * MiB, 1, growing, to_pipe, Verdict::grow},
      {8 * MiB, 10 * MiB, 2 * MiB, 2 * MiB, 101, growing, to_pipe,
       Verdict::grow}}},
    {"a jump: what is left still keeps the margin",
     big,
     {{60 * MiB, 8 * MiB, 8 * MiB, 2 * MiB, 1, growing, to_pipe, Verdict::grow},
      {4 * MiB - 1, 10 * MiB, 2 * MiB, 2 * MiB, 101, growing, to_pipe,
       Verdict::shared_room}}},

    // The output phase: to a pipe or a file on disk the output costs the
    // kernel nothing, and no margin is kept; to a file kept in memory it
    // does, and the room that file took is named.
    {"writing to a pipe keeps no margin",
     big,
     {{1, 200 * MiB, 0, 0, 1, writing, to_pipe, Verdict::grow}}},
    {"writing to a pipe, nothing left",
     big,
     {{0, 200 * MiB, 0, 1, 1, writing, to_pipe, Verdict::shared_room}}},
    {"writing to a file in memory keeps the margin and what comes",
     big,
     {{4 * MiB, 126 * MiB, 0, 2 * MiB, 1, writing, to_memory, Verdict::grow},
      {4 * MiB - 1, 126 * MiB, 0, 2 * MiB, 2, writing, to_memory,
       Verdict::file_in_memory}}},
    {"growing, with the output to a file in memory: the room shared",
     big,
     {{4 * MiB - 1, 8 * MiB, 8 * MiB, 2 * MiB, 1, growing, to_memory,
       Verdict::shared_room}}},
    {"growing, with the output to a file in memory: room enough",
     big,
     {{4 * MiB, 8 * MiB, 8 * MiB, 2 * MiB, 1, growing, to_memory,
       Verdict::grow}}},
    {"while writing, a spent budget is not the cause",
     big,
     {{0, 200 * MiB, 0, 1, 1, writing, to_memory, Verdict::file_in_memory}}},
    {"writing, the others' rate still counts",
     big,
     {{36 * MiB, 100 * MiB, 0, 0, 1, writing, to_pipe, Verdict::grow},
      {24 * MiB, 100 * MiB, 0, 0, 2, writing, to_pipe, Verdict::grow}}},
    {"writing, the others' rate: a byte less",
     big,
     {{36 * MiB, 100 * MiB, 0, 0, 1, writing, to_pipe, Verdict::grow},
      {24 * MiB - 1, 100 * MiB, 0, 0, 2, writing, to_pipe,
       Verdict::shared_room}}},

    // A tally whose bound fits its budget: 64 MiB and a 256th, 64.25 MiB,
    // and no more; no reading keeps room for bytes past it.
    {"a fitting tally keeps room only for what its bound still takes",
     fits,
     {{2 * MiB + 512 * KiB, 63 * MiB + 768 * KiB, 2 * MiB, 2 * MiB, 1, growing,
       to_pipe, Verdict::grow}}},
    {"a fitting tally, a byte short",
     fits,
     {{2 * MiB + 512 * KiB - 1, 63 * MiB + 768 * KiB, 2 * MiB, 2 * MiB, 1,
       growing, to_pipe, Verdict::shared_room}}},
    {"a fitting tally at its bound keeps only the margin",
     fits,
     {{2 * MiB, 64 * MiB + 256 * KiB, 2 * MiB, 2 * MiB, 1, growing, to_pipe,
       Verdict::grow}}},
    // Once it is built, what comes is the output's, which its bound does
    // not cap.
    {"a fitting tally while writing to a file in memory keeps what comes",
     fits,
     {{4 * MiB, 64 * MiB + 256 * KiB, 0, 2 * MiB, 1, writing, to_memory,
       Verdict::grow},
      {4 * MiB - 1, 64 * MiB + 256 * KiB, 0, 2 * MiB, 2, writing, to_memory,
       Verdict::file_in_memory}}},
    // A bound of the budget itself fits (and may take 504 KiB past it); one
    // a byte larger does not, and keeps room for all that comes.
    {"a tally of its budget fits",
     {128 * MiB, 0, 126 * MiB, 126 * MiB},
     {{2 * MiB, 126 * MiB + 504 * KiB, 2 * MiB, 2 * MiB, 1, growing, to_pipe,
       Verdict::grow}}},
    {"a tally a byte past its budget does not",
     {128 * MiB, 0, 126 * MiB, 126 * MiB + 1},
     {{2 * MiB, 126 * MiB + 504 * KiB, 2 * MiB, 2 * MiB, 1, growing, to_pipe,
       Verdict::budget}}},
    // Where the room is more than the run's address space holds, it takes
    // no budget, and none is spent: a room that runs out is the others'.
    {"no budget: the room ran out, not a budget",
     {128 * MiB, 0, std::nullopt, 200 * MiB},
     {{4 * MiB - 1, 8 * MiB, 8 * MiB, 2 * MiB, 1, growing, to_pipe,
       Verdict::shared_room}}},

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

// A case as a failure names it.
void PrintTo(const RuleCase &c, std::ostream *os) { *os << c.name; }

class RuleTable : public testing::TestWithParam<RuleCase> {};

TEST_P(RuleTable, EachReadingGivesItsDecision) {
  const RuleCase &c = GetParam();
  budget::Rule rule(c.first);
  int k = 0;
  for (const Step &s : c.steps) {
    ++k;
    const Verdict got =
        rule.judge({s.room, s.held, s.since, s.coming, s.time, s.writing,
                    s.in_memory, s.limits, s.kin, s.cached, s.rest});
    EXPECT_EQ(name(got), std::string(name(s.verdict))) << "reading " << k;
    EXPECT_EQ(rule.last_time(), s.time) << "reading " << k;
  }
}

// A case's name as a test's: its words joined by underscores.
template <class Case>
std::string case_name(const testing::TestParamInfo<Case> &info) {
  std::string s;
  for (const char *p = info.param.name; *p != '\0'; ++p) {
    const char c = *p;
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                      (c >= '0' && c <= '9');
    if (word) {
      s += c;
    } else if (!s.empty() && s.back() != '_') {
      s += '_';
    }
  }
  return s;
}

INSTANTIATE_TEST_SUITE_P(Budget, RuleTable, testing::ValuesIn(rule_cases),
                         case_name<RuleCase>);

// What a run plans at its start, from the room read, the address-space
// limit set and its input's bound: its budget, the limit it sets, and what
// its pieces may take (below the limit it sets, its reach). The run uses
// 10 MiB of address space by then, and no data limit is set.
struct PlanCase {
  const char *name;
  budget::Start start; // room, address limit, used, tally, nodes from new,
                       // data limit, data used
  budget::Plan plan;   // budget, new limit, spare, reach
};

const std::vector<PlanCase> plan_cases = {
    {"nothing read: no budget",
     {std::nullopt, std::nullopt, 10 * MiB, 64 * MiB, false, std::nullopt, 0},
     {std::nullopt, std::nullopt, none, 0}},
    // The room less its margin; the limit set 1 MiB past the budget, for
    // all but the pieces.
    {"the room less its margin",
     {128 * MiB, std::nullopt, 10 * MiB, 200 * MiB, false, std::nullopt, 0},
     {126 * MiB, 137 * MiB, 126 * MiB, 126 * MiB}},
    {"nodes from operator new keep no reserve",
     {128 * MiB, std::nullopt, 10 * MiB, 200 * MiB, true, std::nullopt, 0},
     {126 * MiB, 136 * MiB, 126 * MiB, 126 * MiB}},
    {"a fitting tally well within its budget reaches the budget",
     {128 * MiB, std::nullopt, 10 * MiB, 64 * MiB, false, std::nullopt, 0},
     {126 * MiB, 137 * MiB, 126 * MiB, 126 * MiB}},
    // 125 MiB, a 256th (500 KiB) and 1 MiB past its bound, and 4 MiB more
    // for the links and page ends of its pieces.
    {"a fitting tally that all but fills its budget reaches past it",
     {128 * MiB, std::nullopt, 10 * MiB, 125 * MiB, false, std::nullopt, 0},
     {126 * MiB, 141 * MiB + 500 * KiB, 130 * MiB + 500 * KiB,
      130 * MiB + 500 * KiB}},
    {"a fitting tally from operator new reaches as far",
     {128 * MiB, std::nullopt, 10 * MiB, 125 * MiB, true, std::nullopt, 0},
     {126 * MiB, 140 * MiB + 500 * KiB, 130 * MiB + 500 * KiB,
      130 * MiB + 500 * KiB}},
    // An address-space limit's room is exact: no margin.
    {"a tighter limit set is the budget, and stays",
     {128 * MiB, 50 * MiB, 10 * MiB, 200 * MiB, false, std::nullopt, 0},
     {40 * MiB, std::nullopt, 39 * MiB, 40 * MiB}},
    {"a tighter limit of little room keeps a quarter of it",
     {128 * MiB, 12 * MiB, 10 * MiB, 200 * MiB, false, std::nullopt, 0},
     {2 * MiB, std::nullopt, 1 * MiB + 512 * KiB, 2 * MiB}},
    {"a tighter limit, nodes from operator new: no reserve",
     {128 * MiB, 12 * MiB, 10 * MiB, 200 * MiB, true, std::nullopt, 0},
     {2 * MiB, std::nullopt, 2 * MiB, 2 * MiB}},
    {"a limit set and no room read",
     {std::nullopt, 50 * MiB, 10 * MiB, 200 * MiB, false, std::nullopt, 0},
     {40 * MiB, std::nullopt, 39 * MiB, 40 * MiB}},
    {"a looser limit set is lowered",
     {128 * MiB, 1024 * MiB, 10 * MiB, 200 * MiB, false, std::nullopt, 0},
     {126 * MiB, 137 * MiB, 126 * MiB, 126 * MiB}},
    {"a limit just above the one the run would set is lowered",
     {128 * MiB, 137 * MiB + 1, 10 * MiB, 200 * MiB, false, std::nullopt, 0},
     {126 * MiB, 137 * MiB, 126 * MiB, 126 * MiB}},
    {"a limit where the run would set it stays",
     {128 * MiB, 137 * MiB, 10 * MiB, 200 * MiB, false, std::nullopt, 0},
     {126 * MiB, std::nullopt, 126 * MiB, 126 * MiB}},
    {"a limit below what the start uses leaves nothing",
     {128 * MiB, 8 * MiB, 10 * MiB, 200 * MiB, false, std::nullopt, 0},
     {0, std::nullopt, 0, 0}},
    {"more than the address space can still hold is no budget",
     {128 * MiB, std::nullopt, SIZE_MAX - 64 * MiB, 64 * MiB, false,
      std::nullopt, 0},
     {std::nullopt, std::nullopt, none, 0}},
};

std::string bytes(const Bytes &b) { return b ? std::to_string(*b) : "none"; }

void PrintTo(const PlanCase &c, std::ostream *os) { *os << c.name; }

class PlanTable : public testing::TestWithParam<PlanCase> {};

TEST_P(PlanTable, TheStartGivesItsPlan) {
  const budget::Plan &want = GetParam().plan;
  const budget::Plan got = budget::plan(GetParam().start);
  EXPECT_EQ(bytes(got.budget), bytes(want.budget));
  EXPECT_EQ(bytes(got.new_limit), bytes(want.new_limit));
  EXPECT_EQ(got.spare, want.spare);
  if (got.budget) {
    EXPECT_EQ(got.reach, want.reach);
  }
}

INSTANTIATE_TEST_SUITE_P(Budget, PlanTable, testing::ValuesIn(plan_cases),
                         case_name<PlanCase>);

// The figures the run names and keeps, from what its input's bound takes.
TEST(Figures, MarginCeilingAndTheRoomNeeded) {
  EXPECT_EQ(budget::margin(0), 1 * MiB);
  EXPECT_EQ(budget::margin(128 * MiB - 1), 2 * MiB - 1);
  EXPECT_EQ(budget::margin(128 * MiB), 2 * MiB);
  EXPECT_EQ(budget::ceiling(0), 1 * MiB);
  EXPECT_EQ(budget::ceiling(64 * MiB), 65 * MiB + 256 * KiB);
  // 2^22 sums of 48 bytes, the message's "about 196.6 MiB"; 2^20 of 48.
  EXPECT_EQ(budget::room_needed(192 * MiB), 206065825u);
  EXPECT_EQ(budget::room_needed(48 * MiB), 53881944u);
  EXPECT_EQ(budget::room_needed(0), 3 * MiB + 8256);
}

// What a reading keeps room for, of what the run takes before the next:
// the next piece, or, where the nodes come from operator new, as much as
// it takes before the reading after (2 MiB), however small the node that
// set off this one.
TEST(Figures, WhatComesBeforeTheNextReading) {
  EXPECT_EQ(budget::coming(2 * MiB, true), 2 * MiB);
  EXPECT_EQ(budget::coming(4096, true), 4096u);
  EXPECT_EQ(budget::coming(48, false), 2 * MiB);
  EXPECT_EQ(budget::coming(64, false), 2 * MiB);
}

// A new piece for the tally's nodes, on pages of 4 KiB: 2 MiB, or what the
// bound can still fill, or what one node needs, whichever binds.
TEST(Figures, APiecesBytes) {
  EXPECT_EQ(budget::piece_bytes({3 * MiB, 64}, 4096), 2 * MiB);
  EXPECT_EQ(budget::piece_bytes({2 * MiB + 1, 64}, 4096), 2 * MiB);
  EXPECT_EQ(budget::piece_bytes({2 * MiB - 4096 + 1, 64}, 4096), 2 * MiB);
  EXPECT_EQ(budget::piece_bytes({1 * MiB + 16, 64}, 4096), 1 * MiB + 4096);
  EXPECT_EQ(budget::piece_bytes({16, 64}, 4096), 4096u);
  EXPECT_EQ(budget::piece_bytes({16, 3 * MiB + 16}, 4096), 3 * MiB + 4096);
  EXPECT_EQ(budget::piece_bytes({3 * MiB, 2 * MiB + 4096}, 65536),
            2 * MiB + 65536);
}

// While the output is written, the room is looked at every 1024 lines, and
// read again once 2 MiB (or what the rule gave) were written to a file in
// memory or a twentieth of a second has passed since the last reading.
TEST(Figures, ReadingsWhileWriting) {
  EXPECT_FALSE(budget::looked_at(1));
  EXPECT_FALSE(budget::looked_at(512));
  EXPECT_FALSE(budget::looked_at(1023));
  EXPECT_TRUE(budget::looked_at(1024));
  EXPECT_FALSE(budget::looked_at(1025));
  EXPECT_TRUE(budget::looked_at(3072));
  EXPECT_FALSE(budget::reading_due(0, 0));
  EXPECT_FALSE(budget::reading_due(2 * MiB - 1, 0.049));
  EXPECT_TRUE(budget::reading_due(2 * MiB, 0));
  EXPECT_TRUE(budget::reading_due(0, 0.05));
  EXPECT_TRUE(budget::reading_due(0, 3));
  EXPECT_FALSE(budget::reading_due(64 * KiB - 1, 0, 0.05, 64 * KiB));
  EXPECT_TRUE(budget::reading_due(64 * KiB, 0, 0.05, 64 * KiB));
}

// A run moved into other groups that leave less room than its budget takes
// its budget afresh: what it holds and that room less its margin (50 MiB
// less a 128th and 1 MiB, 48.6 MiB); one that took none takes one. Where
// they leave more (108 MiB: with the 20 MiB it holds, 126.2 past the
// margin), the budget stays.
TEST(Budget, AMovedRunTakesItsBudgetAfresh) {
  const struct {
    Bytes first, budget;
    std::uint64_t room;
  } table[] = {
      {126 * MiB, 20 * MiB + 48 * MiB + 624 * KiB, 50 * MiB},
      {std::nullopt, 20 * MiB + 48 * MiB + 624 * KiB, 50 * MiB},
      {126 * MiB, std::nullopt, 200 * MiB},
      {126 * MiB, std::nullopt, 108 * MiB},
  };
  for (const auto &t : table) {
    SCOPED_TRACE(std::to_string(t.room / MiB) + " MiB left, " +
                 (t.first ? "a budget" : "no budget") + " at the start");
    budget::Rule rule({128 * MiB, 0, t.first, 200 * MiB});
    EXPECT_EQ(rule.regroup(t.room, 20 * MiB), t.budget);
  }
}

// An output to a file in memory is read again before it can take the room
// past the margin (2 MiB here) and what the others would take: at the first
// look after the bytes given, which may come 64 KiB later (what 1024 lines
// and the stream's buffer can hold), so those are given less 64 KiB; 2 MiB
// at most, and none (a reading at the next look) where only 64 KiB are
// left. The run keeps that much besides the margin: a byte less, and it
// stops.
TEST(Budget, AnOutputInMemoryIsReadBeforeItTakesTheMargin) {
  const struct {
    std::uint64_t room, next;
    bool others; // others took 1 MiB since the reading before, a second ago
    Verdict verdict;
  } table[] = {
      {10 * MiB, 2 * MiB, false, Verdict::grow},
      {4 * MiB + 64 * KiB, 2 * MiB, false, Verdict::grow},
      {3 * MiB, 1 * MiB - 64 * KiB, false, Verdict::grow},
      {2 * MiB + 100 * KiB, 36 * KiB, false, Verdict::grow},
      {2 * MiB + 64 * KiB, 0, false, Verdict::grow},
      {2 * MiB + 64 * KiB - 1, 0, false, Verdict::file_in_memory},
      // Twice the others' 1 MiB a second, for the second to the next
      // reading, is 2 MiB: from 5 MiB, 1 MiB is left past the margin.
      {5 * MiB, 1 * MiB - 64 * KiB, true, Verdict::grow},
  };
  for (const auto &t : table) {
    SCOPED_TRACE(std::to_string(t.room) + " bytes left");
    budget::Rule rule(big);
    if (t.others) {
      rule.judge(
          {t.room + 1 * MiB, 126 * MiB, 0, 64 * KiB, 1, writing, to_memory});
    }
    const Verdict got = rule.judge({t.room, 126 * MiB, 0, 64 * KiB,
                                    t.others ? 2.0 : 1.0, writing, to_memory});
    EXPECT_EQ(name(got), std::string(name(t.verdict)));
    if (got == Verdict::grow) {
      EXPECT_EQ(rule.next_bytes(), t.next);
    }
  }
}

// A tally entry: a node of three links, a colour, a sum and a count; from
// operator new, with the allocator's header, rounded up to its alignment.
TEST(Figures, EntryBytes) {
  if (sizeof(void *) == 8) {
    EXPECT_EQ(budget::entry_bytes(false), 48u);
    EXPECT_EQ(budget::entry_bytes(true), 64u);
  } else {
    EXPECT_EQ(budget::entry_bytes(false), 32u);
    // 36 bytes, rounded up to an alignment of 16 (i386) or 8 (arm).
    EXPECT_EQ(budget::entry_bytes(true),
              alignof(std::max_align_t) == 16 ? 48u : 40u);
  }
}

} // namespace
