// The input: the count and the values as tokens of standard input, read
// through the program's own reader, and the numbers left after the values.
#ifndef SUBSET_SUM_MODE_INPUT_H
#define SUBSET_SUM_MODE_INPUT_H

#include <cstdint>
#include <string>

enum Token { End, Number, NotNumber, Outside, Unreadable };

// Reads the next white-space-separated token of standard input into v. Only
// its first 41 bytes are kept, in head (one more than a message shows, to
// tell that it was cut), so a huge token costs no memory.
Token token(std::int64_t &v, std::string &head);

// How many numbers (decimal integers, in range or not) follow the last
// value among the bytes that the reader holds already: nothing more is
// read, nor waited for. Where they may not be all that the input had when
// it was read (it filled the reader), *all is false, and a token cut at
// their end is not counted.
std::uint64_t numbers_after(bool *all);

// Leaves the input after the last value to the next reader: a file's
// offset goes back to just past it, as if nothing after it had been read.
// Of a pipe or a terminal, what the reader took is gone (a block at most;
// of a terminal, the values' line). Nothing is read after.
void leave_the_rest();

#endif
