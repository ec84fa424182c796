// Runs of this program in its own groups: the processes in the groups'
// cgroup.procs whose executable is the run's own (/proc/PID/exe, the file
// itself), with their resident sizes (/proc/PID/statm).
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "budget.h"
#include "linux/readings.h"

namespace {

bool same_file(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

std::uint64_t Kin::growth(const Groups &groups) {
  struct stat self {};
  const long page = sysconf(_SC_PAGESIZE);
  if (stat("/proc/self/exe", &self) != 0 || page <= 0) {
    return 0;
  }
  std::vector<Run> now;
  std::uint64_t grew = 0;
  for (const Group *g : {&groups.v1, &groups.v2}) {
    if (g->mount.empty()) {
      continue;
    }
    std::ifstream procs(g->mount + (g->path == "/" ? "" : g->path) +
                        "/cgroup.procs");
    for (long pid = 0; procs >> pid;) {
      const auto is = [pid](const Run &r) { return r.pid == pid; };
      const std::string dir = "/proc/" + std::to_string(pid);
      struct stat exe {};
      std::uint64_t size = 0, resident = 0;
      if (pid == getpid() || std::any_of(now.begin(), now.end(), is) ||
          stat((dir + "/exe").c_str(), &exe) != 0 || !same_file(exe, self) ||
          !(std::ifstream(dir + "/statm") >> size >> resident)) {
        continue;
      }
      now.push_back({pid, resident * static_cast<std::uint64_t>(page)});
      const auto before = std::find_if(last_.begin(), last_.end(), is);
      grew += budget::sub_sat(now.back().resident,
                              before == last_.end() ? 0 : before->resident);
    }
  }
  last_.swap(now);
  return grew;
}
