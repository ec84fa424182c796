// The tally's nodes come from a pool, without a header per node, in chunks
// of at most 65536 nodes (3 MiB). (It allocates when it is made, with GCC
// 12, not only at the first node.)
#ifndef SUBSET_SUM_MODE_TALLY_MEMORY_H
#define SUBSET_SUM_MODE_TALLY_MEMORY_H

#include <memory_resource>

class TallyMemory final : public std::pmr::unsynchronized_pool_resource {
public:
  TallyMemory()
      : std::pmr::unsynchronized_pool_resource(
            std::pmr::pool_options{65536, 0}) {}
};

#endif
