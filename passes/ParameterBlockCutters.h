#pragma once

#include "passes/ParameterTextBlock.h"
#include "platform/LargeBuffer.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace vantrel {

// Cuts blocks of parameter texts into pieces (CutIntoPieces) on a few threads that last the
// whole load, and hands the blocks back in the order they came: a thread made for each block
// cost the load more than the block's cut.
class ParameterBlockCutters {
public:
    // A block's texts one after the other in room, as ParameterTextsBuilder fills it.
    struct Job {
        LargeBufferBytes room;
        std::size_t capacity = 0;
        std::size_t firstRecord = 0;
        std::vector<std::uint32_t> lengths; // per record, ParameterTextBlock::WideText if UTF-16
    };
    // The block cut, and its room for another.
    struct Done {
        ParameterTextBlock block;
        LargeBufferBytes room;
        std::size_t capacity = 0;
    };

    explicit ParameterBlockCutters(std::size_t threads);
    ParameterBlockCutters(const ParameterBlockCutters&) = delete;
    ParameterBlockCutters& operator=(const ParameterBlockCutters&) = delete;
    // Cuts what it was given, then lets its threads go.
    ~ParameterBlockCutters();

    // Gives a block to cut; waits first while `pending` or more blocks are waiting or being
    // cut, which bounds the memory they hold.
    void Give(Job job, std::size_t pending);
    // The blocks cut, in the order given, as far as none before them is still being cut.
    std::vector<Done> TakeDone();
    // Every block given, in order, once all are cut.
    std::vector<Done> Finish();

private:
    void run();
    std::vector<Done> takeInOrder();

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::pair<std::size_t, Job>> waiting_; // by the order given
    std::map<std::size_t, Done> done_;
    std::size_t given_ = 0;
    std::size_t taken_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace vantrel
