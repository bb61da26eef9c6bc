#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace vantrel {

// The batches between two threads: full ones go from the one that fills them to the one that
// takes them, emptied ones back to be filled again.
template <typename Batch, std::size_t InFlight> class BatchQueue {
public:
    // The filling side. An empty batch to fill, once fewer than InFlight are out; none
    // when the load is stopping.
    std::unique_ptr<Batch> TakeEmpty()
    {
        std::unique_lock hold(lock_);
        changed_.wait(hold, [this] { return stopping_ || !empty_.empty() || made_ < InFlight; });
        if (stopping_)
            return nullptr;
        if (empty_.empty()) {
            ++made_;
            return std::make_unique<Batch>();
        }
        std::unique_ptr<Batch> batch = std::move(empty_.back());
        empty_.pop_back();
        return batch;
    }
    void PutFull(std::unique_ptr<Batch> batch)
    {
        const std::lock_guard hold(lock_);
        full_.push_back(std::move(batch));
        changed_.notify_all();
    }
    // No further batch comes.
    void Finish()
    {
        const std::lock_guard hold(lock_);
        finished_ = true;
        changed_.notify_all();
    }
    // Whether the filling thread should give up.
    bool Stopping() const { return stopping_.load(std::memory_order_relaxed); }

    // The taking side. The next full batch, waiting for it until the deadline at most; none when
    // there was none by then, or none comes any more (`finished`), or the load is stopping.
    std::unique_ptr<Batch> TakeFull(std::chrono::steady_clock::time_point deadline, bool& finished)
    {
        std::unique_lock hold(lock_);
        changed_.wait_until(hold, deadline,
                            [this] { return stopping_ || finished_ || !full_.empty(); });
        finished = stopping_ || (full_.empty() && finished_);
        if (finished || full_.empty())
            return nullptr;
        std::unique_ptr<Batch> batch = std::move(full_.front());
        full_.pop_front();
        return batch;
    }
    // The same without a deadline.
    std::unique_ptr<Batch> TakeFull()
    {
        bool finished = false;
        std::unique_ptr<Batch> batch;
        while (!batch && !finished)
            batch = TakeFull(std::chrono::steady_clock::time_point::max(), finished);
        return batch;
    }
    void PutEmpty(std::unique_ptr<Batch> batch)
    {
        const std::lock_guard hold(lock_);
        empty_.push_back(std::move(batch));
        changed_.notify_all();
    }
    // Both sides stop at their next batch (a filling thread that reads a file at its next piece,
    // say).
    void Stop()
    {
        const std::lock_guard hold(lock_);
        stopping_.store(true, std::memory_order_relaxed);
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Batch>> full_;
    std::vector<std::unique_ptr<Batch>> empty_;
    std::size_t made_ = 0;
    bool finished_ = false;
    // Set under the lock, read without it too.
    std::atomic<bool> stopping_{false};
};

} // namespace vantrel
