#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// Memory for tens or hundreds of megabytes written once from the start: whole huge pages, where
// asked for and offered, since taking that much in 4 KiB pages costs a page fault for each.
namespace vantrel {

struct LargeBufferFree {
    void operator()(char* bytes) const;
};
using LargeBufferBytes = std::unique_ptr<char[], LargeBufferFree>;

// How the buffer's pages are taken: as huge pages where the system offers them, or as small
// ones. A huge page is cheap to take only where the system has it at hand: in a virtual machine
// that hands its free memory back to the host, a fresh huge page is as a rule one the host has
// to find and clear anew, which costs several times what its 512 small pages cost (a first load
// of a million passes took twice as long in huge pages as in small ones, a second one right after
// it less). Memory that a load takes ahead of its appends on threads of its own (FillPages) is
// therefore taken in small pages, whose cost does not depend on what the machine did before.
enum class LargeBufferPages { Huge, Small };

// At least `bytes` bytes (rounded up to whole huge pages); throws std::bad_alloc when there is
// no such memory.
LargeBufferBytes AllocateLargeBuffer(std::size_t bytes,
                                     LargeBufferPages pages = LargeBufferPages::Huge);

// The same for room held by someone else (a vector's reserved capacity, say): the whole huge
// pages inside the `bytes` from `start` are taken as huge pages when they are first touched. Only
// advice, for room that will be written from its start soon: nothing is taken before that. Room
// under 32 MiB is left as it is: what rounding it to huge pages costs would be more than it saves.
void AdviseHugePages(const void* start, std::size_t bytes);
// The other way round: the whole pages inside the `bytes` from `start` are taken as small pages,
// whatever was advised before; for room not touched yet that a load takes ahead (FillPages).
void AdviseSmallPages(const void* start, std::size_t bytes);

// The pages of the `bytes` from `start` taken now, as a first write would take them, but without
// writing anything: for room that one thread is about to fill, taken on another meanwhile, so
// that the clearing of fresh pages is not the filling thread's. The bytes stay as they are, so
// it is harmless on memory in use; where the system cannot do it, nothing happens.
void FillPages(const void* start, std::size_t bytes);

// Room to be taken as FillPages takes it: `bytes` from `start`.
struct PageRange {
    const void* start;
    std::size_t bytes;
};
// FillPages for every range, their bytes shared out among up to `threads` threads side by side
// and taken before it returns. Fresh pages are what costs most in making a column of numbers
// for a million rows: one thread takes them one fault after the other, where the faults of
// several threads go on at once.
void FillPagesSideBySide(const std::vector<PageRange>& ranges, std::size_t threads);

} // namespace vantrel
