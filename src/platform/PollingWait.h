#pragma once
// A wait that sleeps in a call of its own (a poll of a socket, a pause between tries of a
// lock) and looks at the current clock between calls to measure its time-out. For its
// lifetime the clock knows of it, so a test clock can tell when it is asleep with the clock's
// present time seen (TestClock::WaitForPollingWaits) and run on only then.
#include <cstdint>
#include <utility>

#include "platform/Clock.h"
#include "platform/Waiter.h"

namespace ormidon {

class PollingWait {
  public:
    PollingWait();
    ~PollingWait();
    PollingWait(const PollingWait&) = delete;
    PollingWait& operator=(const PollingWait&) = delete;

    // The clock's tick, read now.
    std::uint32_t Look();
    // Runs `call`, the wait's sleep, and returns what it returns.
    template <class Call>
    auto Sleep(Call&& call) {
        waiter_.SetAsleep(true);
        struct Awake {
            detail::Waiter& waiter;
            ~Awake() { waiter.SetAsleep(false); }
        } awake{waiter_};
        return std::forward<Call>(call)();
    }

  private:
    Clock& clock_;
    detail::Waiter waiter_{detail::Waiter::Sleep::kInOwnCall};
};

}  // namespace ormidon
