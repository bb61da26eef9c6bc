#include "platform/LargeAllocations.h"

#include <cstdlib> // defines __GLIBC__ on the C library that has mallopt

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vantrel {

void ReturnLargeBlocksWhenFreed()
{
#if defined(__GLIBC__)
    // The library's own starting bound; setting it keeps it from moving.
    constexpr int FromSystemBytes = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, FromSystemBytes);
#endif
}

} // namespace vantrel
