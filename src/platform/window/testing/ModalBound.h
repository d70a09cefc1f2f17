#pragma once
// The bound of a modal window in a window test: one that stands at the top (a dialog's exec(),
// a message box, a menu) while the window thread takes its events and no wait of the test
// runs, for the bound, fails the test, named, and is ended, so that its loop returns and the
// test ends instead of waiting for an answer that never comes.
#include <QPointer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QTimer;
class QWidget;

namespace ormidon::testing {

// A step of a wait of the test on the window thread (it runs the events until a condition
// holds): the test goes on, whatever window is at the top.
void NoteTestWaitStep();

class ModalBound {
  public:
    // Generous: a loaded machine may take seconds over what a test waits for.
    static constexpr int kBoundMs = 20'000;
    // Once the test failed, a window that stands still after is ended soon: the test ends.
    static constexpr int kBoundAfterFailureMs = 2'000;

    ModalBound();
    ~ModalBound();
    ModalBound(const ModalBound&) = delete;
    ModalBound& operator=(const ModalBound&) = delete;

    // On the window thread, once the application is there.
    void Start(int boundMs = kBoundMs);
    void Stop();
    // Called on the window thread when a window was ended, before it is.
    void OnEnded(std::function<void()> ended) { onEnded_ = std::move(ended); }
    bool EndedOne() const { return endedOne_; }

  private:
    void Tick();

    int boundMs_ = kBoundMs;
    std::string test_;
    std::unique_ptr<QTimer> timer_;
    std::chrono::steady_clock::time_point lastTick_;
    QPointer<QWidget> top_;
    uint64_t lastWaitStep_ = 0;
    int64_t stillMs_ = 0;
    int tries_ = 0;  // ends asked of the window at the top
    bool endedOne_ = false;
    std::function<void()> onEnded_;
};

}  // namespace ormidon::testing
