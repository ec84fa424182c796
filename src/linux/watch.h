// The run's watch over its memory on Linux: its budget, what it has taken,
// and the readings of the room that it shares. One object; the allocator
// (new.cpp) and the tally's pieces (pieces.cpp) report to it.
#ifndef SUBSET_SUM_MODE_LINUX_WATCH_H
#define SUBSET_SUM_MODE_LINUX_WATCH_H

#include <cstdint>
#include <optional>
#include <string>

#include "budget.h"
#include "linux/readings.h"

class Watch {
public:
  // Takes the budget for a tally whose input's bound takes tally bytes
  // (room.h's limit_memory()).
  budget::Bytes start(std::uint64_t tally, bool nodes_from_new);
  // Counts size bytes about to be taken against the room (a piece, or from
  // operator new), reading it again every few MiB for what the run takes
  // before its next reading: once it ran out, nothing more is taken for the
  // tally.
  void count(std::uint64_t size, bool piece);
  // Counts bytes that operator new gave, but for a reading's own, which the
  // reading frees before it ends.
  void hold_allocation(std::uint64_t bytes);
  // Counts bytes of a piece taken for the tally's nodes.
  void hold_piece(std::uint64_t bytes);
  // Memory has run out: an allocation failed, or a reading said so.
  void run_out() { exhausted_ = true; }
  bool exhausted() const { return exhausted_; }
  // What the input's bound on its sums takes.
  std::uint64_t tally_bytes() const { return tally_; }
  // What the tally's pieces may still take.
  std::uint64_t spare() const { return spare_; }
  // Whether there is room to write more (room.h's room_to_write()).
  bool room_to_write();
  const std::string &reason() const { return reason_; }

private:
  // Reads what is left; true where it is too little for the coming bytes
  // (to be written, where writing). Where the room shared with others ran
  // out, reason_ says so.
  bool short_of_room(std::uint64_t coming, bool writing = false);
  bool read_short_of_room(std::uint64_t coming, bool writing);
  bool room_still();

  std::optional<budget::Rule> rule_; // none: no room was read, nothing to watch
  Groups groups_;                    // found at the start, and after a move
  std::uint64_t since_ = 0;          // what the run took since the last reading
  std::uint64_t unchecked_ = 0;      // bytes allocated since the last reading
  std::uint64_t taken_ = 0;          // bytes allocated in all
  std::uint64_t tally_ = 0;          // what the input's bound on its sums takes
  std::uint64_t ceiling_ = 0;        // the most that the tally can take
  std::uint64_t spare_ = ~std::uint64_t{0}; // what pieces may still take
  bool reading_ = false;                    // reading the room allocates too
  bool exhausted_ = false;                  // memory has run out
  std::string reason_; // why, where the room shared with others ran out, or
                       // the budget taken afresh in other groups
  // Whether standard output is a file in memory (tmpfs, ramfs): what is
  // written there is charged to the run's group like the tally, and cannot
  // be reclaimed. Its offset when last read.
  bool in_memory_ = false;
  std::uint64_t written_ = 0;
  unsigned lines_ = 0; // lines written
};

extern Watch watch;

#endif
