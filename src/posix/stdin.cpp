// POSIX, and WebAssembly under node, whose glue answers for descriptor 0.
#include "stdin.h"

#include <cstddef>
#include <poll.h>
#include <unistd.h>

long read_stdin(char *buffer, std::size_t size) {
  return static_cast<long>(read(0, buffer, size));
}

bool stdin_ready() {
  pollfd in{0, POLLIN, 0};
  return poll(&in, 1, 0) == 1 && (in.revents & (POLLIN | POLLHUP)) != 0;
}
