// What keeps a token from being a decimal integer, where it is a character
// or an encoding that a user cannot see or easily tell from a number's:
// named for the message, with where it is.
#ifndef SUBSET_SUM_MODE_CHARACTERS_H
#define SUBSET_SUM_MODE_CHARACTERS_H

#include <string>

// The first such thing in the token t (its first 41 bytes, as read), as
// " (U+00A0 NO-BREAK SPACE after "2")", else nothing. So are named:
// characters that look like white space, a sign or a digit, invisible and
// format characters, digits of other scripts, superscript and subscript
// digits (each with its code point and name); a UTF-16 byte order mark or a
// NUL byte, as UTF-16 text holds; and a comma or a semicolon between
// numbers. Where the remedy is not plain, the note says it.
std::string named(const std::string &t);

#endif
