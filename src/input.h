// The input: the count and the values as tokens of standard input, and the
// numbers left after the values.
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
// value where they are already there, as input_ready() sees it: what comes
// later is not waited for. At most the next MiB is looked at; where it was
// all seen, *all is false. A token cut there counts as what it was so far.
std::uint64_t numbers_after(bool *all);

// Whether a read of standard input returns at once: the reader holds bytes
// of it, or the input holds some, or its end, now. Never waits. A file
// always has its next byte or its end; a pipe or a terminal only what was
// written or typed (a terminal: whole lines) so far. Each platform answers
// in its own file.
bool input_ready();

#endif
