#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace ormidon::detail {

// One blocked wait. Everything that could end the wait (an object being signalled, the clock
// moving, a stop request) pokes the waiter; the waiter then looks again at what it waits for.
// A poke that arrives between the look and the sleep is kept, so no wake-up is lost.
class Waiter {
  public:
    // How the wait sleeps: on the waiter itself, woken by pokes, or in a call of its own (a
    // poll of a socket, a pause between tries of a lock) after which it looks at the clock.
    enum class Sleep { kOnPokes, kInOwnCall };

    explicit Waiter(Sleep sleep = Sleep::kOnPokes) : sleep_(sleep) {}
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

    Sleep HowItSleeps() const { return sleep_; }
    void Poke();
    // Forgets earlier pokes; called just before the waiter looks at what it waits for.
    void ClearPoke();
    // Blocks until poked or `realMs` milliseconds of real time pass (kInfinite: until poked).
    void WaitForPoke(std::uint32_t realMs);
    // Around a sleep in a call of the wait's own (Sleep::kInOwnCall).
    void SetAsleep(bool asleep);
    // Asleep, and nothing has poked it since it last looked: it stays asleep until something
    // changes. A waiter that was poked but has not looked again yet is not idle.
    bool Idle();

  private:
    const Sleep sleep_;
    std::mutex mutex_;
    std::condition_variable poked_;
    bool isPoked_ = false;
    bool asleep_ = false;
};

}  // namespace ormidon::detail
