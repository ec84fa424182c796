// What the platform watches of the memory, for the run's start, its tally
// and its output. Linux takes a budget and watches the room that the run
// shares (linux/room.cpp); elsewhere allocation failure is the only limit
// (other/room.cpp).
#ifndef SUBSET_SUM_MODE_ROOM_H
#define SUBSET_SUM_MODE_ROOM_H

#include <cstdint>
#include <optional>
#include <string>

// Whether the address space and the data limit have room for the run's
// start, its streams' buffers and its first readings: looked at before
// anything is allocated.
bool room_to_start();

// Takes the run's budget for a tally whose input's bound takes tally bytes,
// the nodes coming from operator new or not; returns it, or none where
// none could be read or set, or where the process's address space is the
// tighter limit.
std::optional<std::uint64_t> limit_memory(std::uint64_t tally,
                                          bool nodes_from_new);

// What the message names after "about" for such a tally.
std::uint64_t memory_needed(std::uint64_t tally);

// Whether there is room to write more of the output.
bool room_to_write();

// Why the run stopped, where the room shared with other processes ran out,
// or the budget it took afresh where it was moved into a group with less
// room (" (X available)"); empty where neither.
const std::string &why_stopped();

#endif
