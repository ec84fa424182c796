// Windows: descriptor 0 read as bytes, so that a file's offset can be put
// back exactly; a Ctrl-Z byte ends the input there, as the C library's text
// streams read it (their CR LF, read as LF, is white space either way).
#include "stdin.h"

#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

long read_stdin(char *buffer, std::size_t size) {
  static const int binary = _setmode(0, _O_BINARY);
  static_cast<void>(binary);
  static bool ended = false; // at a Ctrl-Z
  const int got = ended ? 0 : _read(0, buffer, static_cast<unsigned>(size));
  const void *at =
      got > 0 ? std::memchr(buffer, 0x1a, static_cast<std::size_t>(got))
              : nullptr;
  if (at == nullptr) {
    return got;
  }
  // What follows the Ctrl-Z, from it on, is the next reader's.
  const auto kept = static_cast<const char *>(at) - buffer;
  unread_stdin(static_cast<std::size_t>(got - kept));
  ended = true;
  return static_cast<long>(kept);
}

void unread_stdin(std::size_t back) {
  if (back > 0) {
    _lseeki64(0, -static_cast<__int64>(back), SEEK_CUR);
  }
}
