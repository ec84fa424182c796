#include "input.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace {

bool space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

} // namespace

Token token(std::int64_t &v, std::string &head) {
  int c = std::getchar();
  while (space(c)) {
    c = std::getchar();
  }
  head.clear();
  const bool minus = c == '-';
  const std::uint64_t most =
      minus ? std::uint64_t{1} << 63
            : std::uint64_t{std::numeric_limits<std::int64_t>::max()};
  std::uint64_t m = 0;
  bool digits = false, other = false, big = false;
  for (std::size_t i = 0; c != EOF && !space(c); ++i, c = std::getchar()) {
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
  if (std::ferror(stdin)) {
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
  constexpr std::size_t look = std::size_t{1} << 20;
  std::uint64_t numbers = 0;
  std::size_t i = 0, at = 0; // bytes looked at, and into the token
  bool digits = false, other = false;
  for (int c = 0; c != EOF; ++i) {
    c = i < look && input_ready() ? std::getchar() : EOF;
    if (c == EOF || space(c)) {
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
