#pragma once

#include <cstddef>
#include <memory>

// Memory for tens or hundreds of megabytes written once from the start: whole huge pages where
// the system offers them, since taking that much in 4 KiB pages costs a page fault for each.
namespace vantrel {

struct LargeBufferFree {
    void operator()(char* bytes) const;
};
using LargeBufferBytes = std::unique_ptr<char[], LargeBufferFree>;

// At least `bytes` bytes (rounded up to whole huge pages); throws std::bad_alloc when there is
// no such memory.
LargeBufferBytes AllocateLargeBuffer(std::size_t bytes);

// The same for room held by someone else (a vector's reserved capacity, say): the whole huge
// pages inside the `bytes` from `start` are taken as huge pages when they are first touched. Only
// advice, for room that will be written from its start soon: nothing is taken before that. Room
// under 32 MiB is left as it is: what rounding it to huge pages costs would be more than it saves.
void AdviseHugePages(const void* start, std::size_t bytes);

// The pages of the `bytes` from `start` taken now, as a first write would take them, but without
// writing anything: for room that one thread is about to fill, taken on another meanwhile, so
// that the clearing of fresh pages is not the filling thread's. The bytes stay as they are, so
// it is harmless on memory in use; where the system cannot do it, nothing happens.
void FillPages(const void* start, std::size_t bytes);

} // namespace vantrel
