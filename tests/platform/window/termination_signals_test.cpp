#include <gtest/gtest.h>
#include <signal.h>

#include <thread>
#include <vector>

#include "platform/window/TerminationSignals.h"
#include "platform/window/testing/WindowTesting.h"

namespace ormidon {
namespace {

using TerminationSignalsTest = testing::WindowTest;

// The disposition a signal has now.
void (*HandlerOf(int signalNumber))(int) {
    struct sigaction now {};
    ::sigaction(signalNumber, nullptr, &now);
    return now.sa_handler;
}

// Each of the three reaches the UI thread's handler, in order, from this thread and from
// another; none ends the process; when the object goes they act as before it again.
TEST_F(TerminationSignalsTest, EachSignalReachesTheUiThreadAndTheOldDispositionComesBack) {
    std::vector<void (*)(int)> before;
    for (int signalNumber : TerminationSignals::kSignals) before.push_back(HandlerOf(signalNumber));
    {
        std::vector<int> seen;
        TerminationSignals handled([&](int signalNumber) { seen.push_back(signalNumber); });
        ASSERT_TRUE(handled.Installed());
        for (int signalNumber : TerminationSignals::kSignals) ::raise(signalNumber);
        // Raised on a worker: the handler only writes, the call still comes on this thread.
        std::thread worker([] { ::raise(SIGTERM); });
        worker.join();
        // Nothing runs from inside the handler: the calls come from the event loop.
        EXPECT_TRUE(seen.empty());
        ASSERT_TRUE(testing::ProcessEventsUntil([&] { return seen.size() == 4; }));
        EXPECT_EQ(seen, (std::vector<int>{SIGTERM, SIGINT, SIGHUP, SIGTERM}));
        // One that no event loop read before the object went.
        ::raise(SIGINT);
    }
    for (size_t i = 0; i < TerminationSignals::kSignals.size(); ++i)
        EXPECT_EQ(HandlerOf(TerminationSignals::kSignals[i]), before[i]);

    // A later object sees only the signals that came in its time.
    std::vector<int> seen;
    TerminationSignals again([&](int signalNumber) { seen.push_back(signalNumber); });
    ::raise(SIGHUP);
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return !seen.empty(); }));
    testing::ProcessEventsFor(10);
    EXPECT_EQ(seen, std::vector<int>{SIGHUP});
}

// A signal that the process was started with ignored (SIGHUP under nohup) stays ignored, and
// so it is when the object goes; the others are handled.
TEST_F(TerminationSignalsTest, ASignalStartedIgnoredStaysIgnored) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &before), 0);
    {
        std::vector<int> seen;
        TerminationSignals handled([&](int signalNumber) { seen.push_back(signalNumber); });
        ASSERT_TRUE(handled.Installed());
        EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
        ::raise(SIGHUP);
        ::raise(SIGTERM);
        ASSERT_TRUE(testing::ProcessEventsUntil([&] { return !seen.empty(); }));
        testing::ProcessEventsFor(10);
        EXPECT_EQ(seen, std::vector<int>{SIGTERM});
    }
    EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
    ::sigaction(SIGHUP, &before, nullptr);
}

}  // namespace
}  // namespace ormidon
