#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "linux/readings.h"

namespace {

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

} // namespace

// This process's paths in /proc/self/cgroup (each line is
// "id:controllers:/path"; v2 names no controllers, and a v1 line may name
// several; any other line is not ours to read), each below a mount of its
// hierarchy in /proc/self/mountinfo (cgroup2, or cgroup with the memory
// controller), wherever that is mounted.
Groups find_groups() {
  Groups groups;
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
    Group &g = type == "cgroup2" ? groups.v2 : groups.v1;
    const std::string &own = type == "cgroup2" ? own2 : own1;
    if (g.mount.empty() &&
        (type == "cgroup2" || (type == "cgroup" && memory))) {
      const std::string path = locate(unescaped(point), unescaped(root), own);
      if (!path.empty()) {
        g = {unescaped(point), path};
      }
    }
  }
  return groups;
}
