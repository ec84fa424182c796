// What Linux tells of the memory left: /proc/meminfo and the memory cgroups
// of this process, wherever their hierarchies are mounted and whatever a
// cgroup namespace hides of them.
#ifndef SUBSET_SUM_MODE_LINUX_READINGS_H
#define SUBSET_SUM_MODE_LINUX_READINGS_H

#include <string>

#include "budget.h"

// A file's text, read whole (it is read again while the tally grows);
// empty where it cannot be read.
std::string text_of(const std::string &path);

// The number that begins a text, or that follows key and a space or a tab
// at the start of one of its lines if a key is given; none where there is
// no such number.
budget::Bytes number_at(const std::string &text, const char *key = nullptr);
budget::Bytes number_in(const std::string &path, const char *key = nullptr);

// A memory cgroup of this process: the folder where its controller is
// mounted and the group's path below it ("/": the mount's own group); no
// mount where none was found.
struct Group {
  std::string mount, path;
};
struct Groups {
  Group v1, v2;
  std::string seen; // /proc/self/cgroup, as they were found from it
};

// Finds this process's memory cgroups (groups.cpp).
Groups find_groups();
// Whether the process is in other groups than those found: moved into
// another, as /proc/self/cgroup tells (cheap to read at each reading).
bool moved(const Groups &groups);

// What is left of the memory now: the least of the memory available and
// the room that each cgroup of the process leaves (either layout, cgroup
// v2's memory.high taken as a limit like memory.max); none where none of
// them could be read.
budget::Bytes room_left(const Groups &groups);

#endif
