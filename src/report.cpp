/*
 * Writes numbers to std::cout and turns the stream's final state into the exit status.
 */
#include "report.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "room.h"
#include "text.h"

int finish() {
  if (std::cout) {
    std::cout.flush();
  }
  if (!std::cout) {
    // Copied before fail() writes to standard error, which may change errno.
    const int e = errno;
    return fail("cannot write standard output", e ? ": " : "",
                e ? std::strerror(e) : "");
  }
  return 0;
}

void end(int status) {
  std::cerr.flush();
  std::_Exit(status);
}

void put(std::int64_t v, const char *after) {
  char text[21]; // 20 characters for -9223372036854775808
  // The limit of 20 leaves the last byte for after.
  char *const last = std::to_chars(text, text + 20, v).ptr;
  *last = *after;
  std::cout.write(text, last + 1 - text);
}

bool writable() { return std::cout && room_to_write(); }

int written(bool all, std::uint64_t done, std::uint64_t sums) {
  // Flushed first: where that fails, finish() reports the write error instead.
  if (!all && std::cout && std::cout.flush()) { // the room ran out
    return fail("out of memory after writing ", done, " of ", sums, " sums",
                why_stopped());
  }
  return finish();
}
