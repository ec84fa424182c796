// The program's words: its messages on standard error, and the quoting and
// amounts they show.
#ifndef SUBSET_SUM_MODE_TEXT_H
#define SUBSET_SUM_MODE_TEXT_H

#include <cstdint>
#include <iostream>
#include <string>

// Writes one line "subset-sum-mode: ..." on standard error; returns 1.
template <class... T> int fail(const T &...what) {
  ((std::cerr << "subset-sum-mode: ") << ... << what) << '\n';
  return 1;
}

// t with the quote character, backslashes, control and non-ASCII bytes
// escaped (\xNN), as a message or a shell's $'...' shows them.
std::string escaped(const std::string &t, char quote);

// A text quoted for a message (not std::quoted, which ADL would find): at most
// 40 bytes of it, escaped; "..." marks a cut.
std::string quote(const std::string &t);

// A file name as a shell takes it: as it is where that is safe, else in
// single quotes, or, where it holds bytes that a terminal must not be sent
// as they are (control and non-ASCII bytes), in $'...' with those escaped.
std::string shell_word(const std::string &t);

// An amount of bytes in KiB (from MiB where kib is false), MiB or GiB, to a
// tenth (rounded up where up is set, so that it is never less); a unit is
// left once the amount would print as 1024.0 of it.
std::string amount(std::uint64_t bytes, bool kib, bool up = false);

#endif
