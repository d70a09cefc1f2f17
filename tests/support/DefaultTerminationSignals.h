#pragma once
// SIGTERM, SIGINT and SIGHUP at their default action for the lifetime of this object, and
// back as they were after it. Tests that expect the program to handle the three use it: the
// program keeps a signal that it was started with ignored, and a test run may start so
// (SIGHUP under nohup, SIGINT in the background of a shell that runs no job control).
#include <signal.h>

#include <array>

namespace ormidon::test {

class DefaultTerminationSignals {
  public:
    DefaultTerminationSignals() {
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        for (size_t i = 0; i < kSignals.size(); ++i)
            changed_[i] = ::sigaction(kSignals[i], &standard, &previous_[i]) == 0;
    }
    ~DefaultTerminationSignals() {
        for (size_t i = 0; i < kSignals.size(); ++i)
            if (changed_[i]) ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
    DefaultTerminationSignals(const DefaultTerminationSignals&) = delete;
    DefaultTerminationSignals& operator=(const DefaultTerminationSignals&) = delete;

  private:
    static constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};
    std::array<struct sigaction, kSignals.size()> previous_{};
    std::array<bool, kSignals.size()> changed_{};
};

}  // namespace ormidon::test
