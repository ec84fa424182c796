#include "input.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "stdin.h"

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

} // namespace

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

void leave_the_rest() { reader.give_back(); }
