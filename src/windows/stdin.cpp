// Windows: descriptor 0 read as bytes, so that a file's offset can be put
// back exactly; a Ctrl-Z byte ends the input there, as the C library's text
// streams read it (their CR LF, read as LF, is white space either way).
#include "stdin.h"

#include <cstddef>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

const int end_byte = 0x1a;

long read_stdin(char *buffer, std::size_t size) {
  static const int binary = _setmode(0, _O_BINARY);
  static_cast<void>(binary);
  return _read(0, buffer, static_cast<unsigned>(size));
}

void unread_stdin(std::size_t back) {
  if (back > 0) {
    _lseeki64(0, -static_cast<__int64>(back), SEEK_CUR);
  }
}
