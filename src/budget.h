// The memory budget's rule, as arithmetic only: what a run may take, what
// it keeps in reserve, and when it stops. The readings it judges come from
// the platform (linux/room.cpp); nothing here reads or writes anything.
#ifndef SUBSET_SUM_MODE_BUDGET_H
#define SUBSET_SUM_MODE_BUDGET_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace budget {

using Bytes = std::optional<std::uint64_t>; // none: not known

constexpr std::uint64_t kib = std::uint64_t{1} << 10;
constexpr std::uint64_t mib = std::uint64_t{1} << 20;

// The margin kept below the room that the memory or a cgroup leaves, for
// what the kernel charges the run beyond its address space (page tables, a
// 512th of it at most; its own structures and the pages of the first
// mappings touched later) and for a tally's slack: a share of that room and
// a fixed amount. A budget from an address-space limit is exact and keeps
// none.
constexpr std::uint64_t margin_share = 128; // a 128th
constexpr std::uint64_t margin_fixed = 1 * mib;
// What a tally may take past its input's bound where the standard
// allocator serves its nodes (their headers and page ends): a share of the
// bound and a fixed amount.
constexpr std::uint64_t slack_share = 256; // a 256th
constexpr std::uint64_t slack_fixed = 1 * mib;
// The room is read again each time the run has taken this much.
constexpr std::uint64_t reading_interval = 2 * mib;
// While the output is written, the room is looked at every this many
// lines, and read once this long has passed since the last reading.
constexpr unsigned write_lines = 1024;
static_assert((write_lines & (write_lines - 1)) == 0, "a mask of lines");
constexpr double write_interval = 0.05; // seconds
// The most that the output writes between two looks: its lines (two
// numbers of at most 20 characters, each with one character after it) and
// what the stream held back before (its buffer). To a file in memory, the
// room is read again before the output can pass the margin kept.
constexpr std::uint64_t look_bytes = 64 * kib;
static_assert(write_lines * 42 + BUFSIZ <= look_bytes, "a look's bytes");
// What others took since the last reading, as a rate, is kept twice over.
constexpr double rate_factor = 2;
// Once the tally is built: what others take between two readings up to
// this much is within what the kernel's counts of a group waver by, and
// counts as a rate at once; more is a take, which is a rate only once
// the others have gone on taking for longer than a jump lasts (a pause
// shorter than that goes on with it). A take that came twice within a
// while may come again: twice the smaller of the two largest is kept.
constexpr std::uint64_t quiet = 1 * mib;
constexpr double jump_time = 0.2; // seconds
// While a take is younger than that, what it took is kept for only over
// this long, and the room read again as soon: a take that goes on fast
// into little room still stops the run in time.
constexpr double jump_interval = 0.005; // seconds
// And at least this much is kept for it, as past growth that leaves room
// for the rest of the output: near a group's limit, the kernel's own
// charges (batched per processor, page tables, pipe buffers) run ahead of
// what a reading shows.
constexpr std::uint64_t charge_slack = 4 * mib;
constexpr double take_window = 2.0; // seconds
constexpr int takes_kept = 8;
// The most that the tally takes in one piece of memory of its own.
constexpr std::uint64_t piece = 2 * mib;
// What a run holds besides its tally by the time it writes its output (its
// first pages and the kernel's structures for it: BUILDING.md), counted in
// the room it needs, so that the room it has left then is not within what
// the kernel's counts of a group's memory waver by.
constexpr std::uint64_t held_besides_tally = 2 * mib;
// How far the address-space limit reaches past the most a fitting tally can
// take.
constexpr std::uint64_t reach_beyond = 4 * mib;
// Kept below an address-space or data limit for all but the tally's
// pieces, where the nodes come from them (the room readings, the messages,
// the heap's growth and the stack's): this much, and of a tighter limit
// already set, a share of its room at most.
constexpr std::uint64_t reserve_fixed = 1 * mib;
constexpr std::uint64_t reserve_share = 4; // a quarter

// a - b, or 0 where b is larger.
constexpr std::uint64_t sub_sat(std::uint64_t a, std::uint64_t b) {
  return a < b ? 0 : a - b;
}

// What the run takes before its next reading, where the room is read as it
// takes size bytes: a piece, read before each piece; nodes from operator
// new, read every reading interval.
constexpr std::uint64_t coming(std::uint64_t size, bool from_pieces) {
  return from_pieces ? size : reading_interval;
}

// The bytes of a new piece for the tally's nodes: a piece, or what the
// input's bound can still fill where that is less, or what the node asked
// for needs where that is more; rounded up to pages.
struct Ask {
  std::uint64_t fills; // what the bound can still fill, with the piece's link
  std::uint64_t needs; // what the node needs, with the link and its alignment
};
std::uint64_t piece_bytes(const Ask &ask, std::uint64_t page);

// While the output is written: whether the room is looked at after this
// many lines, and whether it is read again, with unchecked bytes written
// to a file in memory and seconds passed since the last reading, and the
// time and the bytes the rule gave until the next (Rule::next_reading(),
// Rule::next_bytes()).
constexpr bool looked_at(unsigned lines) {
  return (lines & (write_lines - 1)) == 0;
}
bool reading_due(std::uint64_t unchecked, double since,
                 double next = write_interval,
                 std::uint64_t bytes = reading_interval);

// The bytes of one tally entry: a tree node (a colour and three links) with
// its sum and count, as a pool or the run's pieces serve it; from operator
// new, the standard allocator adds its header and rounds up to its
// alignment (16 bytes on Linux, 8 in WebAssembly).
std::uint64_t entry_bytes(bool nodes_from_new);

// The margin kept below a room read from the memory or a cgroup.
std::uint64_t margin(std::uint64_t room);
// The most that a tally whose input's bound takes tally bytes can take.
std::uint64_t ceiling(std::uint64_t tally);
// What a run whose input's bound takes tally bytes needs, the figure its
// message names after "about": with that much memory available, or a
// cgroup of that size to itself, the tally finishes.
std::uint64_t room_needed(std::uint64_t tally);

// The budget and the address-space limit of a run, from what was read at
// its start. A data limit (ulimit -d: private writable memory, the tally's
// pieces and the heap among it) binds as an address-space limit does.
struct Start {
  Bytes room;          // what the memory and the cgroups leave; none: unread
  Bytes address_limit; // the address-space limit set; none: none set
  std::uint64_t used;  // the address space in use
  std::uint64_t tally; // what the input's bound on its sums takes
  bool nodes_from_new; // the nodes come from operator new, not from pieces
  Bytes data_limit;    // the data limit set; none: none set
  std::uint64_t data_used; // the data in use
};
struct Plan {
  Bytes budget;        // none: no budget (nothing read, or more than fits)
  Bytes new_limit;     // the address-space limit to set; none: keep the one set
  std::uint64_t spare; // what the pieces may take below the limits kept, or
                       // below the one the run sets (its reach)
  std::uint64_t reach; // what they may take below a limit the run sets
};
Plan plan(const Start &start);

// One reading of the room, as the run judges it.
struct Reading {
  std::uint64_t room;   // what the memory and the cgroups leave now
  std::uint64_t held;   // what the run has taken for its tally in all
  std::uint64_t since;  // what the run took since the last reading
  std::uint64_t coming; // what it takes before its next reading
  double time;          // when, in seconds
  bool writing;         // its tally built: scanning it and writing it out
  bool in_memory;       // the output goes to a file kept in memory
  // The limits read, as one figure: where one changed since the last
  // reading, what the room moved by is no one's rate.
  std::uint64_t limits = 0;
  // What runs of this program in its group took since the last reading,
  // read while writing to an output that takes no memory: they stop
  // themselves before the room is gone.
  std::uint64_t kin = 0;
  // What the run wrote since the last reading to a file on a disk: its
  // page cache, which the kernel reclaims, is in a group's usage at once
  // and in its counts of file pages only later.
  std::uint64_t cached = 0;
  // While writing: how long the rest of the output takes at the rate it
  // goes; 0: not known.
  double rest = 0;
};

enum class Verdict {
  grow,           // room enough
  budget,         // the run's own budget is spent
  shared_room,    // the room shared with other processes ran out
  file_in_memory, // the output's file in memory took the room
};

// The rule: the run stops once what is left falls below the margin, what it
// takes before its next reading, and twice what the others would take at
// the rate they took since the last reading over as long as that reading
// took. (A neighbour that takes much at once, while the run waits, is no
// rate: the time since the reading before is long. Nor is what the others
// took before the first reading, which has no reading before it, nor what
// a limit that changed moved the room by.) Of a tally whose bound fits in
// the budget, the bytes past that bound (its nodes' headers, where the
// standard allocator serves them) are never touched: no reading keeps room
// for them. An output not kept in memory costs the kernel nothing: no
// margin is kept while writing it, and runs of this program take nothing
// from it (they stop themselves). Once the tally is built, readings come
// at steady times, so a jump is told by how long the others' taking
// lasts (quiet, jump_time above); and growth that leaves room for the rest
// of the output, at the rate it goes, is no reason to stop. An output to a
// file in memory is read again before it can take the room past the margin
// and what the others would take.
class Rule {
public:
  // The run's start: the room read then, and when; the budget it took from
  // it (none: more than its address space holds, which binds first), and
  // what its input's bound takes.
  struct First {
    std::uint64_t room;
    double time;
    Bytes budget;
    std::uint64_t tally;
    std::uint64_t limits = 0; // as a reading's
  };
  explicit Rule(const First &first);
  // The run was moved into other groups, which leave room now while it
  // holds held bytes: the room before is no base for a rate, nor for what
  // it took since its start, and where they leave less than its budget,
  // the budget is taken afresh, what it holds and that room less its
  // margin. Returns that budget; none where the budget stays.
  Bytes regroup(std::uint64_t room, std::uint64_t held);
  // Judges a reading, which becomes the last one.
  Verdict judge(const Reading &now);
  double last_time() const { return last_time_; }
  // While writing: how long after the last reading the next one comes, and
  // to a file in memory, after how many bytes written at most.
  double next_reading() const { return next_reading_; }
  std::uint64_t next_bytes() const { return next_bytes_; }

private:
  // What the others would take before the next reading, as kept, once the
  // tally is built; grew: what they took since the last reading.
  double theirs_writing(const Reading &now, std::uint64_t grew, double part);
  // Whether what the others took lately, at that rate over the rest of the
  // output, leaves spare, the room past what the run keeps.
  bool leaves_room(const Reading &now, std::uint64_t spare) const;

  std::uint64_t margin_, budget_, tally_;
  std::uint64_t first_room_; // what was left at the start
  std::uint64_t last_room_;  // what was left at the last reading
  double last_time_;         // when it was read
  double last_interval_ = 0; // the time between the two readings before
  std::uint64_t last_limits_ = 0;
  double next_reading_ = write_interval;
  std::uint64_t next_bytes_ = reading_interval;
  double writing_from_ = -1; // the reading before the first while writing
  // The others' taking since the tally was built: the one going on (its
  // bytes, the reading before it and its last reading that saw it), and
  // those before, each ended at the time it was last seen.
  std::uint64_t taking_ = 0;
  double taking_from_ = 0, taking_last_ = 0;
  struct Take {
    double time;
    std::uint64_t bytes;
  };
  Take takes_[takes_kept] = {};
  int next_take_ = 0;
};

} // namespace budget

#endif
