// Windows: descriptor 0 in text mode, as the C library's streams read it
// (CR LF read as LF, Ctrl-Z as the end of a file).
#include "stdin.h"

#include <cstddef>
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX // std::min and std::max, not the macros
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

long read_stdin(char *buffer, std::size_t size) {
  return _read(0, buffer, static_cast<unsigned>(size));
}

bool stdin_ready() {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD ready = 0;
  switch (GetFileType(in)) {
  case FILE_TYPE_DISK:
    return true;
  case FILE_TYPE_PIPE: // a writer that is gone leaves the end
    return PeekNamedPipe(in, nullptr, 0, nullptr, &ready, nullptr)
               ? ready > 0
               : GetLastError() == ERROR_BROKEN_PIPE;
  default: // a console gives what is typed, which cannot be looked at
    return false;
  }
}
