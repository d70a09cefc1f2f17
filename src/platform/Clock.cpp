/*
 * Supplies the program's time through a swappable clock: a process-wide atomic pointer selects a
 * TestClock while a ScopedClockOverride lives, and the real clock otherwise. RealClock reads the
 * steady and system clocks. TestClock keeps its tick and local time under one mutex and moves only
 * in Advance. Advance pokes every attached Waiter so it re-checks its deadline. The WaitFor calls
 * let a test poll until enough of those waiters are idle before advancing again.
 */
#include "platform/Clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>

#include "platform/WaitAny.h"
#include "platform/Waiter.h"

namespace ormidon {

namespace {

using LocalMs = std::chrono::local_time<std::chrono::milliseconds>;

// Hours, minutes, seconds and milliseconds are added as durations, so values past their range
// carry over: hour 25 gives 01:00 on the next day.
LocalMs ToTimePoint(const LocalTime& t) {
    using namespace std::chrono;
    const local_days date{year{t.year} / month{static_cast<unsigned>(t.month)} /
                          day{static_cast<unsigned>(t.day)}};
    return date + hours{t.hour} + minutes{t.minute} + seconds{t.second} +
           milliseconds{t.millisecond};
}

// floor<days> rounds toward the past, so times before the epoch still split into a date and a
// non-negative time of day.
LocalTime FromTimePoint(LocalMs point) {
    using namespace std::chrono;
    const local_days date = floor<days>(point);
    const year_month_day ymd{date};
    const hh_mm_ss time{point - date};
    LocalTime t;
    t.year = static_cast<int>(ymd.year());
    t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    t.hour = static_cast<int>(time.hours().count());
    t.minute = static_cast<int>(time.minutes().count());
    t.second = static_cast<int>(time.seconds().count());
    t.millisecond = static_cast<int>(time.subseconds().count());
    // c_encoding counts 0 for Sunday, which matches the LocalTime field.
    t.dayOfWeek = static_cast<int>(weekday{date}.c_encoding());
    return t;
}

// A function-local static, built on first use, so a caller needs no setup before reading the
// clock.
RealClock& TheRealClock() {
    static RealClock clock;
    return clock;
}

std::atomic<Clock*> currentClock{nullptr};

}  // namespace

// The steady clock's milliseconds are cut to 32 bits, so the tick wraps and only differences
// between ticks mean anything.
std::uint32_t RealClock::TickCount() {
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

LocalTime RealClock::LocalNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    const auto sinceEpoch =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
    LocalTime t;
    t.year = parts.tm_year + 1900;
    t.month = parts.tm_mon + 1;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.second = parts.tm_sec;
    // The double modulo keeps the result in 0..999 even when the millisecond count since the epoch
    // is negative.
    t.millisecond = static_cast<int>(((sinceEpoch.count() % 1000) + 1000) % 1000);
    t.dayOfWeek = parts.tm_wday;
    return t;
}

// The local time starts at a fixed midnight and goes through the round trip, so its day of week is
// set.
TestClock::TestClock(std::uint32_t startTick)
    : tick_(startTick),
      localTimeSetAt_(startTick),
      localTime_(FromTimePoint(ToTimePoint({.year = 2024, .month = 1, .day = 1}))) {}

void TestClock::Advance(std::uint32_t ms) {
    std::lock_guard lock(mutex_);
    tick_ += ms;
    // Pokes are sent under the lock, so a waiter that is attaching or detaching cannot be reached
    // half way.
    for (detail::Waiter* waiter : waiters_) waiter->Poke();
}

void TestClock::SetLocalTime(const LocalTime& time) {
    std::lock_guard lock(mutex_);
    // Normalised, so the day of week always matches the date.
    localTime_ = FromTimePoint(ToTimePoint(time));
    localTimeSetAt_ = tick_;
}

bool TestClock::WaitForWaiters(std::size_t count, std::uint32_t realBoundMs) {
    return WaitForIdle(count, realBoundMs, detail::Waiter::Sleep::kOnPokes);
}

bool TestClock::WaitForPollingWaits(std::size_t count, std::uint32_t realBoundMs) {
    return WaitForIdle(count, realBoundMs, detail::Waiter::Sleep::kInOwnCall);
}

std::size_t TestClock::PollingWaits() {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(
        waiters_.begin(), waiters_.end(),
        [](detail::Waiter* w) { return w->HowItSleeps() == detail::Waiter::Sleep::kInOwnCall; }));
}

bool TestClock::WaitForIdle(std::size_t count, std::uint32_t realBoundMs,
                            detail::Waiter::Sleep sleep) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realBoundMs);
    std::unique_lock lock(mutex_);
    // Attach also signals the condition variable, which ends the one-millisecond nap early when a
    // new waiter arrives.
    for (;;) {
        // A waiter falls asleep without telling the clock: look again every millisecond.
        const auto idle = std::count_if(waiters_.begin(), waiters_.end(), [&](detail::Waiter* w) {
            return w->HowItSleeps() == sleep && w->Idle();
        });
        if (static_cast<std::size_t>(idle) >= count) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        waiterAttached_.wait_for(lock, std::chrono::milliseconds(1));
    }
}

std::uint32_t TestClock::TickCount() {
    std::lock_guard lock(mutex_);
    return tick_;
}

LocalTime TestClock::LocalNow() {
    std::lock_guard lock(mutex_);
    // The difference is taken in unsigned 32-bit arithmetic, so a wrap is handled: set at
    // 0xFFFFFF00 and read at 0x100, elapsed is 0x200, which is 512 ms.
    const std::uint32_t elapsed = tick_ - localTimeSetAt_;
    return FromTimePoint(ToTimePoint(localTime_) + std::chrono::milliseconds(elapsed));
}

void TestClock::Attach(detail::Waiter& waiter) {
    {
        std::lock_guard lock(mutex_);
        waiters_.push_back(&waiter);
    }
    waiterAttached_.notify_all();
}

void TestClock::Detach(detail::Waiter& waiter) {
    std::lock_guard lock(mutex_);
    std::erase(waiters_, &waiter);
}

// Waiters on this clock block in real time until poked by Advance, whatever remains of their
// time-out.
std::uint32_t TestClock::RealWaitBound(std::uint32_t) { return kInfinite; }

Clock& CurrentClock() {
    Clock* clock = currentClock.load();
    return clock != nullptr ? *clock : TheRealClock();
}

// The previous clock is restored on destruction, so nested overrides unwind correctly only when
// they end in reverse order.
ScopedClockOverride::ScopedClockOverride(Clock& clock) : previous_(currentClock.exchange(&clock)) {}

ScopedClockOverride::~ScopedClockOverride() { currentClock.store(previous_); }

std::uint32_t TickCount() { return CurrentClock().TickCount(); }

LocalTime LocalNow() { return CurrentClock().LocalNow(); }

bool Sleep(std::uint32_t ms, std::stop_token stop) {
    // Waits on no handles, so only the time-out or the stop can end it; any status other than
    // Stopped counts as the full sleep.
    return WaitAny({}, ms, std::move(stop)).status != WaitStatus::Stopped;
}

}  // namespace ormidon
