// The tally's memory resource on Linux (src/linux/tally_memory.h), in
// place: what it gives holds the bytes asked for, at the alignment asked
// for, apart from all it gave before. The program's map asks for 16 bytes
// at most; another caller may ask for more.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

#include "tally_memory.h"

TEST(Pieces, GivesWhatIsAsked) {
  struct Ask {
    std::size_t bytes, align;
  };
  const Ask asks[] = {{48, 8},    {48, 16},   {48, 32}, {8, 64},       {48, 16},
                      {100, 128}, {48, 4096}, {48, 16}, {3 << 20, 16}, {40, 8}};
  Pieces pieces;
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> given;
  for (const Ask &ask : asks) {
    void *const p = pieces.allocate(ask.bytes, ask.align);
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    EXPECT_EQ(at % ask.align, 0U)
        << ask.bytes << " bytes at an alignment of " << ask.align;
    std::memset(p, 1, ask.bytes); // its pages are the resource's
    for (const auto &[from, to] : given) {
      EXPECT_TRUE(at + ask.bytes <= from || at >= to)
          << ask.bytes << " bytes at an alignment of " << ask.align
          << " overlap what was given before";
    }
    given.emplace_back(at, at + ask.bytes);
  }
}
