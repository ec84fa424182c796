#include "linux/readings.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <system_error>

#include "budget.h"

using budget::Bytes;
using budget::sub_sat;

std::string text_of(const std::string &path) {
  std::ifstream in(path);
  std::string text;
  std::getline(in, text, '\0');
  return text;
}

Bytes number_at(const std::string &text, const char *key) {
  std::size_t at = 0;
  if (key != nullptr) {
    const std::size_t size = std::strlen(key);
    const auto keyed = [&](std::size_t line) {
      return text.compare(line, size, key) == 0 && line + size < text.size() &&
             (text[line + size] == ' ' || text[line + size] == '\t');
    };
    while (at < text.size() && !keyed(at)) {
      const std::size_t end = text.find('\n', at);
      at = end == text.npos ? end : end + 1;
    }
    at = at < text.size() ? at + size : text.npos;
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

Bytes number_in(const std::string &path, const char *key) {
  return number_at(text_of(path), key);
}

namespace {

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
      const std::uint64_t used =
          sub_sat(sub_sat(number_in(dir + in_use).value_or(0),
                          number_at(stat, active).value_or(0)),
                  number_at(stat, inactive).value_or(0));
      room = std::min(room.value_or(*max), sub_sat(*max, used));
    }
    if (path == "/") {
      return room;
    }
    path.erase(std::max<std::size_t>(path.rfind('/'), 1));
  }
}

} // namespace

Bytes room_left(const Groups &groups) {
  Bytes room;
  const auto least = [&room](Bytes b) {
    room = b ? std::min(room.value_or(*b), *b) : room;
  };
  if (const Bytes kib = number_in("/proc/meminfo", "MemAvailable:")) {
    least(*kib > ~std::uint64_t{0} / 1024 ? ~std::uint64_t{0} : *kib * 1024);
  }
  if (!groups.v2.mount.empty()) {
    least(cgroup_room(groups.v2.mount, groups.v2.path,
                      {"memory.max", "memory.high"}, "memory.current",
                      "active_file", "inactive_file"));
  }
  if (!groups.v1.mount.empty()) {
    least(cgroup_room(groups.v1.mount, groups.v1.path,
                      {"memory.limit_in_bytes"}, "memory.usage_in_bytes",
                      "total_active_file", "total_inactive_file",
                      "hierarchical_memory_limit"));
  }
  return room;
}
