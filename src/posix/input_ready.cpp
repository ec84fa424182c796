#include "input.h"

#include <cstdio>
#include <poll.h>
#ifdef __EMSCRIPTEN__
#include <stdio_ext.h>
#endif

// Under node the WebAssembly glue answers for the input.
bool input_ready() {
#if defined(__GLIBC__)
  if (stdin->_IO_read_ptr < stdin->_IO_read_end) {
    return true;
  }
#elif defined(__EMSCRIPTEN__)
  if (__freadahead(stdin) > 0) {
    return true;
  }
#endif
  pollfd in{0, POLLIN, 0};
  return poll(&in, 1, 0) == 1 && (in.revents & (POLLIN | POLLHUP)) != 0;
}
