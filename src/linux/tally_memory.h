// On Linux the tally's nodes are cut from pieces of memory of the run's own,
// of at most 2 MiB, mapped one after another: nodes are never freed, so a
// pointer is bumped, with no header per node and no bitset; the pieces are
// linked through their first 16 bytes. A run gets within a piece of its
// budget. Only the pieces are refused by the budget (piece(), pieces.cpp),
// so nothing else runs out first.
#ifndef SUBSET_SUM_MODE_TALLY_MEMORY_H
#define SUBSET_SUM_MODE_TALLY_MEMORY_H

#include <cstddef>
#include <cstdint>
#include <memory_resource>

class Pieces final : public std::pmr::memory_resource {
public:
  Pieces() = default;
  Pieces(const Pieces &) = delete;
  Pieces &operator=(const Pieces &) = delete;
  // Hands the pieces back, as a resource does when it goes; a run ends
  // without it (end(), report.h).
  ~Pieces() override;

private:
  // Each piece begins with a link to the one before it.
  struct alignas(16) Header {
    Header *before;
    std::size_t size;
  };
  Header *last_ = nullptr;
  char *next_ = nullptr, *end_ = nullptr;
  std::uint64_t for_nodes_ = 0; // bytes of pieces taken, for nodes
  char *last_huge_ = nullptr;   // the last huge piece: the next goes below it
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

using TallyMemory = Pieces;

#endif
