/*
 * Builds the text of messages; quote() and shell_word() both rest on escaped(), each with its own
 * closing quote.
 */
#include "text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

std::string escaped(const std::string &t, char quote) {
  std::string q;
  for (const char byte : t) {
    // Unsigned, so that byte 0xe9 indexes hex at 14 and 9, giving \xe9, and never below 0.
    const auto c = static_cast<unsigned char>(byte);
    if (c == static_cast<unsigned char>(quote) || c == '\\') {
      q += '\\';
      q += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      q += static_cast<char>(c);
    } else {
      const char *const hex = "0123456789abcdef";
      q += "\\x";
      q += hex[c >> 4];
      q += hex[c & 15];
    }
  }
  return q;
}

std::string quote(const std::string &t) {
  // Cut before escaping, so no escape is split.
  return "\"" + escaped(t.substr(0, 40), '"') +
         (t.size() > 40 ? "\"..." : "\"");
}

std::string shell_word(const std::string &t) {
  if (t.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                          "0123456789_./+,:=@%-") == std::string::npos) {
    return t;
  }
  const bool plain = std::all_of(t.begin(), t.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x20 &&
           static_cast<unsigned char>(c) < 0x7f;
  });
  if (plain) {
    std::string q = "'";
    for (const char c : t) {
      // Nothing can be escaped within single quotes, so a'b becomes 'a'\''b'.
      q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
  }
  return "$'" + escaped(t, '\'') + "'";
}

std::string amount(std::uint64_t bytes, bool kib, bool up) {
  double v = static_cast<double>(bytes) / (kib ? 1024 : 1 << 20);
  const char *unit[] = {"KiB", "MiB", "GiB"};
  int u = kib ? 0 : 1;
  // 1023.96 MiB would print as 1024.0, so it becomes 1.0 GiB.
  for (; u < 2 && v >= 1023.95; ++u) {
    v /= 1024;
  }
  std::ostringstream o;
  o.precision(1);
  // With up, 1025 bytes give 1.1 KiB; the 1e-6 absorbs rounding noise just above a whole tenth.
  o << std::fixed << (up ? std::ceil(v * 10 - 1e-6) / 10 : v) << ' ' << unit[u];
  return o.str();
}
