// Counts the distinct subset sums of a subset-sum-mode input, for the
// benchmark's bytes-per-sum figure: the sorted set of sums S becomes the
// union of S and S + a for each value a.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <iterator>
#include <vector>

int main() {
  std::int64_t n = 0;
  std::cin >> n;
  std::vector<std::int64_t> sums{0}, shifted, merged;
  for (std::int64_t k = 0; k < n; ++k) {
    std::int64_t a = 0;
    std::cin >> a;
    shifted.clear();
    for (const std::int64_t s : sums) {
      shifted.push_back(s + a);
    }
    merged.clear();
    std::set_union(sums.begin(), sums.end(), shifted.begin(), shifted.end(),
                   std::back_inserter(merged));
    sums.swap(merged);
  }
  std::cout << sums.size() << '\n';
}
