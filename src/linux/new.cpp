// Where the tally's nodes come from operator new (a library without
// polymorphic allocators), every allocation goes through allocate(), so
// that the run counts what it takes and refuses the tally's nodes once its
// room ran out. Only the throwing forms and their deletes are replaced: the
// standard library's nothrow and array forms call these.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "linux/watch.h"

namespace {

void *allocate(std::size_t size, std::size_t align) {
  watch.count(size, false);
  // aligned_alloc takes a multiple of the alignment: a size within an
  // alignment of SIZE_MAX has none, and is refused rather than wrapped.
  const std::size_t up = size + (align == 0 ? 0 : align - 1);
  void *p = nullptr;
  if (!watch.exhausted() && up >= size) {
    p = align == 0 ? std::malloc(size == 0 ? 1 : size)
                   : std::aligned_alloc(align, up / align * align);
  }
  if (p == nullptr) {
    watch.run_out();
    throw std::bad_alloc();
  }
  // What the allocator takes for it: its header, rounded up to 16 bytes.
  watch.hold_allocation((std::uint64_t{size} + sizeof(void *) + 15) / 16 * 16);
  return p;
}

} // namespace

void *operator new(std::size_t size) { return allocate(size, 0); }
void *operator new(std::size_t size, std::align_val_t align) {
  return allocate(size, static_cast<std::size_t>(align));
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::align_val_t) noexcept { std::free(p); }
// The standard asks for the sized forms too where the unsized ones are
// replaced (and GCC warns without them).
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
