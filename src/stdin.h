// Standard input as each platform reads it: file descriptor 0, unbuffered,
// under the program's own reader (input.cpp).
#ifndef SUBSET_SUM_MODE_STDIN_H
#define SUBSET_SUM_MODE_STDIN_H

#include <cstddef>

// Reads up to size bytes of standard input into buffer: how many, 0 at its
// end, or -1 where it cannot be read (errno says why).
long read_stdin(char *buffer, std::size_t size);

// Whether a read of standard input returns at once: it holds bytes, or its
// end, now. Never waits. A file always has its next byte or its end; a pipe
// or a terminal only what was written or typed (a terminal: whole lines)
// so far.
bool stdin_ready();

#endif
