#include "input.h"

#include <cstdio>
#ifndef NOMINMAX
#define NOMINMAX // std::min and std::max, not the macros
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

bool input_ready() {
  if (stdin->_cnt > 0) {
    return true;
  }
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
