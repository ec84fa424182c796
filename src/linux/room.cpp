// Linux overcommits memory: a tally larger than the machine can hold would
// not fail to allocate; the kernel would kill the process later. So the run
// takes a budget at its start, the least of what is left of the memory and
// an address-space limit already set, and makes it its own address-space
// limit, where the tally's allocations fail. While the tally grows, what is
// left is read again every few MiB, and while the output is written, every
// few hundredths of a second (and every few MiB written to a file kept in
// memory), so that runs that share a group or the machine each stop when
// their common room is used up, and a run that holds its tally while its
// output goes to a slow reader leaves the room to a neighbour that grows
// meanwhile. The rule that judges each reading is budget.h's.
#include "room.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "budget.h"
#include "linux/readings.h"
#include "linux/watch.h"
#include "text.h"

using budget::Bytes;
using budget::sub_sat;

Watch watch;

namespace {

// A steady clock's time, in seconds.
double seconds() {
  return std::chrono::duration<double>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Whether standard output is a file, and whether that is in memory (tmpfs,
// ramfs).
bool output_a_file() {
  struct stat file {};
  return fstat(1, &file) == 0 && S_ISREG(file.st_mode);
}
bool output_in_memory() {
  struct statfs fs {};
  return output_a_file() && fstatfs(1, &fs) == 0 &&
         (fs.f_type == 0x01021994 ||
          fs.f_type == static_cast<decltype(fs.f_type)>(0x858458f6));
}

// Standard output's offset, where it has one.
std::optional<std::uint64_t> offset() {
  const off_t at = lseek(1, 0, SEEK_CUR);
  return at >= 0 ? std::optional<std::uint64_t>(at) : std::nullopt;
}

} // namespace

Bytes Watch::start(std::uint64_t tally, bool nodes_from_new) {
  tally_ = tally;
  const long page = sysconf(_SC_PAGESIZE);
  const Bytes pages = number_in("/proc/self/statm");
  rlimit r{};
  if (page <= 0 || !pages || getrlimit(RLIMIT_AS, &r) != 0) {
    return std::nullopt;
  }
  const std::uint64_t used = *pages * static_cast<std::uint64_t>(page);
  groups_ = find_groups();
  in_memory_ = output_in_memory();
  on_disk_ = !in_memory_ && output_a_file();
  written_ = in_memory_ || on_disk_ ? offset().value_or(0) : 0;
  std::uint64_t limits = 0;
  const Bytes room = room_left(groups_, &limits);
  const double then = seconds();
  taken_ = 0;
  ceiling_ = budget::ceiling(tally);
  const bool set = r.rlim_cur != RLIM_INFINITY;
  // The data in use as a data limit counts it (VmData); where that cannot
  // be read, the whole address space, which holds it.
  rlimit d{};
  const Bytes data =
      getrlimit(RLIMIT_DATA, &d) == 0 && d.rlim_cur != RLIM_INFINITY
          ? Bytes(d.rlim_cur)
          : std::nullopt;
  const Bytes data_kib =
      data ? number_in("/proc/self/status", "VmData:") : std::nullopt;
  const budget::Plan plan =
      budget::plan({room, set ? Bytes(r.rlim_cur) : std::nullopt, used, tally,
                    nodes_from_new, data, data_kib ? *data_kib * 1024 : used});
  if (room) {
    rule_.emplace(budget::Rule::First{*room, then, plan.budget, tally, limits});
  }
  if (!plan.budget) {
    return std::nullopt; // nothing read, or more than can be addressed
  }
  spare_ = plan.spare;
  if (plan.new_limit) {
    r.rlim_cur = *plan.new_limit; // the hard limit stays as it is
    if (setrlimit(RLIMIT_AS, &r) != 0) {
      return std::nullopt;
    }
  }
  return plan.budget;
}

// A reading allocates (its files' text), and while it reads nothing is
// counted or read again; where it throws (an allocation failed), the run
// is as sound as before it.
bool Watch::short_of_room(std::uint64_t coming, bool writing) {
  struct Reading {
    bool &reading;
    explicit Reading(bool &flag) : reading(flag) { reading = true; }
    ~Reading() { reading = false; }
    Reading(const Reading &) = delete;
    Reading &operator=(const Reading &) = delete;
  } const in_progress(reading_);
  return read_short_of_room(coming, writing);
}

bool Watch::read_short_of_room(std::uint64_t coming, bool writing) {
  bool short_of_room = false;
  const bool regrouped = moved(groups_);
  if (regrouped) {
    groups_ = find_groups();
  }
  const std::uint64_t kin = writing && !in_memory_ ? kin_.growth(groups_) : 0;
  const double at = seconds();
  std::uint64_t limits = 0;
  if (const Bytes now = room_left(groups_, &limits)) {
    if (const Bytes budget =
            regrouped ? rule_->regroup(*now, taken_) : std::nullopt) {
      try {
        reason_ = " (" + amount(*budget, false) + " available)";
      } catch (const std::bad_alloc &) { // named as it was taken at the start
      }
    }
    const double rest =
        passed_ == 0 ? 0
                     : (at - output_from_) / static_cast<double>(passed_) *
                           static_cast<double>(sub_sat(entries_, passed_));
    const budget::Verdict verdict =
        rule_->judge({*now, taken_, since_, coming, at, writing, in_memory_,
                      limits, kin, cached_, rest});
    short_of_room = verdict != budget::Verdict::grow;
    if (short_of_room && verdict != budget::Verdict::budget) {
      try {
        reason_ =
            verdict == budget::Verdict::file_in_memory
                ? " to a file kept in memory (" + amount(*now, false) + " left)"
                : " (the room shared with other processes ran out, " +
                      amount(*now, false) + " left)";
      } catch (const std::bad_alloc &) { // the run's own budget is spent
      }
    }
    since_ = 0;
    cached_ = 0;
  }
  return short_of_room;
}

void Watch::count(std::uint64_t size, bool piece) {
  if (rule_ && !reading_ && (unchecked_ += size) >= budget::reading_interval) {
    unchecked_ = 0;
    exhausted_ =
        exhausted_ || short_of_room(std::min(budget::coming(size, piece),
                                             sub_sat(ceiling_, taken_)));
  }
}

void Watch::hold_allocation(std::uint64_t bytes) {
  if (!reading_) {
    since_ += bytes;
    taken_ += bytes;
  }
}

void Watch::hold_piece(std::uint64_t bytes) {
  spare_ -= bytes;
  since_ += bytes;
  taken_ += bytes;
}

// Looked at every few lines: the room is read as while the tally grew once
// a while has passed since the last reading (a reading costs far less:
// BUILDING.md), or once the bytes written to a file in memory, counted
// against the room as the tally's are, reach what the rule gave them until
// the next reading.
bool Watch::room_still() {
  if (const off_t at = in_memory_ ? lseek(1, 0, SEEK_CUR) : -1; at >= 0) {
    since_ += sub_sat(static_cast<std::uint64_t>(at), written_);
    unchecked_ += sub_sat(static_cast<std::uint64_t>(at), written_);
    written_ = static_cast<std::uint64_t>(at);
  }
  if (!budget::reading_due(unchecked_, seconds() - rule_->last_time(),
                           rule_->next_reading(), rule_->next_bytes())) {
    return true;
  }
  if (const auto at = on_disk_ ? offset() : std::nullopt) {
    cached_ += sub_sat(*at, written_);
    written_ = *at;
  }
  unchecked_ = 0;
  return !short_of_room(in_memory_ ? budget::look_bytes : 0, true);
}

// The last reading kept no room for an output to a file in memory: the
// first look reads.
void Watch::output(std::uint64_t entries) {
  output_from_ = seconds();
  entries_ = entries;
  passed_ = 0;
  unchecked_ = in_memory_ ? budget::reading_interval : 0;
}

// A reading that cannot be made while the output is written (an
// allocation failed: the run's own budget is spent) stops the output, with
// the message, rather than ending the run in the middle of it.
bool Watch::room_to_write() {
  try {
    return !budget::looked_at(static_cast<unsigned>(++passed_)) || !rule_ ||
           room_still();
  } catch (const std::bad_alloc &) {
    exhausted_ = true;
    return false;
  }
}

// Writable, so that a data limit counts it too; never touched, it costs
// no memory.
bool room_to_start() {
  // What the start needs, of address space and data.
  constexpr std::size_t start = 256 * budget::kib;
  void *const p = mmap(nullptr, start, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p != MAP_FAILED && munmap(p, start) == 0;
}

Bytes limit_memory(std::uint64_t tally, bool nodes_from_new) {
  return watch.start(tally, nodes_from_new);
}

std::uint64_t memory_needed(std::uint64_t tally) {
  return budget::room_needed(tally);
}

void output_begins(std::uint64_t entries) { watch.output(entries); }

bool room_to_write() { return watch.room_to_write(); }

const std::string &why_stopped() { return watch.reason(); }
