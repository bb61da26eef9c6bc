#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <system_error>
#include <utility>

namespace vantrel {

// How long a wait for another thread looks away between two calls of its answer: short enough
// that a paced event pump (which looks at its clock only now and then) stays on time.
inline constexpr std::chrono::milliseconds WaitLookInterval{1};

// Waits until the work is done, calling answer() about every millisecond meanwhile, so that a
// window's thread that waits for work on others goes on running its events. The result stays in
// the future; a future without work is done at once.
template <typename T>
void WaitAnswering(const std::future<T>& work, const std::function<void()>& answer)
{
    while (work.valid() && work.wait_for(WaitLookInterval) != std::future_status::ready)
        answer();
}

// Destroys what it is given on a thread of its own, waiting with answer() as WaitAnswering does:
// handing back hundreds of megabytes to the system takes the kernel a good part of a second,
// which the window's thread then spends answering events. It is moved out on that thread, so
// that nothing of it is left to go here; without a thread to be had, it goes here.
template <typename T> void ReleaseAnswering(T garbage, const std::function<void()>& answer)
{
    std::future<void> releasing;
    try {
        releasing = std::async(std::launch::async, [&garbage] { T gone = std::move(garbage); });
    } catch (const std::system_error&) {
        return;
    }
    WaitAnswering(releasing, answer);
}

} // namespace vantrel
