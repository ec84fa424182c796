// The bare method, for the benchmark to measure the program against: the
// same recursion over std::map, read and written by plain stream extraction
// and insertion, with no checks.
#include <cstdint>
#include <iostream>
#include <map>

std::int64_t A[30];
std::int64_t n;
std::map<std::int64_t, std::int64_t> M;

void f(int p, std::int64_t s) {
  if (p == n + 1) {
    ++M[s];
    return;
  }
  f(p + 1, s + A[p]);
  f(p + 1, s);
}

int main() {
  std::cin >> n;
  for (std::int64_t k = 1; k <= n; ++k) {
    std::cin >> A[k];
  }
  f(1, 0);
  std::int64_t best = 0;
  for (const auto &e : M) {
    if (e.second > best) {
      best = e.second;
    }
  }
  std::cout << best << '\n';
  for (const auto &e : M) {
    if (e.second == best) {
      std::cout << e.first << ' ';
    }
  }
}
