#include "input.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "characters.h"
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
  // Puts back the byte that byte() returned last.
  void unread() { --at_; }
  bool failed() const { return failed_; }
  // The bytes held, read but not yet taken.
  std::string_view held() const { return {buffer_ + at_, end_ - at_}; }
  // Whether they are all that the input held when it was read last: its
  // end came, or the read did not fill the buffer (a pipe or a terminal
  // gave what it had).
  bool whole() const { return ended_ || short_; }
  // Gives what it holds back to the input, where it can: a file's offset
  // goes back by as many bytes. What a pipe or a terminal gave is gone.
  // Reads no more after.
  void give_back() {
    unread_stdin(end_ - at_);
    at_ = end_;
    ended_ = true;
  }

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
    short_ = end_ < sizeof buffer_;
    return got > 0;
  }
  char buffer_[4096] = {};
  std::size_t at_ = 0, end_ = 0; // the bytes held: buffer_[at_..end_)
  bool ended_ = false, failed_ = false, short_ = false;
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
  if (c != end_of_input) {
    reader.unread(); // the white space after it is the next reader's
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

// How many numbers (decimal integers, in range or not) follow the last
// value among the bytes that the reader holds already: nothing more is
// read, nor waited for. Where they may not be all that the input had when
// it was read (it filled the reader), *all is false, and a token cut at
// their end is not counted.
std::uint64_t numbers_after(bool *all) {
  *all = reader.whole();
  std::uint64_t numbers = 0;
  std::size_t at = 0; // bytes into the token
  bool digits = false, other = false;
  for (const char c : reader.held()) {
    if (space(c)) {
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
  // A token cut where the bytes held end counts where they are all.
  return numbers + (*all && digits && !other ? 1 : 0);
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
    return fail("count is not a decimal integer: ", quote(t), named(t));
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
                named(t));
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
  const std::uint64_t more = numbers_after(&all);
  if (more == 0) {
    return;
  }
  const std::string read = n == 0   ? "the count 0"
                           : n == 1 ? "the count 1 and its value"
                                    : "the count " + std::to_string(n) +
                                          " and its " + std::to_string(n) +
                                          " values";
  const std::uint64_t numbers = 1 + static_cast<std::uint64_t>(n) + more;
  const std::string remedy =
      all && numbers <= 29
          ? "if all " + std::to_string(numbers) +
                " numbers are values, put their count, " +
                std::to_string(numbers) + ", in front"
          : "the first number is the count of values, at most 29";
  fail("warning: ", all ? "" : "at least ", more, " more number",
       more == 1 ? " after " : "s after ", read, more == 1 ? " was" : " were",
       " not read; ", remedy);
}

void leave_the_rest() { reader.give_back(); }
