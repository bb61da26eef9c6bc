#include "platform/LargeBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace vantrel {

namespace {

constexpr std::size_t hugePage = std::size_t(2) << 20;

} // namespace

void LargeBufferFree::operator()(char* bytes) const
{
    std::free(bytes);
}

LargeBufferBytes AllocateLargeBuffer(std::size_t bytes, LargeBufferPages pages)
{
    const std::size_t rounded =
        (std::max<std::size_t>(bytes, 1) + hugePage - 1) / hugePage * hugePage;
    void* memory = std::aligned_alloc(hugePage, rounded);
    if (memory == nullptr)
        throw std::bad_alloc();
    // Only advice: without huge pages the memory is as good, only slower to take.
    if (pages == LargeBufferPages::Huge)
        madvise(memory, rounded, MADV_HUGEPAGE);
    return LargeBufferBytes(static_cast<char*>(memory));
}

void AdviseHugePages(const void* start, std::size_t bytes)
{
    // Smaller room is filled only in part as often as not, and its last huge page would be
    // taken whole for a few bytes.
    constexpr std::size_t smallest = 16 * hugePage;
    if (bytes < smallest)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t first = (begin + hugePage - 1) / hugePage * hugePage;
    const std::uintptr_t end = (begin + bytes) / hugePage * hugePage;
    if (start == nullptr || end <= first)
        return;
    madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

void AdviseSmallPages(const void* start, std::size_t bytes)
{
    // A page left at either end cannot make up a huge page with its neighbours outside.
    constexpr std::uintptr_t page = 4096;
    const auto begin = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t end = (begin + bytes) / page * page;
    if (start == nullptr || end <= first)
        return;
    madvise(reinterpret_cast<void*>(first), end - first, MADV_NOHUGEPAGE);
}

void FillPages(const void* start, std::size_t bytes)
{
    constexpr std::uintptr_t page = 4096;
    const auto begin = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t first = begin / page * page;
    const std::uintptr_t end = (begin + bytes + page - 1) / page * page;
    if (start == nullptr || end <= first)
        return;
#ifdef MADV_POPULATE_WRITE
    madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#endif
}

} // namespace vantrel
