// POSIX, and WebAssembly under node, whose glue answers for descriptor 0
// (node cannot move a descriptor's offset: there a file's stays where the
// reads left it).
#include "stdin.h"

#include <cstddef>
#include <sys/types.h>
#include <unistd.h>

long read_stdin(char *buffer, std::size_t size) {
  return static_cast<long>(read(0, buffer, size));
}

void unread_stdin(std::size_t back) {
  if (back > 0) {
    lseek(0, -static_cast<off_t>(back), SEEK_CUR);
  }
}
