#pragma once
// The bound of a test on the display, beside its modal windows' (ModalBound, which every
// window test has): a window thread that takes no events for the display bound fails the
// test. Once either bound passed, the test clock that the guard steps runs on, so that no
// wait of the program on a clock that stands still (a socket's, a login's) holds the test: it
// times out as it would without a test.
//
// Each test starts on a clean display. After every test of the program, also one that failed
// half way, what it left goes: the Tamburo processes started for this program, and this
// program's windows still shown. The guard's start waits until no window of another client
// (another program's, Tamburo's) is on the display, and fails the test, naming them, when one
// is still there after the display bound.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "EndProgram.h"
#include "XDisplay.h"
#include "platform/Clock.h"
#include "platform/PlayerLink.h"
#include "platform/window/testing/ModalBound.h"

namespace ormidon::test {

// The Tamburo processes started for this program: the environment they started with names
// this process as the one they work with (kPlayerProgramVariable).
inline std::vector<pid_t> PlayersOfThisProgram() {
    const std::string mark =
        std::string(ormidon::kPlayerProgramVariable) + "=" + std::to_string(::getpid());
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code gone;
        if (std::filesystem::read_symlink(entry.path() / "exe", gone).filename() != "Tamburo")
            continue;
        std::ifstream file(entry.path() / "environ", std::ios::binary);
        const std::string environment{std::istreambuf_iterator<char>(file), {}};
        // Entries end with a NUL each.
        if (("\0" + environment).find(std::string(1, '\0') + mark + '\0') != std::string::npos)
            found.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return found;
}

// After every test of the program, whatever it left on the display goes: the Tamburo
// processes started for this program end (asked, waited for, then killed within a bound), and
// this program's windows still shown are hidden (a modal one would hold the next test). Each
// is noted in the output. The next test's guard waits for the display to be clean.
class CleanDisplayAfterEachTest : public ::testing::EmptyTestEventListener {
  public:
    // The test that ended last, for the next one's message.
    static std::string& LastTest() {
        static std::string name = "the start of the program";
        return name;
    }
    // Installed once, at the first guard's start: it sees the end of that test and of every
    // test after.
    static void Install() {
        static const bool installed = [] {
            ::testing::UnitTest::GetInstance()->listeners().Append(new CleanDisplayAfterEachTest);
            return true;
        }();
        (void)installed;
    }

    void OnTestEnd(const ::testing::TestInfo& info) override {
        LastTest() = std::string(info.test_suite_name()) + "." + info.name();
        for (const pid_t pid : PlayersOfThisProgram()) {
            std::printf("note: %s left Tamburo %d running: it is ended\n", LastTest().c_str(),
                        static_cast<int>(pid));
            std::error_code error;
            EndProgram(
                pid, std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error));
        }
        if (QApplication::instance() == nullptr) return;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible()) continue;
            std::printf("note: %s left its window \"%s\" (%s) shown: it is hidden\n",
                        LastTest().c_str(), window->windowTitle().toStdString().c_str(),
                        window->metaObject()->className());
            window->hide();
        }
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window->isVisible()) window->hide();
        std::fflush(stdout);
        QCoreApplication::processEvents();
    }
};

class DisplayGuard {
  public:
    // The test clock is stepped by this much every tenth of a second once a bound passed:
    // past every time-out of the program.
    static constexpr uint32_t kStepMs = 60'000;

    DisplayGuard() = default;
    ~DisplayGuard() { Stop(); }
    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;

    // On the window thread, with the fixture's bound of modal windows. Waits first until the
    // display is clean.
    void Start(ormidon::testing::ModalBound& modalBound) {
        if (watchdog_.joinable()) return;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        test_ = info ? std::string(info->test_suite_name()) + "." + info->name() : "?";
        CleanDisplayAfterEachTest::Install();
        ExpectCleanDisplay();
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

    // While it lives, the window thread is held in a call whose bound the test keeps itself
    // (Tamburo's start, which waits for its HELLO): the guard does not take it for a thread
    // that takes no events.
    class Holding {
      public:
        explicit Holding(DisplayGuard& guard) : guard_(guard) { ++guard_.holding_; }
        ~Holding() {
            // Its bound starts again once the call returned.
            guard_.ticked_ = std::chrono::steady_clock::now().time_since_epoch().count();
            --guard_.holding_;
        }
        Holding(const Holding&) = delete;
        Holding& operator=(const Holding&) = delete;

      private:
        DisplayGuard& guard_;
    };

  private:
    static constexpr int kTickMs = 50;

    // Waits until no window of another client is on the display; fails the test, naming them
    // and the test before, when one is still there after the bound. Their clients are then
    // cut off from the display, so that the tests after start clean.
    void ExpectCleanDisplay() {
        XDisplay view;
        if (!view.Open()) return;
        std::vector<uint32_t> left;
        if (WaitFor([&] {
                left = view.WindowsOfOthers();
                return left.empty();
            }))
            return;
        std::string windows;
        for (const uint32_t window : left) windows += " " + view.Label(window);
        ADD_FAILURE() << "the display is not clean at the start of " << test_ << ": windows of "
                      << "other clients are still there " << kDisplayBoundMs / 1000 << " s after "
                      << CleanDisplayAfterEachTest::LastTest() << " ended:" << windows << "; "
                      << view.Describe();
        for (const uint32_t window : left) xcb_kill_client(view.Connection(), window);
        xcb_flush(view.Connection());
        WaitFor([&] { return view.WindowsOfOthers().empty(); });
    }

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
            if (!reported && holding_ == 0 && held > std::chrono::milliseconds(kDisplayBoundMs)) {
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
    std::atomic<int> holding_{0};
    std::atomic<bool> fired_{false};
    std::atomic<bool> heldReport_{false};
};

}  // namespace ormidon::test
