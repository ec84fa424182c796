// subset-sum-mode: reads a count n (0 to 29) and n signed 64-bit integers
// from standard input, tallies the sum of every one of the 2^n subsets, and
// writes the largest count, a line break, then each sum with that count in
// ascending order, each followed by one space; with --tally, every sum and
// its count instead, a line each.

// 64-bit resource limits on 32-bit systems too: a limit above 4 GiB must not
// read as none.
#define _FILE_OFFSET_BITS 64 // NOLINT(*-reserved-identifier,cert-dcl*)

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#if __has_include(<version>)
#include <version> // __cpp_lib_memory_resource
#endif
#ifdef __cpp_lib_memory_resource
#include <memory_resource>
#endif

#ifdef __linux__
#include <chrono>
#include <dirent.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#endif
#include <sys/stat.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX // std::min and std::max, not the macros
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#elif defined(__unix__) || defined(__APPLE__)
#include <poll.h>
#endif
#ifdef __EMSCRIPTEN__
#include <stdio_ext.h>
#endif

#ifndef SUBSET_SUM_MODE_VERSION
#define SUBSET_SUM_MODE_VERSION "unknown"
#endif

std::int64_t A[30]; // the values, in slots 1..n
std::int64_t n;     // how many values there are
#if defined(__cpp_lib_memory_resource) && defined(__linux__)
// On Linux the tally's nodes are cut from pieces of memory of the run's own,
// of at most 2 MiB, mapped one after another: nodes are never freed, so a
// pointer is bumped, with no header per node and no bitset; the pieces are
// linked through their first 16 bytes. A run gets within a piece of its
// budget. Only the pieces are refused by the budget
// (piece(), below), so nothing else runs out first.
class Pieces final : public std::pmr::memory_resource {
public:
  Pieces() = default;
  Pieces(const Pieces &) = delete;
  Pieces &operator=(const Pieces &) = delete;
  // Hands the pieces back, as a resource does when it goes; a run ends
  // without it (end(), below).
  ~Pieces() override {
    for (Header *h = last_; h != nullptr;) {
      Header *const before = h->before;
      munmap(h, h->size);
      h = before;
    }
  }

private:
  // Each piece begins with a link to the one before it.
  struct alignas(16) Header {
    Header *before;
    std::size_t size;
  };
  Header *last_ = nullptr;
  char *next_ = nullptr, *end_ = nullptr;
  void *do_allocate(std::size_t bytes, std::size_t align) override {
    bytes = (bytes + 15) & ~std::size_t{15}; // keeps next_ 16-byte aligned
    if (bytes > static_cast<std::size_t>(end_ - next_) || align > 16) {
      piece(bytes, align);
    }
    void *const p = next_;
    next_ += bytes;
    return p;
  }
  void do_deallocate(void *, std::size_t, std::size_t) override {}
  bool do_is_equal(const memory_resource &other) const noexcept override {
    return this == &other;
  }
  void piece(std::size_t bytes, std::size_t align);
};
Pieces pool;
// NOLINTNEXTLINE(cert-err58-cpp)
std::pmr::map<std::int64_t, std::int64_t> M(&pool); // sum -> subsets
#elif defined(__cpp_lib_memory_resource)
// Elsewhere the tally's nodes come from a pool, without a header per node, in
// chunks of at most 65536 nodes (3 MiB). (It allocates when it is made, with
// GCC 12, not only at the first node.)
// NOLINTNEXTLINE(cert-err58-cpp)
std::pmr::unsynchronized_pool_resource pool(std::pmr::pool_options{65536, 0});
// NOLINTNEXTLINE(cert-err58-cpp)
std::pmr::map<std::int64_t, std::int64_t> M(&pool); // sum -> subsets
#else
// A library without polymorphic allocators (libc++ before 16, or one whose
// system lacks them): the same map from the standard allocator.
std::map<std::int64_t, std::int64_t> M; // sum -> subsets
#endif

// Counts every subset of A[p..n] in M, each under its own sum plus s: first
// with A[p] taken, then with it left out.
void f(int p, std::int64_t s) {
  if (p == n + 1) {
    ++M[s];
    return;
  }
  f(p + 1, s + A[p]);
  f(p + 1, s);
}

namespace {

using Limits = std::numeric_limits<std::int64_t>;

const char *const usage =
    "Usage: subset-sum-mode [--tally] [--] [-]\n"
    "       subset-sum-mode --help | -h | --version\n"
    "\n"
    "Reads a count n (0 to 29) and then n signed 64-bit decimal integers from\n"
    "standard input, separated by white space. Of all 2^n subsets of the\n"
    "values (told apart by position, the empty one included) it counts how\n"
    "many give each sum, and writes the largest count, a line break, then\n"
    "every sum with that count in ascending order, each followed by one\n"
    "space, with no final line break.\n"
    "\n"
    "Options:\n"
    "  --tally     write the whole tally instead: every sum that occurs, in\n"
    "              ascending order, one line each: the sum, a space, and\n"
    "              how many subsets give it\n"
    "  -h, --help  print this text and exit, even after --tally\n"
    "  --version   print the version and exit\n"
    "  --          end the options\n"
    "  -           standard input, which is read anyway\n"
    "\n"
    "Input is refused, with a message on standard error, when a token is not\n"
    "a decimal integer, the count is outside 0 to 29, a value is outside the\n"
    "signed 64-bit range, values are missing, or a subset sum could leave\n"
    "that range. Numbers after the last value are not used: a warning says\n"
    "how many of them were already there.\n"
    "\n"
    "A run makes 2^n map updates, so each value more doubles its time (the\n"
    "README's Performance section gives times measured). After \"out of\n"
    "memory\", give it the memory that the message names after \"about\" (the\n"
    "most the input can need: with that much free, or a cgroup that size, it\n"
    "finishes), or fewer values.\n"
    "\n"
    "Exit status: 0 success, 1 refused input or a failure while running,\n"
    "2 a usage error.\n"
    "\n"
    "Examples (the report has no final line break, so the prompt follows):\n"
    "  $ echo 3 1 2 3 | subset-sum-mode\n"
    "  2\n"
    "  3 $\n"
    "  $ echo 3 1 2 3 | subset-sum-mode --tally\n"
    "  0 1\n"
    "  1 1\n"
    "  2 1\n"
    "  3 2\n"
    "  4 1\n"
    "  5 1\n"
    "  6 1\n";

// Writes one line "subset-sum-mode: ..." on standard error; returns 1.
template <class... T> int fail(const T &...what) {
  ((std::cerr << "subset-sum-mode: ") << ... << what) << '\n';
  return 1;
}

// t with the quote character, backslashes, control and non-ASCII bytes
// escaped (\xNN), as a message or a shell's $'...' shows them.
std::string escaped(const std::string &t, char quote) {
  std::string q;
  for (const char byte : t) {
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

// A text quoted for a message (not std::quoted, which ADL would find): at most
// 40 bytes of it, escaped; "..." marks a cut.
std::string quote(const std::string &t) {
  return "\"" + escaped(t.substr(0, 40), '"') +
         (t.size() > 40 ? "\"..." : "\"");
}

bool space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

// Whether t is a decimal integer, in range or not, as a value would be
// read: a count or value given as an argument.
bool numeral(const std::string &t) {
  const std::size_t from = t[0] == '+' || t[0] == '-';
  return t.size() > from &&
         t.find_first_not_of("0123456789", from) == std::string::npos;
}

// Whether t names something that could be read as a file, not a folder.
bool names_file(const std::string &t) {
  struct stat s {};
  return !t.empty() && stat(t.c_str(), &s) == 0 && !S_ISDIR(s.st_mode);
}

// A file name as a shell takes it: as it is where that is safe, else in
// single quotes, or, where it holds bytes that a terminal must not be sent
// as they are (control and non-ASCII bytes), in $'...' with those escaped.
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
      q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
  }
  return "$'" + escaped(t, '\'') + "'";
}

enum Token { End, Number, NotNumber, Outside, Unreadable };

// Reads the next white-space-separated token of standard input into v. Only
// its first 41 bytes are kept, in head (one more than a message shows, to
// tell that it was cut), so a huge token costs no memory.
Token next(std::int64_t &v, std::string &head) {
  int c = std::getchar();
  while (space(c)) {
    c = std::getchar();
  }
  head.clear();
  const bool minus = c == '-';
  const std::uint64_t most =
      minus ? std::uint64_t{1} << 63 : std::uint64_t{Limits::max()};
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

// Whether a getchar() from standard input returns at once: stdio holds
// bytes of it, or the input holds some, or its end, now. Never waits. A
// file always has its next byte or its end; a pipe or a terminal only what
// was written or typed (a terminal: whole lines) so far. Under node the
// WebAssembly glue answers for the input.
#ifdef _WIN32
bool input_ready() {
  if (stdin->_cnt > 0) {
    return true;
  }
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD ready = 0;
  switch (GetFileType(in)) {
  case FILE_TYPE_DISK:
    return true;
  case FILE_TYPE_PIPE: // a writer that is gone leaves the end
    return PeekNamedPipe(in, nullptr, 0, nullptr, &ready, nullptr)
               ? ready > 0
               : GetLastError() == ERROR_BROKEN_PIPE;
  default: // a console gives what is typed, which cannot be looked at
    return false;
  }
}
#elif defined(__unix__) || defined(__APPLE__)
bool input_ready() {
#if defined(__GLIBC__)
  if (stdin->_IO_read_ptr < stdin->_IO_read_end) {
    return true;
  }
#elif defined(__EMSCRIPTEN__)
  if (__freadahead(stdin) > 0) {
    return true;
  }
#endif
  pollfd in{0, POLLIN, 0};
  return poll(&in, 1, 0) == 1 && (in.revents & (POLLIN | POLLHUP)) != 0;
}
#else
bool input_ready() { return false; }
#endif

// How many numbers (decimal integers, in range or not) follow the last
// value where they are already there, as input_ready() sees it: what comes
// later is not waited for. At most the next MiB is looked at; where it was
// all seen, *all is false. A token cut there counts as what it was so far.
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

using Bytes = std::optional<std::uint64_t>; // none: not known

// The bytes of one tally entry: a tree node (a colour and three links) with
// its sum and count, as the pool serves it; the standard allocator adds its
// header and rounds up to its alignment (16 bytes on Linux, 8 in
// WebAssembly).
#ifdef __cpp_lib_memory_resource
constexpr std::uint64_t entry = 4 * sizeof(void *) + 16;
#else
constexpr std::uint64_t align = alignof(std::max_align_t);
constexpr std::uint64_t entry =
    (4 * sizeof(void *) + 16 + sizeof(void *) + align - 1) / align * align;
#endif

// An amount of bytes in KiB (from MiB where kib is false), MiB or GiB, to a
// tenth (rounded up where up is set, so that it is never less); a unit is
// left once the amount would print as 1024.0 of it.
std::string amount(std::uint64_t bytes, bool kib, bool up = false) {
  double v = static_cast<double>(bytes) / (kib ? 1024 : 1 << 20);
  const char *unit[] = {"KiB", "MiB", "GiB"};
  int u = kib ? 0 : 1;
  for (; u < 2 && v >= 1023.95; ++u) {
    v /= 1024;
  }
  std::ostringstream o;
  o.precision(1);
  o << std::fixed << (up ? std::ceil(v * 10 - 1e-6) / 10 : v) << ' ' << unit[u];
  return o.str();
}

#ifdef __linux__
// a - b, or 0 where b is larger.
std::uint64_t less(std::uint64_t a, std::uint64_t b) {
  return a - std::min(a, b);
}

// A file's text, read whole (it is read again while the tally grows);
// empty where it cannot be read.
std::string text_of(const std::string &path) {
  std::ifstream in(path);
  std::string text;
  std::getline(in, text, '\0');
  return text;
}

// The number that begins a text, or that follows key and a space at the
// start of one of its lines if a key is given; none where there is no such
// number.
Bytes number_at(const std::string &text, const char *key = nullptr) {
  std::size_t at = 0;
  if (key != nullptr) {
    const std::string line = std::string(key) + " ";
    at = text.compare(0, line.size(), line) == 0 ? 0 : text.find("\n" + line);
    at = at == text.npos ? at : at + line.size() + (text[at] == '\n');
  }
  at = text.find_first_not_of(" \t", at);
  std::uint64_t v = 0;
  const char *const from = at == text.npos ? nullptr : text.data() + at;
  return from != nullptr &&
                 std::from_chars(from, text.data() + text.size(), v).ec ==
                     std::errc()
             ? Bytes(v)
             : std::nullopt;
}

Bytes number_in(const std::string &path, const char *key = nullptr) {
  return number_at(text_of(path), key);
}

// The least room that a memory cgroup at path, or any group above it below
// the controller's mount at root, leaves: the tightest of its limits less
// what is in use, not counting the file cache (the active and inactive keys
// of memory.stat), which the kernel reclaims before it runs out. None where
// no group has a limit (a cgroup v1 group without one reads as 2^63 bytes
// less a page: none too). Where the group's folder is the mount's root (a
// cgroup namespace with the hierarchy mounted afresh, or a bind mount of
// the group alone), the groups above it are out of sight, yet bind: cgroup
// v1 names the tightest limit of the group and of all above it in
// memory.stat (its key inherited), and the group's usage counts everything
// below it. Cgroup v2 has no such key.
Bytes cgroup_room(const std::string &root, std::string path,
                  std::initializer_list<const char *> limits,
                  const char *in_use, const char *active, const char *inactive,
                  const char *inherited = nullptr) {
  Bytes room;
  for (bool own = true;; own = false) {
    const std::string dir = root + path + (path.back() == '/' ? "" : "/");
    Bytes max;
    const auto tighter = [&max](Bytes b) { // none also for "max"
      if (b && *b < std::uint64_t{1} << 62) {
        max = std::min(max.value_or(*b), *b);
      }
    };
    for (const char *limit : limits) {
      tighter(number_in(dir + limit));
    }
    std::string stat;
    if (own && inherited != nullptr) {
      stat = text_of(dir + "memory.stat");
      tighter(number_at(stat, inherited));
    }
    if (max) {
      if (stat.empty()) {
        stat = text_of(dir + "memory.stat");
      }
      const std::uint64_t used = less(less(number_in(dir + in_use).value_or(0),
                                           number_at(stat, active).value_or(0)),
                                      number_at(stat, inactive).value_or(0));
      room = std::min(room.value_or(*max), less(*max, used));
    }
    if (path == "/") {
      return room;
    }
    path.erase(std::max<std::size_t>(path.rfind('/'), 1));
  }
}

// A memory cgroup of this process: the folder where its controller is
// mounted and the group's path below it ("/": the mount's own group); no
// mount where none was found.
struct Group {
  std::string mount, path;
};
Group v1, v2; // found by limit_memory()

// What is left of the memory now: the least of the memory available and
// the room that each cgroup of the process leaves (either layout, cgroup
// v2's memory.high taken as a limit like memory.max); none where none of
// them could be read.
Bytes room_left() {
  Bytes room;
  const auto least = [&room](Bytes b) {
    room = b ? std::min(room.value_or(*b), *b) : room;
  };
  if (const Bytes kib = number_in("/proc/meminfo", "MemAvailable:")) {
    least(*kib > ~std::uint64_t{0} / 1024 ? ~std::uint64_t{0} : *kib * 1024);
  }
  if (!v2.mount.empty()) {
    least(cgroup_room(v2.mount, v2.path, {"memory.max", "memory.high"},
                      "memory.current", "active_file", "inactive_file"));
  }
  if (!v1.mount.empty()) {
    least(cgroup_room(v1.mount, v1.path, {"memory.limit_in_bytes"},
                      "memory.usage_in_bytes", "total_active_file",
                      "total_inactive_file", "hierarchical_memory_limit"));
  }
  return room;
}

// While the tally grows, what is left is read again every few MiB, and
// while the output is written, every few hundredths of a second (and every
// few MiB written to a file kept in memory), so that runs that share a
// group or the machine each stop when their common room is used up, and a
// run that holds its tally while its output goes to a slow reader leaves
// the room to a neighbour that grows meanwhile. What the others took since
// the last reading is a rate: the run stops once what is left falls below
// the margin, the bytes it takes before its next reading, and twice what
// the others would take at that rate over as long as its last reading
// took. (A neighbour that takes much at once, while the run waits, is no
// rate: the time since the reading before is long. Nor is what the others
// took before the first reading, which has no reading before it: a slow
// run would keep all that the others took since its start in reserve
// again, for as long.) Once it has, or an allocation failed, nothing more
// is allocated for the tally.
std::uint64_t margin = 0;      // 0: no room was read, nothing to watch
std::uint64_t seen = 0;        // what was left at the last reading
std::uint64_t mine = 0;        // what the run took since then
std::uint64_t unchecked = 0;   // bytes allocated since the last reading
std::uint64_t taken = 0;       // bytes allocated in all
std::uint64_t bound_bytes = 0; // what the input's bound on its sums takes
std::uint64_t ceiling = 0;     // the most that the tally can take
std::uint64_t allowed = 0;     // the budget
double then = 0;               // the time of the last reading, in seconds
double interval = 0;  // seconds between the two readings before; 0: none
bool reading = false; // reading the room allocates too
bool out = false;     // memory has run out
std::string stop;     // why, where the room shared with others ran out
constexpr std::uint64_t every = std::uint64_t{2} << 20;

// Whether standard output is a file in memory (tmpfs, ramfs): what is
// written there is charged to the run's group like the tally, and cannot
// be reclaimed. Its offset when last read.
bool in_memory = false;
std::uint64_t written = 0;

// A steady clock's time, in seconds.
double seconds() {
  return std::chrono::duration<double>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Reads what is left; true where it is too little for the next bytes (to
// be written, where writing). Where the room ran out, stop says so.
bool ran_out(std::uint64_t next, bool writing = false) {
  reading = true;
  bool short_of_room = false;
  const double at = seconds();
  if (const Bytes now = room_left()) {
    const double took = at - then;
    const double part = interval > 0 ? std::min(1.0, interval / took) : 0;
    const auto theirs =
        static_cast<double>(less(less(seen, *now), mine)) * 2 * part;
    // Of a tally whose bound fits in the budget, the bytes past that bound
    // (its nodes' headers, where the standard allocator serves them) are
    // never touched: no reading keeps room for them, so that where the
    // budget holds the bound the tally finishes. The margin is for what the
    // run's growth costs the kernel: an output that is not kept in memory takes
    // none.
    const std::uint64_t keep =
        (writing && !in_memory ? 0 : margin) +
        std::min(next, bound_bytes <= allowed
                           ? less(bound_bytes + bound_bytes / 256, taken)
                           : next);
    short_of_room =
        static_cast<double>(less(*now, keep)) < theirs || *now < keep;
    if (short_of_room &&
        (writing || taken + next <= allowed)) { // not the budget
      try {
        stop =
            writing && in_memory
                ? " to a file kept in memory (" + amount(*now, false) + " left)"
                : " (the room shared with other processes ran out, " +
                      amount(*now, false) + " left)";
      } catch (const std::bad_alloc &) { // the run's own budget is spent
      }
    }
    seen = *now;
    mine = 0;
    interval = took;
    then = at;
  }
  reading = false;
  return short_of_room;
}

#ifdef __cpp_lib_memory_resource
constexpr bool nodes_from_new = false; // but from pieces
#else
constexpr bool nodes_from_new = true;
#endif
// What is kept below an address-space limit for all but the pieces, where
// the nodes come from them: the room readings, the messages, the heap's
// growth and the stack's. A limit the run sets is raised by it; of a
// tighter one already set, a quarter of its room at most is kept.
constexpr std::uint64_t reserve = nodes_from_new ? 0 : std::uint64_t{1} << 20;
std::uint64_t spare = ~std::uint64_t{0}; // what pieces may still take

// Counts size bytes against the room, reading it again every few MiB: once
// it ran out, out is set.
void check(std::uint64_t size) {
  if (margin != 0 && !reading && (unchecked += size) >= every) {
    unchecked = 0;
    out = out || ran_out(std::min<std::uint64_t>(size, less(ceiling, taken)));
  }
}

void *take(std::size_t size, std::size_t align) {
  if (nodes_from_new) {
    check(size);
  }
  // aligned_alloc takes a multiple of the alignment: a size within an
  // alignment of SIZE_MAX has none, and is refused rather than wrapped.
  const std::size_t up = size + (align == 0 ? 0 : align - 1);
  void *p = nullptr;
  if ((!out || !nodes_from_new) && up >= size) {
    p = align == 0 ? std::malloc(size == 0 ? 1 : size)
                   : std::aligned_alloc(align, up / align * align);
  }
  out = out || (nodes_from_new && p == nullptr);
  if (p == nullptr) {
    throw std::bad_alloc();
  }
  // What the allocator takes for it: its header, rounded up to 16 bytes.
  const std::uint64_t held =
      (std::uint64_t{size} + sizeof(void *) + 15) / 16 * 16;
  mine += held;
  taken += held;
  return p;
}

// Whether there is room to write more, looked at every 1024 lines (a line
// is at most 41 bytes): the room is read as while the tally grew once
// 0.05 s have passed since the last reading (a reading takes about 0.1
// ms), or once the bytes written to a file in memory, counted against the
// room as the tally's are, reach a reading's share.
bool room_still() {
  if (const off_t at = in_memory ? lseek(1, 0, SEEK_CUR) : -1; at >= 0) {
    mine += less(static_cast<std::uint64_t>(at), written);
    unchecked += less(static_cast<std::uint64_t>(at), written);
    written = static_cast<std::uint64_t>(at);
  }
  if (unchecked < every && seconds() - then < 0.05) {
    return true;
  }
  unchecked = 0;
  return !ran_out(in_memory ? every : 0, true);
}

bool room_to_write() {
  static unsigned lines = 0;
  return (++lines & 1023) != 0 || margin == 0 || room_still();
}

// The folder of this process's group at own (its path in /proc/self/cgroup)
// below a cgroup mount, given the mount's root as /proc/self/mountinfo shows
// it. Where a cgroup namespace hides the names of the groups from the
// mount's root down to the namespace's (its root is then "/.." for each of
// them), the group is the folder at that depth whose own/cgroup.procs
// holds this process. Empty where the group is not below the mount.
std::string locate(const std::string &mount, const std::string &root,
                   const std::string &own, const std::string &at = "",
                   int up = -1) {
  if (up < 0) {
    if (root == "/" || own == root) {
      return root == "/" ? own : "/";
    }
    if (own.compare(0, root.size() + 1, root + "/") == 0) {
      return own.substr(root.size());
    }
    up = 0;
    for (std::size_t k = 0; k < root.size(); k += 3, ++up) {
      if (root.compare(k, 3, "/..") != 0) {
        return "";
      }
    }
  }
  if (up == 0) {
    const std::string path = at + (own == "/" ? "" : own);
    std::ifstream procs(mount + path + "/cgroup.procs");
    const std::string pid = std::to_string(getpid());
    for (std::string p; procs >> p;) {
      if (p == pid) {
        return path.empty() ? "/" : path;
      }
    }
    return "";
  }
  std::string found;
  if (DIR *const dir = opendir((mount + at).c_str())) {
    while (const dirent *e = found.empty() ? readdir(dir) : nullptr) {
      if (e->d_name[0] != '.' &&
          (e->d_type == DT_DIR || e->d_type == DT_UNKNOWN)) {
        found = locate(mount, root, own, at + "/" + e->d_name, up - 1);
      }
    }
    closedir(dir);
  }
  return found;
}

// A path of /proc/self/mountinfo, with its escapes (such as \040 for a
// space) undone.
std::string unescaped(const std::string &t) {
  std::string u;
  for (std::size_t k = 0; k < t.size(); ++k) {
    if (t[k] == '\\' && k + 3 < t.size() &&
        t.find_first_not_of("01234567", k + 1) >= k + 4) {
      u += static_cast<char>((t[k + 1] - '0') * 64 + (t[k + 2] - '0') * 8 +
                             (t[k + 3] - '0'));
      k += 3;
    } else {
      u += t[k];
    }
  }
  return u;
}

// Finds this process's memory cgroups: its paths in /proc/self/cgroup (each
// line is "id:controllers:/path"; v2 names no controllers, and a v1 line may
// name several; any other line is not ours to read), each below a mount of
// its hierarchy in /proc/self/mountinfo (cgroup2, or cgroup with the memory
// controller), wherever that is mounted.
void find_groups() {
  std::string line, own1 = "/", own2 = "/"; // none read: the root
  for (std::ifstream in("/proc/self/cgroup"); std::getline(in, line);) {
    const auto first = line.find(':');
    const auto second = line.find(':', first + 1);
    if (second == std::string::npos || line.compare(second + 1, 1, "/")) {
      continue;
    }
    const std::string kind = line.substr(first + 1, second - first - 1);
    if (kind.empty() || ("," + kind + ",").find(",memory,") != kind.npos) {
      (kind.empty() ? own2 : own1) = line.substr(second + 1);
    }
  }
  // Each line: id parent device root mount-point options... - type source
  // super-options.
  for (std::ifstream in("/proc/self/mountinfo"); std::getline(in, line);) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point, word, type, source, super;
    fields >> id >> parent >> device >> root >> point;
    while (fields >> word && word != "-") {
    }
    fields >> type >> source >> super;
    const bool memory = ("," + super + ",").find(",memory,") != super.npos;
    Group &g = type == "cgroup2" ? v2 : v1;
    const std::string &own = type == "cgroup2" ? own2 : own1;
    if (g.mount.empty() &&
        (type == "cgroup2" || (type == "cgroup" && memory))) {
      const std::string path = locate(unescaped(point), unescaped(root), own);
      if (!path.empty()) {
        g = {unescaped(point), path};
      }
    }
  }
}

// Linux overcommits memory: a tally larger than the machine can hold would
// not fail to allocate; the kernel would kill the process later. So the run
// takes a budget now, the least of what is left of the memory (above) and
// an address-space limit already set, and makes it its own address-space
// limit, where the tally's allocations fail.
// The kernel charges a process more than its address space: page tables (a
// 512th of it at most), its own structures and the pages of the first
// mappings touched later (under 0.3 MiB, measured). So a budget from the
// memory or a cgroup keeps a margin of a 128th and 1 MiB for that; one from
// an address-space limit is exact and keeps none. Later readings (check())
// stop the run before what is left falls below that margin.
// A tally whose input's bound (tally bytes) fits in the budget takes no
// piece past it; where the standard allocator serves the nodes, it may go
// past it by their headers and page ends (a 256th), so its address space
// may: the margin holds that too. Returns the budget, or none where none
// could be read or set, or where the process's address space is the
// tighter limit. Sets what the pieces may take (spare).
Bytes limit_memory(std::uint64_t tally) {
  bound_bytes = tally;
  const long page = sysconf(_SC_PAGESIZE);
  const Bytes pages = number_in("/proc/self/statm");
  rlimit r{};
  if (page <= 0 || !pages || getrlimit(RLIMIT_AS, &r) != 0) {
    return std::nullopt;
  }
  const std::uint64_t used = *pages * static_cast<std::uint64_t>(page);
  find_groups();
  struct stat file {};
  struct statfs fs {};
  in_memory = fstat(1, &file) == 0 && S_ISREG(file.st_mode) &&
              fstatfs(1, &fs) == 0 &&
              (fs.f_type == 0x01021994 ||
               fs.f_type == static_cast<decltype(fs.f_type)>(0x858458f6));
  const off_t at = in_memory ? lseek(1, 0, SEEK_CUR) : 0;
  written = at > 0 ? static_cast<std::uint64_t>(at) : 0;
  Bytes budget = room_left();
  then = seconds();
  taken = 0;
  ceiling = tally + tally / 256 + (std::uint64_t{1} << 20);
  if (budget) {
    seen = *budget;
    margin = *budget / 128 + (std::uint64_t{1} << 20);
    budget = less(*budget, margin);
  }
  const bool set = r.rlim_cur != RLIM_INFINITY;
  if (set) {
    budget =
        std::min(budget.value_or(~std::uint64_t{0}), less(r.rlim_cur, used));
  }
  if (!budget || *budget >= less(SIZE_MAX, used)) {
    return std::nullopt; // nothing read, or more than can be addressed
  }
  allowed = *budget;
  const std::uint64_t reach =
      tally <= *budget ? std::max(*budget, ceiling + (std::uint64_t{4} << 20))
                       : *budget;
  const std::uint64_t room = less(r.rlim_cur, used);
  spare = less(room, std::min(reserve, room / 4));
  if (!set || used + reach + reserve < r.rlim_cur) {
    r.rlim_cur = used + reach + reserve; // the hard limit stays as it is
    if (setrlimit(RLIMIT_AS, &r) != 0) {
      return std::nullopt;
    }
    spare = reach;
  }
  return budget;
}

// Whether the address space has room for the run's start, its streams'
// buffers and its first readings, which fail to allocate (and to throw)
// under a ulimit -v of a few MiB: looked at before anything is allocated.
bool room_to_start() {
  constexpr std::size_t start = std::size_t{256} << 10;
  void *const p =
      mmap(nullptr, start, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p != MAP_FAILED && munmap(p, start) == 0;
}

// Maps size bytes for the tally; MAP_FAILED where it cannot. A piece of a
// huge page's size (2 MiB) is placed on its boundary and advised to be one,
// where transparent huge pages are not off: the tally's lookups jump across
// all of its memory, and miss the TLB far less on huge pages.
void *map_piece(std::uint64_t size) {
  constexpr std::uint64_t huge = std::uint64_t{2} << 20;
  constexpr int rw = PROT_READ | PROT_WRITE,
                anonymous = MAP_PRIVATE | MAP_ANONYMOUS;
  static const bool on = [] {
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(in, modes);
    return !modes.empty() && modes.find("[never]") == std::string::npos;
  }();
  static char *last = nullptr; // the last huge piece: the next goes below it
  if (!on || size != huge) {
    return mmap(nullptr, size, rw, anonymous, -1, 0);
  }
  const auto at = [](void *p) { return reinterpret_cast<std::uintptr_t>(p); };
  void *p =
      mmap(last == nullptr ? nullptr : last - huge, huge, rw, anonymous, -1, 0);
  if (p != MAP_FAILED && at(p) % huge != 0) {
    // Twice the size, less its ends off the boundary; where there is no
    // room for that, a piece off it.
    munmap(p, huge);
    p = mmap(nullptr, 2 * huge, rw, anonymous, -1, 0);
    if (p == MAP_FAILED) {
      return mmap(nullptr, huge, rw, anonymous, -1, 0);
    }
    const std::uint64_t head = (huge - at(p) % huge) % huge;
    if (head != 0) {
      munmap(p, head);
    }
    p = static_cast<char *>(p) + head;
    munmap(static_cast<char *>(p) + huge, huge - head);
  }
  if (p != MAP_FAILED) {
    madvise(p, huge, MADV_HUGEPAGE);
    last = static_cast<char *>(p);
  }
  return p;
}

// What a run whose input's bound takes tally bytes needs: with that much
// memory available, or a cgroup of that size to itself, the tally
// finishes. Its budget, which must hold the bound, is the room at its
// start less the margin of a 128th and 1 MiB, and the run holds some of
// the room by then (its first pages and the kernel's structures for it:
// 0.52 to 0.76 MiB measured); 2 MiB are counted for that, so that while it
// writes its output the room it has left is not within what the kernel's
// counts of a group's memory waver by.
std::uint64_t room_needed(std::uint64_t tally) {
  return (tally + (std::uint64_t{1} << 20)) * 128 / 127 +
         (std::uint64_t{2} << 20);
}

} // namespace

// Every allocation but the pieces goes through take(), the plain map's
// nodes among them. Only the throwing forms and
// their deletes are replaced: the standard library's nothrow and array
// forms call these.
void *operator new(std::size_t size) { return take(size, 0); }
void *operator new(std::size_t size, std::align_val_t align) {
  return take(size, static_cast<std::size_t>(align));
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::align_val_t) noexcept { std::free(p); }
// The standard asks for the sized forms too where the unsized ones are
// replaced (and GCC warns without them).
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}

#ifdef __cpp_lib_memory_resource
// A new piece: 2 MiB, or what the input's bound can still fill where that
// is less (rounded up to pages), or bytes if more. Counted against the room
// as take() counts, and refused short of the address-space limit, so that
// the reserve below it stays.
void Pieces::piece(std::size_t bytes, std::size_t align) {
  static std::uint64_t pieces = 0; // bytes of pieces taken, for nodes
  const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  const std::uint64_t most = std::uint64_t{2} << 20;
  constexpr std::uint64_t header = sizeof(Header);
  std::uint64_t size = std::max<std::uint64_t>(
      std::min(most, less(bound_bytes, pieces) + header),
      header + bytes + (align > 16 ? align : 0));
  size = (size + page - 1) / page * page;
  check(size);
  void *p = MAP_FAILED;
  if (!out && size <= spare) {
    p = map_piece(size);
  }
  if (p == MAP_FAILED) {
    out = true;
    throw std::bad_alloc();
  }
  // Its pages are touched now, so that the kernel charges them at once: what
  // the run has taken is then in the room that every run reads.
  for (std::uint64_t at = 0; at < size; at += page) {
    static_cast<volatile char *>(p)[at] = 0;
  }
  spare -= size;
  pieces += size - header;
  mine += size;
  taken += size;
  last_ = new (p) Header{last_, size};
  next_ = static_cast<char *>(p) + header;
  end_ = static_cast<char *>(p) + size;
}
#endif

namespace {
#else
// Elsewhere allocation failure is the only limit: Windows does not
// overcommit, and WebAssembly's memory grows up to its build's maximum (at
// most 4 GiB), where allocation fails.
Bytes limit_memory(std::uint64_t) { return std::nullopt; }
std::uint64_t room_needed(std::uint64_t tally) { return tally; }
bool room_to_write() { return true; }
bool room_to_start() { return true; }
const std::string stop; // the room shared with others is not watched
#endif

// Whether standard output takes more: no write failed, and there is room
// for it.
bool writable() { return std::cout && room_to_write(); }

// Flushes standard output and reports whether everything written reached
// it, with the reason that the first failed write left in errno (which the
// caller cleared before writing).
int finish() {
  if (std::cout) {
    std::cout.flush();
  }
  if (!std::cout) {
    const int e = errno;
    return fail("cannot write standard output", e ? ": " : "",
                e ? std::strerror(e) : "");
  }
  return 0;
}

// Writes a number and then the one character of after, as std::cout << v
// << after would, without the stream's formatting for each: a report may
// hold millions of sums.
void put(std::int64_t v, const char *after) {
  char text[21]; // 20 characters for -9223372036854775808
  char *const last = std::to_chars(text, text + 20, v).ptr;
  *last = *after;
  std::cout.write(text, last + 1 - text);
}

// Ends the process once its output is flushed and its status known,
// without taking the tally apart: the map's destructor would walk every
// node, which for millions of sums costs more than building them, while
// the run keeps all its memory. The system frees it whole, at once.
[[noreturn]] void end(int status) {
  std::cerr.flush();
  std::_Exit(status);
}

} // namespace

int main(int argc, char **argv) {
  if (!room_to_start()) {
    return fail("out of memory at the start, before reading the input");
  }
  std::ios::sync_with_stdio(false);
  bool tally = false, options = true, dash = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (options && (a == "--help" || a == "-h" || a == "--version")) {
      errno = 0;
      std::cout << (a == "--version"
                        ? "subset-sum-mode " SUBSET_SUM_MODE_VERSION "\n"
                        : usage);
      return finish();
    }
    if (options && a == "--tally") {
      tally = true;
    } else if (options && a == "--") {
      options = false;
    } else if (a == "-" && !dash) { // standard input, once
      dash = true;
    } else {
      if (numeral(a)) {
        fail("unexpected argument ", quote(a),
             "; the count and values go on standard input, as in "
             "'echo 3 1 2 3 | subset-sum-mode'");
      } else if (options && a.size() > 1 && a[0] == '-') {
        fail("unknown option ", quote(a), "; try 'subset-sum-mode --help'");
      } else if (names_file(a)) {
        fail("unexpected argument ", quote(a),
             "; to read the file, give it on standard input: "
             "subset-sum-mode ",
             tally ? "--tally < " : "< ", shell_word(a));
      } else {
        fail("unexpected argument ", quote(a),
             "; try 'subset-sum-mode --help'");
      }
      return 2;
    }
  }

  std::string t;
  switch (next(n, t)) {
  case Number:
    if (n >= 0 && n <= 29) {
      break;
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
    return fail("cannot read standard input: ", std::strerror(errno));
  }

  // Subset sums lie between the sum of the negative values and the sum of
  // the positive ones; both must stay within the signed 64-bit range.
  std::int64_t up = 0, down = 0;
  for (int k = 1; k <= n; ++k) {
    switch (next(A[k], t)) {
    case Number:
      break;
    case End:
      return fail("input ends after ", k - 1, " of ", n, " values");
    case Outside:
      return fail("value ", k, " of ", n,
                  " is outside the signed 64-bit range: ", quote(t));
    case NotNumber:
      return fail("value ", k, " of ", n,
                  " is not a decimal integer: ", quote(t), lookalike(t));
    case Unreadable:
      return fail("cannot read standard input: ", std::strerror(errno));
    }
    if (A[k] > 0 && up > Limits::max() - A[k]) {
      return fail("value ", k, " of ", n,
                  " takes the sum of the positive values above ",
                  Limits::max());
    }
    if (A[k] < 0 && down < Limits::min() - A[k]) {
      return fail("value ", k, " of ", n,
                  " takes the sum of the negative values below ",
                  Limits::min());
    }
    (A[k] > 0 ? up : down) += A[k];
  }
  // A forgotten count reads the first value as the count: say so where
  // more numbers are already there, without waiting for any.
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

  // The message's end is made now: once memory has run out, nothing more
  // may be allocated. The input bounds the distinct sums: at most 2^n, and
  // at most the span of the sums plus one.
  const std::uint64_t span =
      static_cast<std::uint64_t>(up) - static_cast<std::uint64_t>(down);
  const std::uint64_t bound = std::min((std::uint64_t{1} << n) - 1, span) + 1;
  const std::string most = "; the input can give up to " +
                           std::to_string(bound) + " distinct sums, about " +
                           amount(room_needed(bound * entry), true, true);
  const Bytes left = limit_memory(bound * entry);
  const std::string budget =
      left ? " (" + amount(*left, false) + " available)" : "";
  try {
    f(1, 0);
  } catch (const std::bad_alloc &) {
    end(fail("out of memory after ", M.size(), " distinct sums",
             stop.empty() ? budget : stop, most));
  }

  errno = 0;
  // Every sum with its count, a line each; or the largest count, then the
  // sums that reach it. How many sums the output holds, and were written.
  std::uint64_t sums = M.size(), done = 0;
  auto e = M.begin();
  if (tally) {
    for (; e != M.end() && writable(); ++e, ++done) {
      put(e->first, " ");
      put(e->second, "\n");
    }
  } else {
    std::int64_t best = 0;
    for (const auto &s : M) {
      sums = s.second > best ? 0 : sums;
      best = std::max(best, s.second);
      sums += s.second == best;
    }
    put(best, "\n");
    for (; e != M.end() && writable(); ++e) {
      if (e->second == best) {
        put(e->first, " ");
        ++done;
      }
    }
  }
  if (e != M.end() && std::cout && std::cout.flush()) { // the room ran out
    end(fail("out of memory after writing ", done, " of ", sums, " sums",
             stop));
  }
  end(finish());
}
