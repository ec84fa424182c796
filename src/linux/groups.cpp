#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// A mount of /proc/self/mountinfo: where, the folder of its file system
// at its root, and its cgroup version (0: no memory cgroup hierarchy).
struct Mount {
  std::string point, root;
  int version;
};

// The mounts that are seen, in the order of /proc/self/mountinfo (each
// line: id parent device root mount-point options... - type source
// super-options). Of the mounts at one point only the last is seen there:
// it covers those before it.
std::vector<Mount> seen_mounts() {
  std::vector<Mount> mounts;
  std::map<std::string, std::size_t> last; // point -> its last mount
  std::string line;
  for (std::ifstream in("/proc/self/mountinfo"); std::getline(in, line);) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point, word, type, source, super;
    fields >> id >> parent >> device >> root >> point;
    while (fields >> word && word != "-") {
    }
    fields >> type >> source >> super;
    const bool memory = ("," + super + ",").find(",memory,") != super.npos;
    mounts.push_back({unescaped(point), unescaped(root),
                      type == "cgroup2"            ? 2
                      : type == "cgroup" && memory ? 1
                                                   : 0});
    last[mounts.back().point] = mounts.size() - 1;
  }
  std::vector<Mount> seen;
  for (std::size_t k = 0; k < mounts.size(); ++k) {
    if (last[mounts[k].point] == k) {
      seen.push_back(mounts[k]);
    }
  }
  return seen;
}

} // namespace

// This process's paths in /proc/self/cgroup (each line is
// "id:controllers:/path"; v2 names no controllers, and a v1 line may name
// several; any other line is not ours to read), each below a mount of its
// hierarchy that is seen (cgroup2, or cgroup with the memory controller),
// wherever that is mounted. A group's folder that is not there below the
// mount (where another group's folder is mounted over the hierarchy) is not
// taken: the files found above it would be another group's.
Groups find_groups() {
  Groups groups;
  groups.seen = text_of("/proc/self/cgroup");
  std::string line, own1 = "/", own2 = "/"; // none read: the root
  for (std::istringstream in(groups.seen); std::getline(in, line);) {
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
  for (const Mount &m : seen_mounts()) {
    Group &g = m.version == 2 ? groups.v2 : groups.v1;
    if (m.version != 0 && g.mount.empty()) {
      const std::string path =
          locate(m.point, m.root, m.version == 2 ? own2 : own1);
      struct stat folder {};
      if (!path.empty() && stat((m.point + path).c_str(), &folder) == 0 &&
          S_ISDIR(folder.st_mode)) {
        g = {m.point, path};
      }
    }
  }
  return groups;
}

bool moved(const Groups &groups) {
  return text_of("/proc/self/cgroup") != groups.seen;
}
