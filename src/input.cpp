#include "input.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "stdin.h"
#include "text.h"

namespace {

constexpr int end_of_input = -1;

// The program's own reader of standard input: it knows what it holds, on
// every platform. Its end is final, as a C stream's: a terminal's end of
// input is not read past.
class Reader {
public:
  // The next byte, or end_of_input at the input's end or where it cannot be
  // read (failed()).
  int byte() {
    if (at_ == end_ && !fill()) {
      return end_of_input;
    }
    return static_cast<unsigned char>(buffer_[at_++]);
  }
  // Whether a byte() returns at once.
  bool ready() const { return at_ < end_ || ended_ || stdin_ready(); }
  bool failed() const { return failed_; }

private:
  bool fill() {
    if (ended_) {
      return false;
    }
    const long got = read_stdin(buffer_, sizeof buffer_);
    at_ = 0;
    end_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    failed_ = failed_ || got < 0;
    ended_ = got == 0;
    return got > 0;
  }
  char buffer_[4096] = {};
  std::size_t at_ = 0, end_ = 0; // the bytes held: buffer_[at_..end_)
  bool ended_ = false, failed_ = false;
};

Reader reader;

bool space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

enum Token { End, Number, NotNumber, Outside, Unreadable };

// Reads the next white-space-separated token of standard input into v. Only
// its first 41 bytes are kept, in head (one more than a message shows, to
// tell that it was cut), so a huge token costs no memory.
Token token(std::int64_t &v, std::string &head) {
  int c = reader.byte();
  while (space(c)) {
    c = reader.byte();
  }
  head.clear();
  const bool minus = c == '-';
  const std::uint64_t most =
      minus ? std::uint64_t{1} << 63
            : std::uint64_t{std::numeric_limits<std::int64_t>::max()};
  std::uint64_t m = 0;
  bool digits = false, other = false, big = false;
  for (std::size_t i = 0; c != end_of_input && !space(c);
       ++i, c = reader.byte()) {
    if (head.size() <= 40) {
      head += static_cast<char>(c);
    }
    if (c >= '0' && c <= '9') {
      const auto d = static_cast<std::uint64_t>(c - '0');
      digits = true;
      big = big || m > (most - d) / 10;
      m = big ? m : m * 10 + d;
    } else if (i > 0 || (c != '-' && c != '+')) {
      other = true;
    }
  }
  if (reader.failed()) {
    return Unreadable;
  }
  if (head.empty()) {
    return End;
  }
  if (other || !digits) {
    return NotNumber;
  }
  if (big) {
    return Outside;
  }
  v = minus && m ? -static_cast<std::int64_t>(m - 1) - 1
                 : static_cast<std::int64_t>(m);
  return Number;
}

// Where a token holds a character that looks like a digit, a sign or white
// space but is none here, as pasted text often does: its code point and name
// and where it is, as in " (U+00A0 NO-BREAK SPACE after "2")"; else nothing.
std::string lookalike(const std::string &t) {
  static const char *const table[][2] = {
      {"\xc2\xa0", "U+00A0 NO-BREAK SPACE"},
      {"\xc2\xad", "U+00AD SOFT HYPHEN"},
      {"\xe2\x80\x87", "U+2007 FIGURE SPACE"},
      {"\xe2\x80\x89", "U+2009 THIN SPACE"},
      {"\xe2\x80\x8b", "U+200B ZERO WIDTH SPACE"},
      {"\xe2\x80\x90", "U+2010 HYPHEN"},
      {"\xe2\x80\x91", "U+2011 NON-BREAKING HYPHEN"},
      {"\xe2\x80\x92", "U+2012 FIGURE DASH"},
      {"\xe2\x80\x93", "U+2013 EN DASH"},
      {"\xe2\x80\x94", "U+2014 EM DASH"},
      {"\xe2\x80\xaf", "U+202F NARROW NO-BREAK SPACE"},
      {"\xe2\x88\x92", "U+2212 MINUS SIGN"},
      {"\xe3\x80\x80", "U+3000 IDEOGRAPHIC SPACE"},
      {"\xef\xbb\xbf", "U+FEFF BYTE ORDER MARK"},
      {"\xef\xbc\x8b", "U+FF0B FULLWIDTH PLUS SIGN"},
      {"\xef\xbc\x8d", "U+FF0D FULLWIDTH HYPHEN-MINUS"},
      {"\xef\xbc\x90", "U+FF10 FULLWIDTH DIGIT ZERO"},
      {"\xef\xbc\x91", "U+FF11 FULLWIDTH DIGIT ONE"},
      {"\xef\xbc\x92", "U+FF12 FULLWIDTH DIGIT TWO"},
      {"\xef\xbc\x93", "U+FF13 FULLWIDTH DIGIT THREE"},
      {"\xef\xbc\x94", "U+FF14 FULLWIDTH DIGIT FOUR"},
      {"\xef\xbc\x95", "U+FF15 FULLWIDTH DIGIT FIVE"},
      {"\xef\xbc\x96", "U+FF16 FULLWIDTH DIGIT SIX"},
      {"\xef\xbc\x97", "U+FF17 FULLWIDTH DIGIT SEVEN"},
      {"\xef\xbc\x98", "U+FF18 FULLWIDTH DIGIT EIGHT"},
      {"\xef\xbc\x99", "U+FF19 FULLWIDTH DIGIT NINE"},
  };
  for (std::size_t i = 0; i < t.size(); ++i) {
    for (const auto &l : table) {
      if (t.compare(i, std::strlen(l[0]), l[0]) == 0) {
        return std::string(" (") + l[1] +
               (i == 0 ? " at the start)"
                       : " after " + quote(t.substr(0, i)) + ")");
      }
    }
  }
  return "";
}

// How many numbers (decimal integers, in range or not) follow the last
// value where they are already there: held by the reader, or ready to be
// read at once (stdin.h); what comes later is not waited for. At most the
// next MiB is looked at; where there was more, *all is false. A token cut
// there counts as what it was so far.
std::uint64_t numbers_after(bool *all) {
  constexpr std::size_t look = std::size_t{1} << 20;
  std::uint64_t numbers = 0;
  std::size_t i = 0, at = 0; // bytes looked at, and into the token
  bool digits = false, other = false;
  for (int c = 0; c != end_of_input; ++i) {
    c = i < look && reader.ready() ? reader.byte() : end_of_input;
    if (c == end_of_input || space(c)) {
      numbers += digits && !other ? 1 : 0;
      digits = other = false;
      at = 0;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      ++at;
    } else {
      other = other || at > 0 || (c != '-' && c != '+');
      ++at;
    }
  }
  *all = i <= look;
  return numbers;
}

} // namespace

int read_count(std::int64_t &n) {
  std::string t;
  switch (token(n, t)) {
  case Number:
    if (n >= 0 && n <= 29) {
      return 0;
    }
    [[fallthrough]];
  case Outside:
    return fail("count is outside 0 to 29: ", quote(t),
                "; the first number is the count of values");
  case End:
    return fail("no count in the input");
  case NotNumber:
    return fail("count is not a decimal integer: ", quote(t), lookalike(t));
  case Unreadable:
    break;
  }
  return fail("cannot read standard input: ", std::strerror(errno));
}

int read_value(std::int64_t &v, int k, std::int64_t n) {
  std::string t;
  switch (token(v, t)) {
  case Number:
    return 0;
  case End:
    return fail("input ends after ", k - 1, " of ", n, " values");
  case Outside:
    return fail("value ", k, " of ", n,
                " is outside the signed 64-bit range: ", quote(t));
  case NotNumber:
    return fail("value ", k, " of ", n, " is not a decimal integer: ", quote(t),
                lookalike(t));
  case Unreadable:
    break;
  }
  return fail("cannot read standard input: ", std::strerror(errno));
}

int Sums::add(const std::int64_t *values, int k) {
  using Limits = std::numeric_limits<std::int64_t>;
  const std::int64_t v = values[k], n = n_;
  if (v > 0 && up_ > Limits::max() - v) {
    return fail("value ", k, " of ", n,
                " takes the sum of the positive values above ", Limits::max());
  }
  if (v < 0 && down_ < Limits::min() - v) {
    return fail("value ", k, " of ", n,
                " takes the sum of the negative values below ", Limits::min());
  }
  (v > 0 ? up_ : down_) += v;
  return 0;
}

std::uint64_t Sums::bound() const {
  const std::uint64_t span =
      static_cast<std::uint64_t>(up_) - static_cast<std::uint64_t>(down_);
  return std::min((std::uint64_t{1} << n_) - 1, span) + 1;
}

void warn_numbers_after(std::int64_t n) {
  bool all = true;
  if (const std::uint64_t more = numbers_after(&all)) {
    const std::string values = n == 0 ? "the count 0"
                               : n == 1
                                   ? "the 1 value"
                                   : "the " + std::to_string(n) + " values";
    fail("warning: ", all ? "" : "at least ", more, " more number",
         more == 1 ? " after " : "s after ", values,
         more == 1 ? " was" : " were",
         " not read; the first number is the count of values");
  }
}
