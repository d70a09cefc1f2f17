#pragma once
// The bound of a test on the display, beside its modal windows' (ModalBound, which every
// window test has): a window thread that takes no events for the display bound fails the
// test. Once either bound passed, the test clock that the guard steps runs on, so that no
// wait of the program on a clock that stands still (a socket's, a login's) holds the test: it
// times out as it would without a test.
#include <gtest/gtest.h>

#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "XDisplay.h"
#include "platform/Clock.h"
#include "platform/window/testing/ModalBound.h"

namespace ormidon::test {

class DisplayGuard {
  public:
    // The test clock is stepped by this much every tenth of a second once a bound passed:
    // past every time-out of the program.
    static constexpr uint32_t kStepMs = 60'000;

    DisplayGuard() = default;
    ~DisplayGuard() { Stop(); }
    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;

    // On the window thread, with the fixture's bound of modal windows.
    void Start(ormidon::testing::ModalBound& modalBound) {
        if (watchdog_.joinable()) return;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        test_ = info ? std::string(info->test_suite_name()) + "." + info->name() : "?";
        modalBound_ = &modalBound;
        modalBound.OnEnded([this] { Fire(); });
        ticks_ = std::make_unique<QTimer>();
        ticks_->setInterval(kTickMs);
        QObject::connect(ticks_.get(), &QTimer::timeout, [this] { Tick(); });
        Tick();
        ticks_->start();
        watchdog_ = std::thread([this] { Watch(); });
    }
    void Stop() {
        if (!watchdog_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        watchdog_.join();
        ticks_.reset();
        modalBound_->OnEnded({});
        if (heldReport_.exchange(false)) ADD_FAILURE() << TakeHeldReport();
    }

    // While it lives, the guard steps `clock` once a bound passed. Declared after the clock,
    // so that it goes first.
    class Stepping {
      public:
        Stepping(DisplayGuard& guard, TestClock& clock) : guard_(guard) {
            std::lock_guard lock(guard_.mutex_);
            guard_.clock_ = &clock;
        }
        ~Stepping() {
            std::lock_guard lock(guard_.mutex_);
            guard_.clock_ = nullptr;
        }
        Stepping(const Stepping&) = delete;
        Stepping& operator=(const Stepping&) = delete;

      private:
        DisplayGuard& guard_;
    };

  private:
    static constexpr int kTickMs = 50;

    // On the window thread: it takes its events.
    void Tick() {
        ticked_ = std::chrono::steady_clock::now().time_since_epoch().count();
        if (heldReport_.exchange(false)) ADD_FAILURE() << TakeHeldReport();
    }
    std::string TakeHeldReport() {
        std::lock_guard lock(mutex_);
        return std::move(heldText_);
    }
    void Fire() {
        fired_ = true;
        wake_.notify_all();
    }

    // On its own thread: a window thread held in a call for the bound, and the clock's steps.
    void Watch() {
        std::unique_lock lock(mutex_);
        bool reported = false;
        while (!stopping_) {
            wake_.wait_for(lock, std::chrono::milliseconds(100));
            if (stopping_) break;
            const auto held = std::chrono::steady_clock::now().time_since_epoch() -
                              std::chrono::steady_clock::duration(ticked_.load());
            if (!reported && held > std::chrono::milliseconds(kDisplayBoundMs)) {
                reported = true;
                heldText_ = test_ + ": the window thread took no events for " +
                            std::to_string(kDisplayBoundMs / 1000) +
                            " s; the test clock runs on from then";
                heldReport_ = true;
                fired_ = true;
            }
            if (fired_ && clock_ != nullptr) clock_->Advance(kStepMs);
        }
    }

    std::string test_;
    ormidon::testing::ModalBound* modalBound_ = nullptr;
    std::unique_ptr<QTimer> ticks_;
    std::thread watchdog_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    TestClock* clock_ = nullptr;  // guarded by mutex_
    std::string heldText_;        // guarded by mutex_
    std::atomic<int64_t> ticked_{0};
    std::atomic<bool> fired_{false};
    std::atomic<bool> heldReport_{false};
};

}  // namespace ormidon::test
