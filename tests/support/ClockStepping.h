#pragma once
// Waiting for threads in tests: in real time for a condition, and with the test clock
// stepped on while the threads that the test drives wait on it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

#include "platform/Clock.h"

namespace ormidon::test {

// Polls `done` every millisecond of real time for up to `realMs`.
inline bool WaitUntil(const std::function<bool()>& done, uint32_t realMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Advances `clock` by `stepMs` at a time until `done` holds. Returns the test-clock time
// advanced by then, or nothing when `limitMs` passed first. With `waiters`, each step waits
// (in real time) until at least that many waits sleep on the clock, so time does not run on
// while the thread under test is busy elsewhere, on the network for instance, or on its way
// from one wait to the next. A socket's wait is not one of them: while a thread waits for a
// peer, time runs on only when other waits make up the count. With `mayStep`, a step is
// taken only while it holds as well: there a test says what the count cannot, for instance
// that no stream flows whose frames come in real time, which a clock run on meanwhile would
// time out. Nothing either when `mayStep` did not hold for a minute of real time.
inline std::optional<uint32_t> AdvanceUntil(TestClock& clock, const std::function<bool()>& done,
                                            uint32_t stepMs, uint32_t limitMs, size_t waiters = 0,
                                            const std::function<bool()>& mayStep = {}) {
    auto held = std::chrono::steady_clock::now();
    for (uint32_t advanced = 0;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (done()) return advanced;
        if (advanced >= limitMs) return std::nullopt;
        if (waiters > 0) {
            // Generous: a loaded machine can take seconds over one exchange with the
            // simulated recorder, and every step taken meanwhile makes the times late.
            // What the test waits for may come meanwhile, and the waits with it may end.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!clock.WaitForWaiters(waiters, 10)) {
                if (done()) return advanced;
                if (std::chrono::steady_clock::now() > end) break;
            }
            if (done()) return advanced;
        }
        if (mayStep && !mayStep()) {
            if (std::chrono::steady_clock::now() - held > std::chrono::minutes(1))
                return std::nullopt;
            continue;
        }
        held = std::chrono::steady_clock::now();
        clock.Advance(stepMs);
        advanced += stepMs;
    }
}

}  // namespace ormidon::test
