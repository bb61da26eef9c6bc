#include "platform/LargeAllocations.h"

#include <cstdlib> // defines __GLIBC__ on the C library that has mallopt

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vantrel {

void ReturnLargeBlocksWhenFreed()
{
#if defined(__GLIBC__)
    // Setting the bounds keeps them from moving. Below 2 MiB (a column of 100,000 passes and
    // less) blocks stay in the heaps, whose reuse is cheap: straight from the system each one
    // costs its page faults again, which made a condition change on 100,000 passes twice as
    // slow. Heaps give back their top beyond twice that, as the library's own rule has it.
    constexpr int FromSystemBytes = 2 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, FromSystemBytes);
    mallopt(M_TRIM_THRESHOLD, 2 * FromSystemBytes);
#endif
}

void ReturnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace vantrel
