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

} // namespace vantrel
