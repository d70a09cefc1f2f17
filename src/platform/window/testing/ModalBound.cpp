#include "platform/window/testing/ModalBound.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace ormidon::testing {
namespace {

constexpr int kTickMs = 50;
// A tick that comes later than this counts only this much: the window thread was held in a
// call meanwhile, not in the modal loop, and no answer could have come.
constexpr int kLongestTickMs = 500;

uint64_t g_testWaitSteps = 0;

std::string CurrentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : "?";
}

std::string Describe(const QWidget* window) {
    return "\"" + window->windowTitle().toStdString() + "\" (" + window->metaObject()->className() +
           ")";
}

}  // namespace

void NoteTestWaitStep() { ++g_testWaitSteps; }

ModalBound::ModalBound() = default;

ModalBound::~ModalBound() { Stop(); }

void ModalBound::Start(int boundMs) {
    if (timer_) return;
    boundMs_ = boundMs;
    test_ = CurrentTestName();
    lastTick_ = std::chrono::steady_clock::now();
    lastWaitStep_ = g_testWaitSteps;
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(kTickMs);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Tick(); });
    timer_->start();
}

void ModalBound::Stop() { timer_.reset(); }

void ModalBound::Tick() {
    const auto now = std::chrono::steady_clock::now();
    const auto sinceLast =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - lastTick_).count();
    lastTick_ = now;
    QWidget* top = QApplication::activePopupWidget();
    if (top == nullptr) top = QApplication::activeModalWidget();
    if (top != top_ || g_testWaitSteps != lastWaitStep_) {
        top_ = top;
        lastWaitStep_ = g_testWaitSteps;
        stillMs_ = 0;
        tries_ = 0;
        return;
    }
    if (top == nullptr) return;
    stillMs_ += std::min<int64_t>(sinceLast, kLongestTickMs);
    const int64_t bound = endedOne_ ? kBoundAfterFailureMs : boundMs_;
    if (stillMs_ < bound) return;
    // Once more a second later, should the window not end the first time.
    stillMs_ = bound - 1000;
    ADD_FAILURE() << test_ << ": the modal window " << Describe(top) << " stood open for "
                  << bound / 1000 << " s with nothing of the test running; ended";
    endedOne_ = true;
    if (onEnded_) onEnded_();
    auto* dialog = qobject_cast<QDialog*>(top);
    if (tries_++ == 0) {
        // As the user's Escape or a close: the window's own way out.
        if (dialog != nullptr)
            dialog->reject();
        else
            top->close();
    } else if (dialog != nullptr) {
        dialog->QDialog::done(QDialog::Rejected);
    } else {
        top->hide();
    }
}

}  // namespace ormidon::testing
