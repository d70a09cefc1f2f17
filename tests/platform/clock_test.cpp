#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/PollingWait.h"
#include "platform/Thread.h"

namespace ormidon {
namespace {

TEST(ClockTest, OverrideReplacesTheCurrentClockForItsScope) {
    Clock* real = &CurrentClock();
    TestClock outer(100);
    {
        ScopedClockOverride overrideOuter(outer);
        EXPECT_EQ(&CurrentClock(), &outer);
        EXPECT_EQ(TickCount(), 100u);
        TestClock inner(7);
        {
            ScopedClockOverride overrideInner(inner);
            EXPECT_EQ(TickCount(), 7u);
        }
        EXPECT_EQ(&CurrentClock(), &outer);
    }
    EXPECT_EQ(&CurrentClock(), real);
}

// The sleeper may only wake once the full pause has run on the test clock, and the test
// never waits out the 30 s.
TEST(ClockTest, TestClockWakesSleeperOnlyWhenItsTimeHasPassed) {
    TestClock clock;
    ScopedClockOverride override(clock);
    std::atomic<std::uint32_t> wokeAt{0};
    std::atomic<bool> slept{false};
    Thread sleeper([&](std::stop_token) {
        slept = Sleep(30000);
        wokeAt = TickCount();
    });
    ASSERT_TRUE(clock.WaitForWaiters(1));
    clock.Advance(10000);
    clock.Advance(19999);
    clock.Advance(1);
    ASSERT_TRUE(sleeper.Join(5000));
    EXPECT_TRUE(slept);
    EXPECT_EQ(wokeAt, 30000u);
}

// A test that steps the clock as soon as its thread waits again must never step past a
// wait: a sleeper that the last step woke counts only once it sleeps again, so every
// one-second sleep ends at its own second, however slowly the sleeper runs.
TEST(ClockTest, WaitingForWaitersLetsEveryWokenSleeperSleepAgainFirst) {
    TestClock clock;
    ScopedClockOverride override(clock);
    constexpr std::uint32_t kSteps = 200;
    std::atomic<std::uint32_t> wakes{0};
    std::atomic<bool> onTime{true};
    Thread sleeper([&](std::stop_token stop) {
        while (Sleep(1000, stop)) {
            const std::uint32_t wake = wakes + 1;
            if (TickCount() != wake * 1000) onTime = false;
            wakes = wake;
        }
    });
    for (std::uint32_t step = 0; step < kSteps; ++step) {
        ASSERT_TRUE(clock.WaitForWaiters(1));
        clock.Advance(1000);
    }
    ASSERT_TRUE(clock.WaitForWaiters(1));
    EXPECT_EQ(wakes, kSteps);
    EXPECT_TRUE(onTime);
    sleeper.RequestStop();
    ASSERT_TRUE(sleeper.Join(5000));
}

// A wait that sleeps in a call of its own (a socket's poll) is counted apart from the waits
// that sleep on the clock, and only once it has looked at the clock's present time.
TEST(ClockTest, PollingWaitsAreCountedApartOnceTheyHaveSeenTheTime) {
    TestClock clock;
    ScopedClockOverride override(clock);
    std::atomic<bool> over{false};
    Thread poller([&](std::stop_token stop) {
        PollingWait wait;
        const std::uint32_t start = wait.Look();
        while (!stop.stop_requested() && wait.Look() - start < 1000)
            wait.Sleep([] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
        over = true;
    });
    ASSERT_TRUE(clock.WaitForPollingWaits(1));
    EXPECT_FALSE(clock.WaitForWaiters(1, 50));
    clock.Advance(999);
    ASSERT_TRUE(clock.WaitForPollingWaits(1));
    EXPECT_FALSE(over);
    clock.Advance(1);
    ASSERT_TRUE(poller.Join(10000));
    EXPECT_TRUE(over);
}

TEST(ClockTest, SleepAcrossTheTickWrap) {
    TestClock clock(0xFFFFFFF0u);
    ScopedClockOverride override(clock);
    std::atomic<std::uint32_t> wokeAt{0};
    Thread sleeper([&](std::stop_token) {
        Sleep(0x20);
        wokeAt = TickCount();
    });
    ASSERT_TRUE(clock.WaitForWaiters(1));
    clock.Advance(0x10);  // tick is now 0: a signed or unwrapped comparison would end here
    clock.Advance(0x0F);
    clock.Advance(0x01);
    ASSERT_TRUE(sleeper.Join(5000));
    EXPECT_EQ(wokeAt, 0x10u);
}

TEST(ClockTest, SleepReturnsFalseWhenStopped) {
    EXPECT_TRUE(Sleep(0));
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_FALSE(Sleep(0, stopped.get_token()));

    std::atomic<bool> slept{true};
    Thread sleeper([&](std::stop_token stop) { slept = Sleep(kInfinite, stop); });
    sleeper.RequestStop();
    ASSERT_TRUE(sleeper.Join(5000));
    EXPECT_FALSE(slept);
}

TEST(ClockTest, TestClockLocalTimeRunsOnWithTheTick) {
    struct Case {
        LocalTime set;
        std::uint32_t advanceMs;
        LocalTime expected;
    };
    const Case cases[] = {
        // Across the new year; 2024-01-01 was a Monday.
        {{2023, 12, 31, 23, 59, 59, 500, 0}, 600, {2024, 1, 1, 0, 0, 0, 100, 1}},
        // Into a leap day; 2024-02-29 was a Thursday.
        {{2024, 2, 28, 12, 0, 0, 0, 0}, 24 * 3600 * 1000, {2024, 2, 29, 12, 0, 0, 0, 4}},
        // No leap day in 2100.
        {{2100, 2, 28, 23, 0, 0, 0, 0}, 3600 * 1000, {2100, 3, 1, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        TestClock clock(0xFFFFFF00u);  // the local time must run on across the tick wrap too
        clock.SetLocalTime(c.set);
        clock.Advance(c.advanceMs);
        const LocalTime now = clock.LocalNow();
        EXPECT_EQ(now, c.expected)
            << c.expected.year << "-" << c.expected.month << "-" << c.expected.day << " got "
            << now.year << "-" << now.month << "-" << now.day << " " << now.hour << ":"
            << now.minute << ":" << now.second << "." << now.millisecond << " dow "
            << now.dayOfWeek;
    }
}

TEST(ClockTest, RealClockGivesPlausibleTimes) {
    RealClock clock;
    const LocalTime now = clock.LocalNow();
    EXPECT_GE(now.year, 2024);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12);
    EXPECT_TRUE(now.day >= 1 && now.day <= 31);
    EXPECT_TRUE(now.hour >= 0 && now.hour <= 23);
    EXPECT_TRUE(now.millisecond >= 0 && now.millisecond <= 999);
    EXPECT_TRUE(now.dayOfWeek >= 0 && now.dayOfWeek <= 6);

    const std::uint32_t before = clock.TickCount();
    EXPECT_TRUE(Sleep(20));
    EXPECT_GE(clock.TickCount() - before, 20u);
}

}  // namespace
}  // namespace ormidon
