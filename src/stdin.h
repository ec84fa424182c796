// Standard input as each platform reads it: file descriptor 0, unbuffered
// and as bytes, under the program's own reader (input.cpp).
#ifndef SUBSET_SUM_MODE_STDIN_H
#define SUBSET_SUM_MODE_STDIN_H

#include <cstddef>

// Reads up to size bytes of standard input into buffer: how many, 0 at its
// end, or -1 where it cannot be read (errno says why).
long read_stdin(char *buffer, std::size_t size);

// Moves standard input's offset back by back bytes, where it is a file
// (a pipe or a terminal has none).
void unread_stdin(std::size_t back);

#endif
