#include "platform/PollingWait.h"

namespace ormidon {

PollingWait::PollingWait() : clock_(CurrentClock()) { clock_.Attach(waiter_); }

PollingWait::~PollingWait() { clock_.Detach(waiter_); }

std::uint32_t PollingWait::Look() {
    // A move of the clock after this look pokes the wait again: until it has looked once
    // more, it is not idle.
    waiter_.ClearPoke();
    return clock_.TickCount();
}

}  // namespace ormidon
