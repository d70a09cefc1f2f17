/*
 * isPoked_ and asleep_ share one mutex with the condition variable, so a Poke that lands between
 * ClearPoke and WaitForPoke leaves isPoked_ set and the wait returns at once.
 */
#include "platform/Waiter.h"

#include <chrono>

#include "platform/Clock.h"

namespace ormidon::detail {

void Waiter::Poke() {
    {
        std::lock_guard lock(mutex_);
        isPoked_ = true;
    }
    poked_.notify_all();
}

void Waiter::ClearPoke() {
    std::lock_guard lock(mutex_);
    isPoked_ = false;
}

void Waiter::WaitForPoke(std::uint32_t realMs) {
    std::unique_lock lock(mutex_);
    // Set under the lock that the wait releases, so Idle sees it asleep only inside the wait.
    asleep_ = true;
    if (realMs == kInfinite) {
        poked_.wait(lock, [this] { return isPoked_; });
    } else {
        poked_.wait_for(lock, std::chrono::milliseconds(realMs), [this] { return isPoked_; });
    }
    asleep_ = false;
}

void Waiter::SetAsleep(bool asleep) {
    std::lock_guard lock(mutex_);
    asleep_ = asleep;
}

bool Waiter::Idle() {
    std::lock_guard lock(mutex_);
    return asleep_ && !isPoked_;
}

}  // namespace ormidon::detail
