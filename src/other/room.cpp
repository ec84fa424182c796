// Elsewhere allocation failure is the only limit: Windows does not
// overcommit, and WebAssembly's memory grows up to its build's maximum (at
// most 4 GiB), where allocation fails.
#include "room.h"

#include <cstdint>
#include <optional>
#include <string>

bool room_to_start() { return true; }

std::optional<std::uint64_t> limit_memory(std::uint64_t, bool) {
  return std::nullopt;
}

std::uint64_t memory_needed(std::uint64_t tally) { return tally; }

void output_begins(std::uint64_t) {}

bool room_to_write() { return true; }

const std::string &why_stopped() {
  static const std::string none; // the room shared with others is not watched
  return none;
}
