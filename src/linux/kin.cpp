// Runs of this program in its own groups: the processes in the groups'
// cgroup.procs whose executable is the run's own (/proc/PID/exe, the file
// itself), with their resident sizes (/proc/PID/statm).
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "budget.h"
#include "linux/readings.h"

namespace {

bool same_file(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The processes of other programs are looked at again this often (every
// this many readings), so that one that became this program (by exec) is
// found.
constexpr unsigned recheck = 20;

} // namespace

// Only the groups whose limit the run reads are looked in: an unlimited
// group (the hierarchy's root among them) holds what the machine runs.
std::uint64_t Kin::growth(const Groups &groups) {
  struct stat self {};
  const long page = sysconf(_SC_PAGESIZE);
  if (stat("/proc/self/exe", &self) != 0 || page <= 0) {
    return 0;
  }
  if (calls_++ % recheck == 0) {
    others_.clear();
  }
  const long own = getpid();
  std::vector<Run> now;
  std::vector<long> others;
  std::uint64_t grew = 0;
  for (const auto &[g, limit] : {std::pair{&groups.v1, "memory.limit_in_bytes"},
                                 std::pair{&groups.v2, "memory.max"}}) {
    const std::string dir = g->mount + (g->path == "/" ? "" : g->path) + "/";
    if (g->mount.empty() || access((dir + limit).c_str(), F_OK) != 0) {
      continue;
    }
    std::ifstream procs(dir + "cgroup.procs");
    for (long pid = 0; procs >> pid;) {
      const auto is = [pid](const Run &r) { return r.pid == pid; };
      const std::string proc = "/proc/" + std::to_string(pid);
      struct stat exe {};
      std::uint64_t size = 0, resident = 0;
      if (pid == own || std::any_of(now.begin(), now.end(), is) ||
          std::binary_search(others_.begin(), others_.end(), pid)) {
        continue;
      }
      if (stat((proc + "/exe").c_str(), &exe) != 0 || !same_file(exe, self) ||
          !(std::ifstream(proc + "/statm") >> size >> resident)) {
        others.push_back(pid);
        continue;
      }
      now.push_back({pid, resident * static_cast<std::uint64_t>(page)});
      const auto before = std::find_if(last_.begin(), last_.end(), is);
      grew += budget::sub_sat(now.back().resident,
                              before == last_.end() ? 0 : before->resident);
    }
  }
  others_.insert(others_.end(), others.begin(), others.end());
  std::sort(others_.begin(), others_.end());
  last_.swap(now);
  return grew;
}
