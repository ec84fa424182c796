#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <new>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "budget.h"
#include "linux/tally_memory.h"
#include "linux/watch.h"

namespace {

// Maps size bytes for the tally; MAP_FAILED where it cannot. A piece of a
// huge page's size is placed on its boundary and advised to be one, where
// transparent huge pages are not off: the tally's lookups jump across all
// of its memory, and miss the TLB far less on huge pages. Each huge piece
// goes below the one before (at last).
void *map_piece(std::size_t size, char *&last) {
  constexpr std::size_t huge = 2 * budget::mib; // a huge page
  constexpr int rw = PROT_READ | PROT_WRITE,
                anonymous = MAP_PRIVATE | MAP_ANONYMOUS;
  static const bool on = [] {
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(in, modes);
    return !modes.empty() && modes.find("[never]") == std::string::npos;
  }();
  if (!on || size != huge) {
    return mmap(nullptr, size, rw, anonymous, -1, 0);
  }
  const auto at = [](void *p) { return reinterpret_cast<std::uintptr_t>(p); };
  void *p =
      mmap(last == nullptr ? nullptr : last - huge, huge, rw, anonymous, -1, 0);
  if (p != MAP_FAILED && at(p) % huge != 0) {
    // Twice the size, less its ends off the boundary; where there is no
    // room for that, a piece off it.
    munmap(p, huge);
    p = mmap(nullptr, 2 * huge, rw, anonymous, -1, 0);
    if (p == MAP_FAILED) {
      return mmap(nullptr, huge, rw, anonymous, -1, 0);
    }
    const std::size_t head = (huge - at(p) % huge) % huge;
    if (head != 0) {
      munmap(p, head);
    }
    p = static_cast<char *>(p) + head;
    munmap(static_cast<char *>(p) + huge, huge - head);
  }
  if (p != MAP_FAILED) {
    madvise(p, huge, MADV_HUGEPAGE);
    last = static_cast<char *>(p);
  }
  return p;
}

} // namespace

Pieces::~Pieces() {
  for (Header *h = last_; h != nullptr;) {
    Header *const before = h->before;
    munmap(h, h->size);
    h = before;
  }
}

// A new piece: 2 MiB, or what the input's bound can still fill where that
// is less (rounded up to pages), or bytes if more. Counted against the room
// as the allocator counts, and refused short of the address-space limit, so
// that the reserve below it stays.
void Pieces::piece(std::size_t bytes, std::size_t align) {
  const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  constexpr std::uint64_t header = sizeof(Header);
  const std::uint64_t size = budget::piece_bytes(
      {budget::sub_sat(watch.tally_bytes(), for_nodes_) + header,
       header + bytes + (align > 16 ? align : 0)},
      page);
  watch.count(size, true);
  void *p = MAP_FAILED;
  if (!watch.exhausted() && size <= watch.spare() && size <= SIZE_MAX) {
    p = map_piece(static_cast<std::size_t>(size), last_huge_);
  }
  if (p == MAP_FAILED) {
    watch.run_out();
    throw std::bad_alloc();
  }
  // Its pages are touched now, so that the kernel charges them at once: what
  // the run has taken is then in the room that every run reads.
  for (std::uint64_t at = 0; at < size; at += page) {
    static_cast<volatile char *>(p)[at] = 0;
  }
  watch.hold_piece(size);
  for_nodes_ += size - header;
  last_ = new (p) Header{last_, static_cast<std::size_t>(size)};
  // Past the header, at the alignment asked for where it is more than 16
  // bytes (the piece has room for that).
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(p) + header;
  next_ = static_cast<char *>(p) + header +
          (align > 16 ? (align - first % align) % align : 0);
  end_ = static_cast<char *>(p) + size;
}
