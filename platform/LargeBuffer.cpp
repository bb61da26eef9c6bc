#include "platform/LargeBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <system_error>
#include <thread>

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

void FillPagesSideBySide(const std::vector<PageRange>& ranges, std::size_t threads)
{
    std::size_t total = 0;
    for (const PageRange& range : ranges)
        total += range.start ? range.bytes : 0;
    // Below a megabyte or so a thread costs more than the faults it takes over.
    constexpr std::size_t leastShare = std::size_t(1) << 20;
    threads = std::clamp<std::size_t>(std::min(threads, total / leastShare), 1, 64);
    const std::size_t share = (total + threads - 1) / threads;
    // Each thread's pieces of the ranges, in order.
    std::vector<std::vector<PageRange>> shares(threads);
    std::size_t thread = 0;
    std::size_t left = share;
    for (const PageRange& range : ranges) {
        if (!range.start)
            continue;
        const char* at = static_cast<const char*>(range.start);
        std::size_t bytes = range.bytes;
        while (bytes > 0) {
            const std::size_t piece = std::min(bytes, left);
            shares[thread].push_back({at, piece});
            at += piece;
            bytes -= piece;
            left -= piece;
            if (left == 0) {
                // The last thread takes whatever rounding left over.
                const bool last = thread + 1 == threads;
                thread += last ? 0 : 1;
                left = last ? total : share;
            }
        }
    }
    const auto fill = [](const std::vector<PageRange>& pieces) {
        for (const PageRange& piece : pieces)
            FillPages(piece.start, piece.bytes);
    };
    std::vector<std::thread> running;
    running.reserve(threads);
    std::size_t started = 1;
    try {
        for (; started < threads; ++started)
            running.emplace_back(fill, std::cref(shares[started]));
    } catch (const std::system_error&) {
        // No thread to be had: the shares left are taken here.
    }
    for (std::size_t t = started; t < threads; ++t)
        fill(shares[t]);
    fill(shares[0]);
    for (std::thread& t : running)
        t.join();
}

} // namespace vantrel
