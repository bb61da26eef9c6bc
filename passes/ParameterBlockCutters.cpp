/*
 * Worker threads share a queue, a map of results and two counters, all under one lock. Give
 * numbers a block and queues it; run cuts it with the lock released and files the result under
 * that number. TakeDone and Finish then hand results out by number, whichever thread finished
 * first.
 */
#include "passes/ParameterBlockCutters.h"

namespace vantrel {

ParameterBlockCutters::ParameterBlockCutters(std::size_t threads)
{
    for (std::size_t t = 0; t < threads; ++t)
        threads_.emplace_back([this] { run(); });
}

ParameterBlockCutters::~ParameterBlockCutters()
{
    {
        const std::lock_guard hold(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void ParameterBlockCutters::Give(Job job, std::size_t pending)
{
    std::unique_lock hold(lock_);
    // Blocks waiting or being cut: 5 given, 1 taken and 2 done leave 2. With pending 0 this would
    // never return.
    changed_.wait(hold, [&] { return given_ - taken_ - done_.size() < pending; });
    waiting_.emplace_back(given_++, std::move(job));
    hold.unlock();
    changed_.notify_all();
}

std::vector<ParameterBlockCutters::Done> ParameterBlockCutters::TakeDone()
{
    const std::lock_guard hold(lock_);
    return takeInOrder();
}

std::vector<ParameterBlockCutters::Done> ParameterBlockCutters::Finish()
{
    std::unique_lock hold(lock_);
    changed_.wait(hold, [&] { return taken_ + done_.size() == given_; });
    return takeInOrder();
}

std::vector<ParameterBlockCutters::Done> ParameterBlockCutters::takeInOrder()
{
    std::vector<Done> out;
    // Stops at the first gap: with taken_ at 3 and blocks 3, 4 and 6 done, 6 stays behind.
    for (auto next = done_.find(taken_); next != done_.end(); next = done_.find(taken_)) {
        out.push_back(std::move(next->second));
        done_.erase(next);
        ++taken_;
    }
    return out;
}

void ParameterBlockCutters::run()
{
    std::unique_lock hold(lock_);
    for (;;) {
        changed_.wait(hold, [&] { return stopping_ || !waiting_.empty(); });
        if (waiting_.empty())
            return;
        auto [order, job] = std::move(waiting_.front());
        waiting_.pop_front();
        hold.unlock();
        Done done;
        done.block = CutIntoPieces(job.room.get(), job.lengths, job.firstRecord);
        done.room = std::move(job.room);
        done.capacity = job.capacity;
        hold.lock();
        done_.emplace(order, std::move(done));
        // Idle threads, Give and Finish wait on the same condition, so waking only one could miss
        // the one that can go on.
        changed_.notify_all();
    }
}

} // namespace vantrel
