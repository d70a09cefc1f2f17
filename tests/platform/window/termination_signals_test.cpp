#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>
#include <vector>

#include "../../support/DefaultTerminationSignals.h"
#include "platform/Process.h"
#include "platform/window/TerminationSignals.h"
#include "platform/window/testing/WindowTesting.h"

namespace ormidon {
namespace {

class TerminationSignalsTest : public testing::WindowTest {
  protected:
    // However the test run was started, the three signals start from their default here.
    test::DefaultTerminationSignals defaultSignals;
};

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

// Set while a test has SIGTERM reach every child of this process right after its fork.
std::atomic<bool> g_signalAfterFork{false};
extern "C" void SignalAfterFork() {
    if (g_signalAfterFork.load()) ::raise(SIGTERM);
}

// A signal that reaches a program's start between fork and exec is the child's: it never
// runs this process's handler there, which would close this process through the inherited
// pipe.
TEST_F(TerminationSignalsTest, ASignalThatReachesAStartingChildNeverClosesThisProcess) {
    static const bool registered = ::pthread_atfork(nullptr, nullptr, SignalAfterFork) == 0;
    ASSERT_TRUE(registered);
    std::vector<int> seen;
    TerminationSignals handled([&](int signalNumber) { seen.push_back(signalNumber); });
    ASSERT_TRUE(handled.Installed());

    g_signalAfterFork = true;
    const bool started = StartDetachedProgram("/bin/true", {});
    g_signalAfterFork = false;
    // The signal ended the child, so nothing was started.
    EXPECT_FALSE(started);
    // One of this process's own, after whatever the child could have written.
    ::raise(SIGHUP);
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return !seen.empty(); }));
    testing::ProcessEventsFor(10);
    EXPECT_EQ(seen, std::vector<int>{SIGHUP});
}

}  // namespace
}  // namespace ormidon
