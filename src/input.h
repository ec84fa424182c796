// The input: the count and the values as tokens of standard input, read
// through the program's own reader, what a token that is no number holds,
// and the numbers left after the values.
#ifndef SUBSET_SUM_MODE_INPUT_H
#define SUBSET_SUM_MODE_INPUT_H

#include <cstdint>
#include <string>

enum Token { End, Number, NotNumber, Outside, Unreadable };

// Reads the next white-space-separated token of standard input into v. Only
// its first 41 bytes are kept, in head (one more than a message shows, to
// tell that it was cut), so a huge token costs no memory.
Token token(std::int64_t &v, std::string &head);

// Where a token holds a character that looks like a digit, a sign or white
// space but is none here, as pasted text often does: its code point and name
// and where it is, as in " (U+00A0 NO-BREAK SPACE after "2")"; else nothing.
std::string lookalike(const std::string &t);

// How many numbers (decimal integers, in range or not) follow the last
// value where they are already there: held by the reader, or ready to be
// read at once (stdin.h); what comes later is not waited for. At most the
// next MiB is looked at; where there was more, *all is false. A token cut
// there counts as what it was so far.
std::uint64_t numbers_after(bool *all);

#endif
